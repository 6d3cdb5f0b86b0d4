/*
 * Registers the commands that read the store: a count, a search printed as text, and an export to
 * a file. A search reads its rows page by page from a StoreSession and hands each to a
 * SearchOutput, which is called in the order measure, begin, row, end. An export passes the filter
 * on to WriteSearchExport instead. Options are parsed into shared objects that the callbacks keep
 * alive.
 */
#include "ctl/QueryCommands.h"

#include "ctl/FilterOptions.h"
#include "ctl/SearchOutput.h"
#include "export/ExportFormat.h"
#include "export/SearchExportRows.h"
#include "store/ReimbursementColumns.h"
#include "store/StoreSession.h"

#include <CLI/CLI.hpp>

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <numeric>

namespace {

// Rows a statement of the search reads at a time, as the export does.
constexpr int PageSize = 2000;

void addCount(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand("count", "prints the number of stored invoices");
    command->callback([&run, &exitCode] {
        run.out << StoreSession(run.context(), LongStatementLimits).count() << '\n';
        exitCode = ExitCode::Success;
    });
}

void search(ControlRun& run, const ReimbursementFilter& filter, SearchOutput::Format format)
{
    StoreSession store(run.context(), LongStatementLimits);
    store.open();
    const std::unique_ptr<SearchOutput> output = SearchOutput::create(format, run.out);
    // Only some outputs need to see the rows before writing the first one; for the others the
    // store is read once.
    if (output->measures()) {
        // A first reading of the pages, which keeps no row in memory.
        SearchPages measured(filter);
        while (!measured.atEnd()) {
            for (const SearchPages::Row& row : store.nextPage(measured, PageSize))
                output->measure(row);
        }
    }
    // Reading uses up a SearchPages, so the second pass starts a new one on the same filter.
    SearchPages pages(filter);
    output->begin();
    qint64 rows = 0;
    while (!pages.atEnd()) {
        for (const SearchPages::Row& row : store.nextPage(pages, PageSize)) {
            output->row(row);
            ++rows;
        }
    }
    // Called even when nothing matched, with 0 rows, so each begin has its end.
    output->end(rows);
}

void addSearch(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command =
        app.add_subcommand("search", "prints the stored invoices that match every filter given, newest 报销时间 first");
    // The parser keeps references to the members of this object, so the callback must own it until
    // the command has run.
    auto filters = std::make_shared<FilterOptions>();
    filters->addTo(*command);
    auto format = std::make_shared<std::string>("table");
    command->add_option("--format", *format, "how the rows are written: table (the default), csv or json")
        ->check(CLI::IsMember({"table", "csv", "json"}));
    command->callback([&run, &exitCode, filters, format] {
        const std::map<std::string, SearchOutput::Format> formats {{"table", SearchOutput::Format::Table},
            {"csv", SearchOutput::Format::Csv}, {"json", SearchOutput::Format::Json}};
        // The filter is built before search opens the store, so a bad day is refused without
        // loading a company. at() finds the format because IsMember admits just these names; a new
        // format has to be added in both places.
        search(run, filters->filter(), formats.at(*format));
        exitCode = ExitCode::Success;
    });
}

void exportRecords(ControlRun& run, const QString& file, const ReimbursementFilter& filter)
{
    // The type is settled before run.context() is called, so an unsuitable extension is a usage
    // error and no store is touched.
    const std::optional<ExportType> type = ExportTypeOfFileName(file);
    if (!type)
        throw CLI::ValidationError(
            "FILE", "the file's extension names no export type (.xls, .xlsx, .csv, .txt, .htm, .rtf)");
    const QString path = QFileInfo(file).absoluteFilePath();
    // Holds the indexes 0, 1, 2 and so on up to SearchColumnCount - 1, which selects every column
    // in its usual order.
    QList<int> columns(SearchColumnCount);
    std::iota(columns.begin(), columns.end(), 0);
    const qint64 rows = WriteSearchExport(*type, path, ReimbursementColumns::titles(), run.context(), filter, columns);
    run.out << QStringLiteral("文件导出成功！%1 条记录：%2").arg(rows).arg(QDir::toNativeSeparators(path)) << '\n';
}

void addExport(CLI::App& app, ControlRun& run, int& exitCode)
{
    CLI::App* command = app.add_subcommand("export",
        "writes the stored invoices that match every filter given into FILE, as the records window exports them");
    auto file = std::make_shared<std::string>();
    command
        ->add_option(
            "FILE", *file, "the file to write; its extension chooses the type: .xls, .xlsx, .csv, .txt, .htm, .rtf")
        ->required();
    auto filters = std::make_shared<FilterOptions>();
    filters->addTo(*command);
    command->callback([&run, &exitCode, file, filters] {
        const ReimbursementFilter filter = filters->filter();
        exportRecords(run, QString::fromLocal8Bit(*file), filter);
        exitCode = ExitCode::Success;
    });
}

}  // namespace

void addQueryCommands(CLI::App& app, ControlRun& run, int& exitCode)
{
    addCount(app, run, exitCode);
    addSearch(app, run, exitCode);
    addExport(app, run, exitCode);
}
