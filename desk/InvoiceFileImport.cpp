#include "desk/InvoiceFileImport.h"

#include "base/WorkerThread.h"
#include "invoicefiles/InvoiceFileReader.h"

#include <QDeadlineTimer>

// Lives on the reading thread; reads one file per call.
class InvoiceFileReadWorker : public QObject {
    Q_OBJECT
public:
    explicit InvoiceFileReadWorker(InvoiceFileImport::Reader read) : read_(std::move(read)) { }
    void read(const QString& path) { emit fileRead(path, read_(path)); }

signals:
    void fileRead(const QString& path, const InvoiceFileReading& reading);

private:
    InvoiceFileImport::Reader read_;
};

InvoiceFileImport::InvoiceFileImport(QObject* parent, Reader read)
    : QObject(parent), read_(read ? std::move(read) : Reader(ReadInvoiceFile))
{
}

InvoiceFileImport::~InvoiceFileImport()
{
    stop();
}

void InvoiceFileImport::add(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (!reading_ || !reading_->isRunning()) {
        if (reading_)
            reading_->deleteLater();  // after the reading it may still hand over
        worker_ = new InvoiceFileReadWorker(read_);
        reading_ = new WorkerThread(worker_, QStringLiteral("invoiceFileImport"), this);
        // Received by the thread's object: what a thread let go still sends is dropped with it.
        connect(worker_, &InvoiceFileReadWorker::fileRead, reading_,
            [this](const QString& path, const InvoiceFileReading& reading) { handOver(path, reading); });
    }
    unread_ += int(paths.size());
    for (const QString& path : paths)
        reading_->post([worker = worker_, path] { worker->read(path); });
}

bool InvoiceFileImport::isRunning() const
{
    return unread_ > 0;
}

void InvoiceFileImport::stop()
{
    unread_ = 0;
    if (!reading_)
        return;
    reading_->end();
    if (!reading_->wait(QDeadlineTimer(GraceMs))) {
        reading_->letGo();
        delete reading_;
        reading_ = nullptr;
    }
    worker_ = nullptr;
}

void InvoiceFileImport::handOver(const QString& path, const InvoiceFileReading& reading)
{
    emit fileRead(path, reading);
    if (unread_ > 0 && --unread_ == 0)
        emit finished();
}

#include "InvoiceFileImport.moc"
