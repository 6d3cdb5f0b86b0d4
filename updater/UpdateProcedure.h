#pragma once
#include "update/HttpClient.h"
#include "updater/DeskControl.h"

#include <QString>

class IniFile;
class UpdateView;

// The whole update, run on the worker thread: ask the service, download the
// package and its signature, check it, extract it into temp/, close the
// desk, install, record the version, start the desk again.
class UpdateProcedure {
public:
    struct Context {
        QString programFolder;  // without a trailing separator
        QString deskFileName;   // the desk's file name, without folder
        int flag = 0;           // sent as the request's flag
        HttpClient::Limits requestLimits;
        HttpClient::Limits downloadLimits;
        DeskControl desk;
    };

    UpdateProcedure(Context context, UpdateView& view);

    // The whole update; true only after a successful installation and restart.
    bool run();

private:
    bool runAfterReply(const IniFile& config, const QByteArray& body, QString installed);
    bool fetchAndUnpack(const IniFile& config, const QString& downloadUrl, const QString& offered);
    void reportFailure(const QString& text);
    QString tempFolder() const;

    Context settings_;
    UpdateView& view_;
};
