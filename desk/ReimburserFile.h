#pragma once
#include "base/Codec.h"

#include <QString>
#include <QStringList>

// Writes text to a file: appended (every line feed written as CR LF) or, with
// append off, the file created or cut to empty (the text is then not
// written). An empty text on success, the reason otherwise.
QString WriteToFile(const QString& path, const QString& text, bool append,
                    Codec::Encoding encoding = Codec::Encoding::Gb18030);

// bxr.txt in the company folder: one reimburser per line. Names are only
// ever appended, in the encoding the file was read in.
class ReimburserFile {
public:
    explicit ReimburserFile(QString path);

    // The non-empty lines in file order; a missing file is created empty.
    // Throws std::runtime_error when the file cannot be read.
    QStringList load();

    // Appends the name and a line break. An empty text on success, the reason otherwise.
    QString append(const QString& name);

    const QString& path() const { return path_; }

private:
    QString path_;
    Codec::Encoding encoding_ = Codec::Encoding::Gb18030;
};
