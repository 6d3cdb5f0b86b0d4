// Writes the import template 模板.xls the program folder ships with: one sheet
// whose heading row names the columns an import accepts.
#include "store/ReimbursementColumns.h"
#include "xls/XlsWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fphx_make_import_template <workbook file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    Xls::WorkbookWriter writer;
    writer.beginSheet(QStringLiteral("Sheet1"));
    QList<Xls::Cell> headings;
    for (const QString& name : ReimbursementColumns::titles())
        headings.append(name);
    writer.appendRow(headings);
    const QString error = writer.save(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
