#pragma once
#include "tests/support/LoopbackHttpServer.h"
#include "tests/updater/TestPackages.h"
#include "updater/UpdateView.h"

#include <QStringList>

// Writes down every window change, log line and desk action, in order.
class RecordingView : public UpdateView {
public:
    QStringList events;
    void setStatus(const QString& text) override { events << "status|" + text; }
    void setGauge(int progress) override { events << "gauge|" + QString::number(progress); }
    void stopGauge() override { events << QStringLiteral("stop"); }
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        events << QStringLiteral("message|%1|%2|%3")
                      .arg(text, caption, icon == Icon::Error ? QStringLiteral("error") : QStringLiteral("none"));
    }
    void finish() override { events << QStringLiteral("finished"); }
    void log(const QString& text) override { events << "log|" + text; }
};

// The update service on a loopback server: the reply at /svc/client.do and
// packages with their signatures under /files/.
class PackageShelf {
public:
    PackageShelf(LoopbackHttpServer& server, const MinisignKey& key) : server_(server), key_(key) { }

    // The reply offering version with the package of that name.
    void offer(const QString& version, const QString& name);
    // Offers the package under the name, signed with the trusted comment
    // ("version:<version>" unless given) by signer (the shelf's key unless given).
    bool publish(const QString& version, const QByteArray& package, const QString& name = QStringLiteral("pkg.zip"),
        const QString& signedComment = QString(), const MinisignKey* signer = nullptr);
    // The paths the server was asked for, in order.
    QStringList requestedPaths() const;

private:
    LoopbackHttpServer& server_;
    const MinisignKey& key_;
};
