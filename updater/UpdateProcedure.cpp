/*
 * Carries out one update, from asking the service to restarting the desk. run() reads config.ini
 * and posts the request; runAfterReply compares versions and, for a newer one, has fetchAndUnpack
 * download, verify and extract the package into temp/. installAndRestart then moves temp/ into the
 * program folder. The stages share that folder and the context in settings_, and report to the
 * user through view_. The result is true only when every file was installed and the version was
 * stored.
 */
#include "updater/UpdateProcedure.h"

#include "base/IniFile.h"
#include "base/Settings.h"
#include "update/UpdateKey.h"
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
#include <QRegularExpression>
#include <QThread>

namespace {

const QString Hint = QStringLiteral("提示");
const QString ErrorHint = QStringLiteral("错误提示");
const QString DownloadFailedStatus = QStringLiteral("下载更新失败！");

// A signature is held in memory, so its size is capped at 65536 bytes; the other limits keep the
// defaults of HttpClient.
HttpClient::Limits signatureLimits()
{
    HttpClient::Limits limits;
    limits.maxBytes = 64 * 1024;
    return limits;
}

// A name that a file in the program folder can have on every system: no
// folder steps, no characters that some file system refuses, not too long.
bool isPlainFileName(const QString& name)
{
    // Refusing a leading dot also covers "." and "..". The length counts UTF-8 bytes: 65 Chinese
    // characters of 3 bytes each plus ".zip" make 199 and pass, 66 make 202 and fail. An empty
    // name would pass, but fetchAndUnpack has already turned it away for lacking ".ZIP".
    static const QRegularExpression refused(QStringLiteral(R"([\\/:*?"<>|\x{0}-\x{1f}])"));
    return !name.startsWith(u'.') && name.toUtf8().size() <= 200 && !name.contains(refused);
}

// The text after the last "/" of the URL, or the whole URL.
QString archiveName(const QString& url)
{
    // Without a "/", lastIndexOf gives -1 and mid(0) returns the whole text. A query stays in the
    // name: "a.zip?x=1" is later refused for its "?".
    return url.mid(url.lastIndexOf(u'/') + 1);
}

}  // namespace

QString PartialInstallationText(const QStringList& files)
{
    QStringList shown;
    // Paths are shown as the system writes them, so "sub/a.dll" reads "sub\a.dll" on Windows.
    for (const QString& file : files)
        shown << QDir::toNativeSeparators(file);
    return QStringLiteral("软件更新未完成，以下文件无法替换：\n%1\n这些文件已保留，下次更新时将再次安装。")
        .arg(shown.join(u'\n'));
}

UpdateProcedure::UpdateProcedure(Context context, UpdateView& view) : settings_(std::move(context)), view_(view) { }

// The trailing separator is required: InstallFromTemp appends names to this path directly.
QString UpdateProcedure::tempFolder() const
{
    return settings_.programFolder + QStringLiteral("/temp/");
}

// The gauge is stopped before it is set to 0, as a gauge still moving would leave that value
// again.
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
    // The request has its own try block because its failures get their own texts; errors after the
    // reply share the general handler below.
    try {
        body = PostUpdateRequest(
            UpdateRequestUrl(baseUrl, QString::number(settings_.flag), server), settings_.requestLimits);
    } catch (const HttpClient::ReplyTooLargeError& error) {
        // Nothing timed out: the service sent more than any answer can be.
        view_.log(QStringLiteral("更新服务的回复过大，已放弃：") + error.message());
        view_.message(QStringLiteral("下载更新失败,请重试！"), ErrorHint, UpdateView::Icon::Error);
        view_.stopGauge();
        return false;
    } catch (const UpdateError&) {
        view_.message(QStringLiteral("下载服务器超时，请稍后重试！"), ErrorHint, UpdateView::Icon::Error);
        view_.stopGauge();
        return false;
    }
    if (body.isEmpty())
        return false;

    // An exception derived from std::exception that leaves a later stage, such as a write error
    // from DownloadFile, ends here as a message with a stopped gauge.
    try {
        return runAfterReply(config, body, installed);
    } catch (const std::exception& error) {
        // UpdateError, UpdaterError, FileError and whatever else goes wrong.
        view_.message(QStringLiteral("下载失败") + QString::fromUtf8(error.what()), ErrorHint, UpdateView::Icon::Error);
        view_.stopGauge();
        return false;
    }
}

// The version is taken by value because it is replaced by the offered one after a successful
// download, and is then what config.ini receives.
bool UpdateProcedure::runAfterReply(const IniFile& config, const QByteArray& body, QString installed)
{
    const auto reply = ParseUpdateReply(body);
    if (!reply || reply->code != UpdateReplySuccess) {
        reportFailure(QStringLiteral("下载更新失败,请重试！"));
        return false;
    }
    const QString offered = reply->version;
    // Equal texts end the run before either is parsed as a version.
    if (offered == installed) {
        view_.setStatus(QStringLiteral("软件已经是最新版本！"));
        view_.setGauge(0);
        view_.message(QStringLiteral("软件已经是最新版本！"), Hint, UpdateView::Icon::None);
        view_.stopGauge();
        return false;
    }
    bool newer = false;
    try {
        newer = IsNewerVersion(installed, offered);
    } catch (const UpdateError&) {
        // What the service offers is no version: an answer that cannot be used.
        reportFailure(QStringLiteral("下载更新失败,请重试！"));
        return false;
    }
    // An offer that differs but is not newer downloads nothing. With 1.0.3 installed and 1.0.2
    // offered, only what temp/ still holds is installed, and 1.0.3 is written back.
    if (newer) {
        if (!fetchAndUnpack(config, reply->downloadUrl, offered))
            return false;
        installed = offered;
    }
    return installAndRestart(config, installed);
}

bool UpdateProcedure::installAndRestart(const IniFile& config, const QString& version)
{
    // The desk has to be closed first, since InstallFromTemp does not replace a program file that
    // is still running.
    settings_.desk.closeRunningDesk();
    // A folder in the argument is dropped, so the desk is installed and started in the program
    // folder only.
    const QString deskFileName = QFileInfo(settings_.deskFileName).fileName();
    const QString deskPath = settings_.programFolder + u'/' + deskFileName;
    const QStringList failed = InstallFromTemp(tempFolder(), settings_.programFolder, deskFileName);

    view_.stopGauge();
    if (!failed.isEmpty()) {
        // Version stays: the next run installs what temp/ still holds.
        view_.message(PartialInstallationText(failed), Hint, UpdateView::Icon::Error);
        settings_.desk.startDesk(deskPath);
        view_.finish();
        return false;
    }
    view_.setGauge(100);
    // The version is stored only after a complete installation, and before the desk starts again.
    // Storing it earlier would make the next run take an unfinished update for the latest version.
    config.write(Settings::VersionSection, Settings::VersionKey, version);
    view_.message(QStringLiteral("软件更新完毕！"), Hint, UpdateView::Icon::None);
    settings_.desk.startDesk(deskPath);
    view_.finish();
    return true;
}

std::optional<QByteArray> UpdateProcedure::fetchSignature(const IniFile& config, const QString& downloadUrl)
{
    // The small signature comes first: a package that no key here could
    // accept is never downloaded.
    const QString publicKey = UpdatePublicKey(config);
    // A missing key, a failed fetch and a signature by another key all become an UpdaterError, so
    // one handler reports them alike.
    try {
        if (publicKey.isEmpty())
            throw UpdaterError(QStringLiteral("no public key is set"));
        // The signature lies beside the package: for "desk.zip" it is "desk.zip.minisig".
        const auto signature = FetchSmallFile(downloadUrl + QStringLiteral(".minisig"), signatureLimits());
        if (!signature)
            throw UpdaterError(QStringLiteral("the package has no signature"));
        CheckSignatureKey(publicKey, *signature);
        return signature;
    } catch (const UpdaterError&) {
        reportFailure(QStringLiteral("更新文件校验失败,请重试！"));
        return std::nullopt;
    }
}

// The order matters: name, signature, download, verification, extraction. Each step depends on the
// checks before it, and a false return means the failure has already been shown to the user.
bool UpdateProcedure::fetchAndUnpack(const IniFile& config, const QString& downloadUrl, const QString& offered)
{
    const QString name = archiveName(downloadUrl);
    // The name is checked before anything is downloaded, so that a reply can
    // never make the download overwrite one of the program's own files.
    if (!name.toUpper().contains(QStringLiteral(".ZIP"))) {
        reportFailure(QStringLiteral("更新文件解压失败,请重试！"));
        return false;
    }
    if (!isPlainFileName(name)) {
        reportFailure(QStringLiteral("下载更新失败,请重试！"));
        return false;
    }
    const std::optional<QByteArray> signature = fetchSignature(config, downloadUrl);
    if (!signature)
        return false;
    // The archive lies beside temp/, not in it, so the installation does not come across it.
    const QString archivePath = settings_.programFolder + u'/' + name;
    HttpClient::Limits limits = settings_.downloadLimits;
    // The configured size replaces the 0 in the download limits and also scales the extraction
    // limits further down.
    limits.maxBytes = MaxPackageBytes(config);
    // False stands for a failed request only; a file that cannot be written throws past this
    // method to run().
    if (!DownloadFile(downloadUrl, archivePath, limits)) {
        reportFailure(QStringLiteral("下载更新失败,请重试！"));
        return false;
    }
    try {
        // Verification comes before extraction, so nothing from a package that fails it reaches
        // temp/. The offered version is part of the check, which rejects a validly signed package
        // of another version.
        VerifyPackageSignature(UpdatePublicKey(config), *signature, archivePath, offered);
    } catch (const UpdaterError&) {
        QFile::remove(archivePath);
        reportFailure(QStringLiteral("更新文件校验失败,请重试！"));
        return false;
    }
    // With the default of 200 MiB, 4 times the size is 800 MiB, so the 1 GiB floor applies; at 300
    // MiB the limit becomes 1200 MiB.
    if (!unpack(archivePath, ExtractionLimits::ForPackagesUpTo(limits.maxBytes)))
        return false;
    QFile::remove(archivePath);
    QThread::msleep(500);
    return true;
}

bool UpdateProcedure::unpack(const QString& archivePath, const ExtractionLimits& limits)
{
    // ExtractArchive needs an existing folder. A temp/ left by an earlier run is kept, so files
    // that could not be installed then are still there for this installation.
    QDir().mkpath(tempFolder());
    view_.setStatus(QStringLiteral("正在解压文件。。。"));
    try {
        ExtractArchive(archivePath, tempFolder(), limits);
        return true;
    } catch (const UpdaterError&) {
        // Nothing half-extracted is left for the next attempt to install.
        QDir(tempFolder()).removeRecursively();
        view_.message(QStringLiteral("更新文件解压失败,请重试！"), Hint, UpdateView::Icon::None);
        return false;
    }
}
