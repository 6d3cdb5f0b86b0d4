#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Workbooks shaped to make a reader hang or balloon, made here rather than
// kept as files. Each shape takes a count n: the size the measurements use is
// fullCount; tests make them small and read them with limits made as small.
namespace HostileWorkbooks {

struct Shape {
    QString file;  // its file name, whose extension tells the format
    QString what;  // what it holds, at full size
    qint64 fullCount;  // the count that makes it as large as the workbooks measured by hand
    qint64 seedCount;  // a count small enough for a fuzzer's seed
    QByteArray (*make)(qint64 n);
};

// Every shape, the legitimate 300,000-row workbook last.
const QList<Shape>& shapes();
const Shape& shape(const QString& file);

// One XML part of each kind the .xlsx reader reads, in a hostile shape, for
// the fuzzers' seeds: {file name, parser folder, bytes}.
struct PartSeed {
    QString file;
    QString parser;
    QByteArray xml;
};
QList<PartSeed> partSeeds();

}  // namespace HostileWorkbooks
