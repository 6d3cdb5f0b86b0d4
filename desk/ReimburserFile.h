#pragma once
#include "base/Codec.h"

#include <QString>
#include <QStringList>

// bxr.txt in the company folder: one reimburser per line. Names are only
// ever appended, in the encoding the file was read in, each line ended by
// CR LF. Failures throw FileError.
class ReimburserFile {
public:
    explicit ReimburserFile(QString path);

    // The non-empty lines in file order; a missing file is created empty.
    // The error's text: the path, ": " and the reason.
    QStringList load();

    // Appends the name and a line break. The error's text: the path, "：" and the reason.
    void append(const QString& name);

    const QString& path() const { return path_; }

private:
    QString path_;
    Codec::Encoding encoding_ = Codec::Encoding::Gb18030;
};

// The reimburser name rule: the refusal message, or an empty text when the name passes.
QString CheckReimburserName(const QString& name);
