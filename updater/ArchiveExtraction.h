#pragma once
#include <QString>

// Extracts the ZIP archive at archivePath below folderPath (which may end in
// a separator), keeping the archive's folder structure and executable bits.
// Every entry is checked before anything is written: an absolute name, a ".."
// step (with either separator), a link or any other special file fails the
// whole extraction. Throws UpdaterError saying why the archive could not be
// extracted (also when it is no readable archive).
void ExtractArchive(const QString& archivePath, const QString& folderPath);
