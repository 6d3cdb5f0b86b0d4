#include "updater/UpdateProcedure.h"

#include "base/IniFile.h"
#include "base/Settings.h"
#include "update/UpdateService.h"
#include "update/Version.h"
#include "updater/ArchiveExtraction.h"
#include "updater/Installation.h"
#include "updater/PackageDownload.h"
#include "updater/PackageSignature.h"
#include "updater/UpdateView.h"
#include "updater/UpdaterError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

const QString Hint = QStringLiteral("提示");
const QString ErrorHint = QStringLiteral("错误提示");
const QString DownloadFailedStatus = QStringLiteral("下载更新失败！");

HttpClient::Limits signatureLimits()
{
    HttpClient::Limits limits;
    limits.maxBytes = 64 * 1024;
    return limits;
}

// The text after the last "/" of the URL, or the whole URL.
QString archiveName(const QString& url)
{
    return url.mid(url.lastIndexOf(u'/') + 1);
}

}  // namespace

UpdateProcedure::UpdateProcedure(Context context, UpdateView& view) : settings_(std::move(context)), view_(view)
{
}

QString UpdateProcedure::tempFolder() const
{
    return settings_.programFolder + QStringLiteral("/temp/");
}

void UpdateProcedure::reportFailure(const QString& text)
{
    view_.message(text, Hint, UpdateView::Icon::None);
    view_.setStatus(DownloadFailedStatus);
    view_.stopGauge();
    view_.setGauge(0);
}

bool UpdateProcedure::run()
{
    const IniFile config(settings_.programFolder + QStringLiteral("/config.ini"));
    const QString baseUrl = Settings::TakeUpdateUrl(config);
    if (baseUrl.isEmpty()) {
        view_.stopGauge();
        view_.message(QStringLiteral("请先设置更新路径！"), Hint, UpdateView::Icon::Error);
        return false;
    }
    const QString server = config.read(Settings::ServerSection, Settings::ServerKey, QString());
    const QString installed = Settings::TakeVersion(config);

    QByteArray body;
    try {
        body = PostUpdateRequest(UpdateRequestUrl(baseUrl, QString::number(settings_.flag), server),
                                 settings_.requestLimits);
    } catch (const UpdateError&) {
        view_.message(QStringLiteral("下载服务器超时，请稍后重试！"), ErrorHint, UpdateView::Icon::Error);
        view_.stopGauge();
        return false;
    }
    if (body.isEmpty())
        return false;

    try {
        return runAfterReply(config, body, installed);
    } catch (const std::exception& error) {
        // UpdateError, UpdaterError, FileError and whatever else goes wrong.
        view_.message(QStringLiteral("下载失败") + QString::fromUtf8(error.what()), ErrorHint,
                      UpdateView::Icon::Error);
        view_.stopGauge();
        return false;
    }
}

bool UpdateProcedure::runAfterReply(const IniFile& config, const QByteArray& body, QString installed)
{
    const auto reply = ParseUpdateReply(body);
    if (!reply || reply->code != UpdateReplySuccess) {
        reportFailure(QStringLiteral("下载更新失败,请重试！"));
        return false;
    }
    const QString offered = reply->version;
    if (offered == installed) {
        view_.setStatus(QStringLiteral("软件已经是最新版本！"));
        view_.setGauge(0);
        view_.message(QStringLiteral("软件已经是最新版本！"), Hint, UpdateView::Icon::None);
        view_.stopGauge();
        return false;
    }
    if (IsNewerVersion(installed, offered)) {
        if (!fetchAndUnpack(config, reply->downloadUrl, offered))
            return false;
        installed = offered;
    }

    settings_.desk.closeRunningDesk();
    const QString deskFileName = QFileInfo(settings_.deskFileName).fileName();
    InstallFromTemp(tempFolder(), settings_.programFolder, deskFileName);

    view_.stopGauge();
    view_.setGauge(100);
    config.write(Settings::VersionSection, Settings::VersionKey, installed);
    view_.message(QStringLiteral("软件更新完毕！"), Hint, UpdateView::Icon::None);
    settings_.desk.startDesk(settings_.programFolder + u'/' + deskFileName);
    view_.finish();
    return true;
}

bool UpdateProcedure::fetchAndUnpack(const IniFile& config, const QString& downloadUrl, const QString& offered)
{
    const QString name = archiveName(downloadUrl);
    // The name is checked before anything is downloaded, so that a reply can
    // never make the download overwrite one of the program's own files.
    if (!name.toUpper().contains(QStringLiteral(".ZIP"))) {
        reportFailure(QStringLiteral("更新文件解压失败,请重试！"));
        return false;
    }
    const QString archivePath = settings_.programFolder + u'/' + name;
    if (!DownloadFile(downloadUrl, archivePath, settings_.downloadLimits)) {
        reportFailure(QStringLiteral("下载更新失败,请重试！"));
        return false;
    }

    const QString publicKey = config.read(Settings::ServerSection, Settings::UpdatePublicKeyKey, QString());
    const auto signature = FetchSmallFile(downloadUrl + QStringLiteral(".minisig"), signatureLimits());
    try {
        VerifyPackageSignature(publicKey, signature.value_or(QByteArray()), archivePath, offered);
    } catch (const UpdaterError&) {
        QFile::remove(archivePath);
        reportFailure(QStringLiteral("更新文件校验失败,请重试！"));
        return false;
    }

    QDir().mkpath(tempFolder());
    view_.setStatus(QStringLiteral("正在解压文件。。。"));
    try {
        ExtractArchive(archivePath, tempFolder());
    } catch (const UpdaterError&) {
        view_.message(QStringLiteral("更新文件解压失败,请重试！"), Hint, UpdateView::Icon::None);
        return false;
    }
    QFile::remove(archivePath);
    QThread::msleep(500);
    return true;
}
