#pragma once
#include "invoicefiles/InvoiceFileOutcome.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

// Reads invoice files one after another on a thread of its own and hands
// each reading back on the owner's thread, where it is recorded.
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
    bool isRunning() const;
    // Drops the files not read yet. The file being read is still handed over
    // when its reading ends within GraceMs; otherwise it is abandoned: its
    // thread ends by itself once the reading returns, and the reading goes
    // nowhere. A big page can take longer than a window may take to close.
    void stop();

signals:
    void fileRead(const QString& path, const InvoiceFileReading& reading);
    void finished();

private:
    struct Queue;
    static void readQueue(const std::shared_ptr<Queue>& queue, const Reader& read);

    Reader read_;
    std::shared_ptr<Queue> queue_;  // shared with the running thread; null when none runs
    QThread* thread_ = nullptr;
};
