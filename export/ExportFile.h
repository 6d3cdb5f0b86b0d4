#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>

// The file an export writer fills: written to a temporary file beside the
// target and put in place only when complete, so a failure leaves nothing.
// Failures throw ExportError with the path and the system's reason.
class ExportFile {
public:
    explicit ExportFile(const QString& path);

    void open();
    void write(const QByteArray& bytes);
    void commit();

private:
    void flush();
    // The path and the reason: the system's text for its error number, else the file's.
    QString errorText(int systemError) const;

    QSaveFile file_;
    QByteArray buffer_;
    QString failure_;  // the first failed write's error
};
