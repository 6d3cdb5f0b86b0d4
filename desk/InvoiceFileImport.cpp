#include "desk/InvoiceFileImport.h"

#include "invoicefiles/InvoiceFileReader.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

// What the reading thread shares with its owner. The thread holds it as long
// as it runs, so an owner that is gone or has let it go leaves it intact.
struct InvoiceFileImport::Queue {
    QMutex mutex;
    QStringList paths;
    bool done = false;                     // the thread took its last file
    InvoiceFileImport* receiver = nullptr;  // where readings go; null once abandoned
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
    if (queue_) {
        QMutexLocker lock(&queue_->mutex);
        if (!queue_->done) {
            queue_->paths += paths;
            return;
        }
    }
    auto queue = std::make_shared<Queue>();
    queue->paths = paths;
    queue->receiver = this;
    queue_ = queue;
    QThread* thread = QThread::create([queue, read = read_] { readQueue(queue, read); });
    thread->setParent(this);  // deleted with its owner once it has ended
    thread_ = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->deleteLater();
        if (thread_ == thread) {
            thread_ = nullptr;
            queue_.reset();
        }
        if (!isRunning())
            emit finished();
    });
    thread->start();
}

bool InvoiceFileImport::isRunning() const
{
    if (!queue_)
        return false;
    QMutexLocker lock(&queue_->mutex);
    return !queue_->done;
}

void InvoiceFileImport::stop()
{
    if (!queue_)
        return;
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->paths.clear();
    }
    QThread* thread = std::exchange(thread_, nullptr);
    if (thread && !thread->wait(QDeadlineTimer(GraceMs))) {
        QMutexLocker lock(&queue_->mutex);
        queue_->receiver = nullptr;
        // Not deleted while it runs: it deletes itself once it has ended.
        disconnect(thread, nullptr, this, nullptr);
        thread->setParent(nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
    queue_.reset();
}

void InvoiceFileImport::readQueue(const std::shared_ptr<Queue>& queue, const Reader& read)
{
    while (true) {
        QString path;
        {
            QMutexLocker lock(&queue->mutex);
            if (queue->paths.isEmpty() || !queue->receiver) {
                queue->done = true;
                return;
            }
            path = queue->paths.takeFirst();
        }
        const InvoiceFileReading reading = read(path);
        // Handed over under the lock, so the owner cannot let go of it (or be
        // destroyed) in between; an event posted to an owner that is destroyed
        // later is dropped with it.
        QMutexLocker lock(&queue->mutex);
        if (!queue->receiver) {
            queue->done = true;
            return;
        }
        InvoiceFileImport* receiver = queue->receiver;
        QMetaObject::invokeMethod(
            receiver, [receiver, path, reading] { emit receiver->fileRead(path, reading); }, Qt::QueuedConnection);
    }
}
