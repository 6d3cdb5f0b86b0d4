/*
 * Builds a temporary program folder in a fixed order: tax number into the settings, template
 * database, then the company folder, each step optional. The accessors read paths and settings
 * from the same context, and the log from the same folder, which is removed together with the
 * fixture.
 */
#include "tests/support/ProgramFolderFixture.h"

#include "base/Codec.h"
#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "store/CompanyFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>

ProgramFolderFixture::ProgramFolderFixture(const QString& taxNumber, bool withTemplate, bool provision)
{
    context_.places = ProgramPlaces::besidePrograms(dir_.path());
    context_.taxNumber = taxNumber;
    // Only a null tax number leaves the key out; an empty one is written.
    if (!taxNumber.isNull())
        config().write(Settings::BasicSection, Settings::TaxNumberKey, taxNumber);
    if (withTemplate) {
        QDir(dir_.path()).mkpath(QStringLiteral("database"));
        QFile::copy(stagedTemplate(), dir_.filePath(QStringLiteral("database/fpbx.db")));
    }
    if (provision)
        ProvisionCompanyFolder(context_);
}

QString ProgramFolderFixture::companyFolder() const
{
    return context_.companyFolder();
}

QString ProgramFolderFixture::databasePath() const
{
    return context_.databasePath();
}

IniFile ProgramFolderFixture::config() const
{
    return context_.config();
}

QByteArray ProgramFolderFixture::logBytes() const
{
    QFile file(dir_.filePath(
        QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ProgramFolderFixture::logLines() const
{
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece, giving two lines. A missing log ends
    // up as an empty list.
    QStringList lines = Codec::fromGb18030(logBytes()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ProgramFolderFixture::stagedTemplate()
{
    return qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/database/fpbx.db");
}
