#pragma once
#include <QString>

// A new file beside a target, for a writer that opens files by name: it takes
// the target's place (replacing a file there, keeping that file's permissions)
// only when complete, and is removed otherwise. Created at once, so that a
// folder that cannot be written is known before any work. Failures throw
// ExportError with the target's path and the reason.
class ReplacementFile {
public:
    explicit ReplacementFile(const QString& target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const QString& name() const { return name_; }
    // "<target>: <reason>".
    QString failure(const QString& reason) const;
    void replaceTarget();

private:
    QString target_;
    QString name_;
};
