// Writes the empty template database the program folder ships with.
#include "store/CompanyFolder.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fphx_make_template <database file>\n");
        // Exit code 2 marks wrong usage; 1 marks a database that could not be created.
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // The database's folder comes first, with any missing parents; a folder already there counts
    // as success.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        CreateDatabase(path);
    } catch (const StoreError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
