/*
 * Sets up the replies an update run asks the loopback server for. publish() signs the package in a
 * temporary folder, registers package and signature, and then calls offer() for the reply that
 * names them.
 */
#include "tests/updater/UpdateFixture.h"

#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

void PackageShelf::offer(const QString& version, const QString& name)
{
    server_.setJson("/svc/client.do",
        QStringLiteral(R"({"code":"success","version":"%1","downloadUrl":"%2/files/%3"})")
            .arg(version, server_.baseUrl(), name)
            .toUtf8());
}

bool PackageShelf::publish(const QString& version, const QByteArray& package, const QString& name,
    const QString& signedComment, const MinisignKey* signer)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    WriteTestFile(path, package);
    // Only a null comment selects the default; an empty one that is not null is signed as given.
    const QByteArray signature =
        (signer ? *signer : key_).sign(path, signedComment.isNull() ? "version:" + version : signedComment);
    LoopbackHttpServer::Response file;
    file.body = package;
    server_.setResponse("/files/" + name.toUtf8(), file);
    file.body = signature;
    server_.setResponse("/files/" + name.toUtf8() + ".minisig", file);
    offer(version, name);
    // The package is already on offer when signing has failed, so callers have to check this.
    return !signature.isEmpty();
}

QStringList PackageShelf::requestedPaths() const
{
    QStringList paths;
    for (const auto& request : server_.requests())
        paths << QString::fromUtf8(request.path);
    return paths;
}
