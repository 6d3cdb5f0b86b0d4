#pragma once
#include "import/ImportFeedback.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

// What the workbook import says, on standard error: the rows handled as a bar
// redrawn in place on a terminal, or as a plain line at every tenth of the
// rows otherwise (for a log file); the import's messages are kept for the
// command to print once the import has ended.
class ImportProgress final : public ImportFeedback {
public:
    ImportProgress(QTextStream& err, bool terminal) : err_(err), terminal_(terminal) { }

    void showProcessed(int processed, int total) override;
    void showMessage(const ImportMessage& message) override;

    // The import's last message (its summary, or why it stopped).
    const QString& lastMessage() const { return lastMessage_; }

private:
    void endBar();

    QTextStream& err_;
    bool terminal_;
    bool barShown_ = false;
    int lastTenth_ = -1;
    QElapsedTimer drawn_;
    QString lastMessage_;
};
