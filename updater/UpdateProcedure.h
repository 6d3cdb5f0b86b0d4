#pragma once
#include "update/HttpClient.h"
#include "updater/DeskControl.h"

#include <QString>
#include <QStringList>

#include <optional>

class IniFile;
struct ExtractionLimits;
class UpdateView;

// The whole update, run on the worker thread: ask the service, fetch the
// package's signature and check its key, download the package (at most
// SERVER/maxPackageMB), check it, extract it into temp/ within bounds, close
// the desk, install, record the version when everything went in, start the
// desk again.
class UpdateProcedure {
public:
    struct Context {
        QString programFolder;  // without a trailing separator
        QString deskFileName;  // the desk's file name, without folder
        int flag = 0;  // sent as the request's flag
        HttpClient::Limits requestLimits;
        HttpClient::Limits downloadLimits;  // maxBytes is taken from config.ini
        DeskControl desk;
    };

    UpdateProcedure(Context context, UpdateView& view);

    // The whole update; true only after a successful installation and restart.
    bool run();

private:
    bool runAfterReply(const IniFile& config, const QByteArray& body, QString installed);
    // Closes the desk, installs temp/ and records version when all of it went in.
    bool installAndRestart(const IniFile& config, const QString& version);
    bool fetchAndUnpack(const IniFile& config, const QString& downloadUrl, const QString& offered);
    std::optional<QByteArray> fetchSignature(const IniFile& config, const QString& downloadUrl);
    bool unpack(const QString& archivePath, const ExtractionLimits& limits);
    void reportFailure(const QString& text);
    QString tempFolder() const;

    Context settings_;
    UpdateView& view_;
};

// The message naming the files an installation could not replace.
QString PartialInstallationText(const QStringList& files);
