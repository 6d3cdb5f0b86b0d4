#pragma once
#include <QString>

// A Windows-style profile file, read and written one key at a time. Every
// call opens the file and closes it again; nothing is cached. Lines that a
// write does not touch keep their bytes exactly, whatever they hold.
class IniFile {
public:
    explicit IniFile(QString path);

    // The value of the key, or the default when the file, section or key is missing.
    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    // Replaces or adds the key (and its section and the file). False when it
    // could not be written; callers of this program ignore that.
    bool write(const QString& section, const QString& key, const QString& value) const;

    const QString& path() const { return path_; }

private:
    QString path_;
};
