#pragma once
#include <QString>

// Unpacks the update package. The one operation is named after the export it
// stood for: "ZWZipExtract" extracts a ZIP archive below a folder.
class ZipAndFile {
public:
    inline static const QString ExtractExport = QStringLiteral("ZWZipExtract");

    // Extracts archivePath below folderPath (which may end in a separator),
    // keeping the archive's folder structure. Every entry is checked before
    // anything is written: an absolute name, a ".." step (with either
    // separator), a link or any other special file fails the whole extraction.
    // False also for an unknown export name or an unreadable archive; flag
    // plays no part.
    bool Operate(const QString& exportName, const QString& archivePath, const QString& folderPath, bool flag);

    // Why the last Operate answered false.
    const QString& lastError() const { return lastError_; }

private:
    QString lastError_;
};
