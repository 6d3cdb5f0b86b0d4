#include "tests/support/ProgramFolderFixture.h"

#include "app/Codec.h"
#include "app/ProcessValues.h"
#include "app/ProgramFiles.h"
#include "app/Settings.h"
#include "store/CompanyFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>

ProgramFolderFixture::ProgramFolderFixture(const QString& taxNumber, bool withTemplate, bool provision)
{
    OverrideProgramFolder(dir_.path());
    ProgramFolder = dir_.path();
    TaxNumber = taxNumber;
    if (!taxNumber.isNull())
        config().write(Settings::BasicSection, Settings::TaxNumberKey, taxNumber);
    if (withTemplate) {
        QDir(dir_.path()).mkpath(QStringLiteral("database"));
        QFile::copy(stagedTemplate(), dir_.filePath(QStringLiteral("database/fpbx.db")));
    }
    if (provision)
        ProvisionCompanyFolder();
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    OverrideProgramFolder(QString());
}

QString ProgramFolderFixture::companyFolder() const
{
    return dir_.filePath(TaxNumber);
}

QString ProgramFolderFixture::databasePath() const
{
    return companyFolder() + QStringLiteral("/fpbx.db");
}

IniFile ProgramFolderFixture::config() const
{
    return IniFile(dir_.filePath(QStringLiteral("config.ini")));
}

QByteArray ProgramFolderFixture::logBytes() const
{
    QFile file(dir_.filePath(QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                             + QStringLiteral(".log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ProgramFolderFixture::logLines() const
{
    QStringList lines = Codec::fromGb18030(logBytes()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ProgramFolderFixture::stagedTemplate()
{
    return qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/database/fpbx.db");
}
