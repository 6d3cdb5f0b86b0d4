#include "desk/InvoiceFileImport.h"

#include "invoicefiles/InvoiceFileReader.h"

#include <QMutexLocker>
#include <QThread>

InvoiceFileImport::InvoiceFileImport(QObject* parent) : QObject(parent) {}

InvoiceFileImport::~InvoiceFileImport()
{
    stop();
}

void InvoiceFileImport::add(const QStringList& paths)
{
    QMutexLocker lock(&mutex_);
    queue_ += paths;
    if (thread_ || paths.isEmpty())
        return;
    stopping_ = false;
    QThread* thread = QThread::create([this] { readQueue(); });
    thread->setParent(this);
    thread_ = thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->deleteLater();
        if (!isRunning())
            emit finished();
    });
    thread->start();
}

bool InvoiceFileImport::isRunning() const
{
    QMutexLocker lock(&mutex_);
    return thread_ != nullptr;
}

void InvoiceFileImport::stop()
{
    stopping_ = true;
    {
        QMutexLocker lock(&mutex_);
        queue_.clear();
        thread_ = nullptr;
    }
    for (QThread* thread : findChildren<QThread*>())
        thread->wait();
}

bool InvoiceFileImport::takeNext(QString* path)
{
    QMutexLocker lock(&mutex_);
    if (stopping_ || queue_.isEmpty()) {
        // This thread ends: files added from now on start another.
        thread_ = nullptr;
        return false;
    }
    *path = queue_.takeFirst();
    return true;
}

void InvoiceFileImport::readQueue()
{
    QString path;
    while (takeNext(&path)) {
        const InvoiceFileReading reading = ReadInvoiceFile(path);
        QMetaObject::invokeMethod(
            this, [this, path, reading] { emit fileRead(path, reading); }, Qt::QueuedConnection);
    }
}
