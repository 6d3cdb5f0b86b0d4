#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>

// The file an export writer fills: written to a temporary file beside the
// target and put in place only when complete, so a failure leaves nothing.
class ExportFile {
public:
    explicit ExportFile(const QString& path);

    // Empty text when the file could be created, else the error.
    QString open();
    void write(const QByteArray& bytes);
    // Empty text on success, else the error.
    QString commit();

private:
    QString errorText() const;
    QSaveFile file_;
    QByteArray buffer_;
    bool failed_ = false;
};
