#pragma once
#include "base/IniFile.h"
#include "base/ProgramContext.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program folder of the test's own: config.ini with a tax number, the
// staged template database, and the context of its company. With provision
// set, the company folder is made as at start-up.
class ProgramFolderFixture {
public:
    static inline const QString DefaultTaxNumber = QStringLiteral("913301000000000001");

    explicit ProgramFolderFixture(
        const QString& taxNumber = DefaultTaxNumber, bool withTemplate = true, bool provision = true);

    QString path() const { return dir_.path(); }
    const ProgramContext& context() const { return context_; }
    const ProgramPlaces& places() const { return context_.places; }
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }
    QString companyFolder() const;
    QString databasePath() const;
    IniFile config() const;

    // Today's log file, decoded, split at CR LF (the last, empty piece dropped).
    QStringList logLines() const;
    // Today's log file as bytes.
    QByteArray logBytes() const;

    // The template database the build staged.
    static QString stagedTemplate();

private:
    QTemporaryDir dir_;
    ProgramContext context_;
};
