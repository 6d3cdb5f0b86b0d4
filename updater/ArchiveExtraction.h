#pragma once
#include <QString>
#include <QtGlobal>

// What an extraction may write. Checked against the sizes the archive
// declares before anything is written, and against the bytes while writing.
struct ExtractionLimits {
    static constexpr qint64 MiB = 1024 * 1024;
    qint64 maxEntryBytes = 1024 * MiB;
    qint64 maxTotalBytes = 1024 * MiB;
    // Declared size to compressed size, checked for entries above ratioFloorBytes
    // (small text files compress far better and harm nobody).
    qint64 maxRatio = 200;
    qint64 ratioFloorBytes = 1 * MiB;
    // Left free on the target's file system after the extraction.
    qint64 freeSpaceMarginBytes = 16 * MiB;

    // For packages of at most maxPackageBytes: entries and total up to
    // 1 GiB, or 4 times the package size when that is more.
    static ExtractionLimits ForPackagesUpTo(qint64 maxPackageBytes);
};

// Extracts the ZIP archive at archivePath below folderPath (which may end in
// a separator and must exist), keeping the archive's folder structure and
// executable bits. Every entry is checked before anything is written: an
// absolute name, a ".." step (with either separator), a link or any other
// special file, an entry or a total above the limits, a suspicious
// compression ratio or a total the file system has no room for fails the
// whole extraction; an entry that grows past its declared size is stopped
// there. Throws UpdaterError saying why the archive could not be extracted
// (also when it is no readable archive); what was written stays.
void ExtractArchive(const QString& archivePath, const QString& folderPath, const ExtractionLimits& limits = {});
