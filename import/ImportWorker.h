#pragma once
#include "base/ProgramContext.h"
#include "import/ImportFeedback.h"

#include <QElapsedTimer>
#include <QObject>

// Imports a workbook on the import's worker thread (see WorkerThread).
// Whoever starts it connects to its signals first: the count of rows handled
// (at most every few tens of milliseconds, and always the last), each
// message for the operator, and finished, which tells whether the import ran
// to its summary. Every failure on the thread ends as a message.
class ImportWorker final : public QObject, private ImportFeedback {
    Q_OBJECT
public:
    explicit ImportWorker(const ProgramContext& context);

    void importWorkbook(const QString& workbookPath);

signals:
    void processedChanged(int processed, int total);
    void messageReady(const ImportMessage& message);
    void finished(bool completed);

private:
    bool runImport(const QString& workbookPath);
    void showProcessed(int processed, int total) override;
    void showMessage(const ImportMessage& message) override;

    ProgramContext context_;
    QElapsedTimer countShown_;
};
