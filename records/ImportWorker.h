#pragma once
#include "base/ProgramContext.h"
#include "records/ImportFeedback.h"

#include <QElapsedTimer>
#include <QThread>

// Imports one workbook on a thread of its own. Whoever starts it connects to
// its signals first: the count of rows handled (at most every few tens of
// milliseconds, and always the last), each message for the operator, and
// QThread::finished, after which completed() tells whether the import ran to
// its summary. Every failure on the thread ends as a message.
class ImportWorker final : public QThread, private ImportFeedback {
    Q_OBJECT
public:
    ImportWorker(const ProgramContext& context, const QString& workbookPath, QObject* parent = nullptr);

    bool completed() const { return completed_; }

signals:
    void processedChanged(int processed, int total);
    void messageReady(const ImportMessage& message);

protected:
    void run() override;

private:
    void showProcessed(int processed, int total) override;
    void showMessage(const ImportMessage& message) override;

    ProgramContext context_;
    QString workbookPath_;
    bool completed_ = false;
    QElapsedTimer countShown_;
};
