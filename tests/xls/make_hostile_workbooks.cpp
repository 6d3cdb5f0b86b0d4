// Writes the hostile workbooks, to measure a reader by hand:
//
//   make_hostile_workbooks FOLDER          every shape at full size into FOLDER
//   make_hostile_workbooks --seeds FUZZDIR  small ones as fuzzing seeds into
//                                           FUZZDIR/corpus/<parser>/
#include "tests/xls/HostileWorkbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Creates missing folders on the way, replaces a file already there, and counts a short write as a
// failure. main stops at the first false.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%-60s %12lld bytes\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1) {
        // One workbook is in memory at a time: it is made, written and released before the next is
        // made.
        for (const HostileWorkbooks::Shape& shape : HostileWorkbooks::shapes()) {
            if (!write(QDir(args[0]).filePath(shape.file), shape.make(shape.fullCount)))
                return 1;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == u"--seeds") {
        const QDir corpus(args[1] + QStringLiteral("/corpus"));
        for (const HostileWorkbooks::Shape& shape : HostileWorkbooks::shapes()) {
            // ".xlsx" does not end in ".xls", so one test tells the formats apart: far-cell.xls
            // goes to corpus/xls_reader/hostile-far-cell.xls, far-cell.xlsx to
            // corpus/xlsx_reader/hostile-far-cell.xlsx.
            const QString parser =
                shape.file.endsWith(u".xls") ? QStringLiteral("xls_reader") : QStringLiteral("xlsx_reader");
            if (!write(corpus.filePath(parser + QStringLiteral("/hostile-") + shape.file), shape.make(shape.seedCount)))
                return 1;
        }
        for (const HostileWorkbooks::PartSeed& seed : HostileWorkbooks::partSeeds()) {
            // A part seed is bare XML, not a package, so it carries the folder of the parser it is
            // for.
            if (!write(corpus.filePath(seed.parser + u'/' + seed.file), seed.xml))
                return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: make_hostile_workbooks FOLDER | --seeds FUZZDIR\n");
    // Exit code 2 means wrong usage, 1 a failed write.
    return 2;
}
