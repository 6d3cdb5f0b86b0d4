#pragma once
#include "invoicefiles/InvoiceFileOutcome.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>

class QThread;

// Reads invoice files one after another on a thread of its own and hands
// each reading back on the owner's thread, where it is recorded.
class InvoiceFileImport : public QObject {
    Q_OBJECT
public:
    explicit InvoiceFileImport(QObject* parent = nullptr);
    // Stops after the current file.
    ~InvoiceFileImport() override;

    // Queues the files; reading starts unless it is running already.
    void add(const QStringList& paths);
    bool isRunning() const;
    // Lets the current file finish, drops the rest and waits.
    void stop();

signals:
    void fileRead(const QString& path, const InvoiceFileReading& reading);
    void finished();

private:
    void readQueue();
    bool takeNext(QString* path);

    mutable QMutex mutex_;
    QStringList queue_;
    std::atomic_bool stopping_ = false;
    QThread* thread_ = nullptr;
};
