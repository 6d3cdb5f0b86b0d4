#pragma once
#include <QByteArray>
#include <QString>

// Files of a test's own folder: written with their parent folders, read back
// whole ("<missing>" when there is none).
void WriteTestFile(const QString& path, const QByteArray& content);
QByteArray ReadTestFile(const QString& path);
