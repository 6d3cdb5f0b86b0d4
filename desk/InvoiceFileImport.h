#pragma once
#include "invoicefiles/InvoiceFileOutcome.h"

#include <QObject>
#include <QStringList>

#include <functional>

class InvoiceFileReadWorker;
class WorkerThread;

// Reads invoice files one after another on a thread of its own and hands
// each reading back on the owner's thread, in the order added.
class InvoiceFileImport : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<InvoiceFileReading(const QString& path)>;
    // How long stop() waits for the file being read.
    static constexpr int GraceMs = 1500;

    // read reads one file (ReadInvoiceFile when none is given); it runs on the
    // reading thread.
    explicit InvoiceFileImport(QObject* parent = nullptr, Reader read = {});
    // Stops as stop() does.
    ~InvoiceFileImport() override;

    // Queues the files; reading starts unless it is running already.
    void add(const QStringList& paths);
    // Whether files are left to read.
    bool isRunning() const;
    // Drops the files not read yet. The file being read is still handed over
    // when its reading ends within GraceMs; otherwise it is abandoned: its
    // thread ends by itself once the reading returns, and the reading goes
    // nowhere. A big page can take longer than a window may take to close.
    void stop();

signals:
    void fileRead(const QString& path, const InvoiceFileReading& reading);
    // Every file added has been handed over.
    void finished();

private:
    void handOver(const QString& path, const InvoiceFileReading& reading);

    Reader read_;
    WorkerThread* reading_ = nullptr;  // while files are read or one may still be handed over
    InvoiceFileReadWorker* worker_ = nullptr;  // lives on reading_'s thread while it runs
    int unread_ = 0;
};
