/*
 * Declares the filter options on a command and later turns their values into a
 * ReimbursementFilter. addTo must run first, then the parsing, then filter(), which reads what the
 * parser stored in the members. A bad value is thrown as a CLI::ValidationError, which RunControl
 * reports as a usage error when it comes from a command's callback.
 */
#include "ctl/FilterOptions.h"

#include <CLI/CLI.hpp>

namespace {

QString text(const std::string& argument)
{
    return QString::fromLocal8Bit(argument);
}

std::optional<QString> filled(bool given, const std::string& value, const char* option, const QString& prompt)
{
    // An option left out sets no filter, while one given an empty text is an error, so a blank
    // value never widens the search unnoticed.
    if (!given)
        return std::nullopt;
    if (value.empty())
        throw CLI::ValidationError(option, prompt.toStdString());
    return text(value);
}

QDate day(const std::string& argument, const char* option)
{
    const std::optional<QDate> date = FilterOptions::parseDay(text(argument));
    if (!date)
        throw CLI::ValidationError(option, "\"" + argument + "\" 不是日期（yyyy-MM-dd 或 yyyyMMdd）");
    return *date;
}

}  // namespace

void FilterOptions::addTo(CLI::App& command)
{
    // The parser writes into these members later, so the object must stay at its address until
    // parsing is over.
    codeOption_ = command.add_option("--code", code_, "发票代码, exactly");
    numberOption_ = command.add_option("--number", number_, "发票号码, exactly (a 数电票 by its 20 digits alone)");
    reimburserOption_ =
        command.add_option("--reimburser", reimburser_, "报销人 containing the text (\"%\" and \"_\" are wildcards)");
    command.add_option("--reimbursed", reimbursed_, "报销时间 on the days FROM to TO, both included")
        ->expected(2)
        ->type_name("FROM TO");
    command.add_option("--invoiced", invoiced_, "开票日期 on the days FROM to TO, both included")
        ->expected(2)
        ->type_name("FROM TO");
}

std::optional<QDate> FilterOptions::parseDay(const QString& text)
{
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyyMMdd")}) {
        const QDate date = QDate::fromString(text, format);
        // The date written back must equal the text, which keeps out any looser reading.
        // 2024-05-07 passes by the first format and 20240507 by the second; 2024-02-30 passes by
        // neither.
        if (date.isValid() && date.toString(format) == text)
            return date;
    }
    return std::nullopt;
}

ReimbursementFilter FilterOptions::filter() const
{
    ReimbursementFilter filter;
    filter.invoiceCode = filled(codeOption_->count() > 0, code_, "--code", QStringLiteral("请输入发票代码！"));
    filter.invoiceNumber = filled(numberOption_->count() > 0, number_, "--number", QStringLiteral("请输入发票号码！"));
    filter.reimburser =
        filled(reimburserOption_->count() > 0, reimburser_, "--reimburser", QStringLiteral("请输入报销人！"));
    // Empty when the option was not given; both ends then stay unset.
    if (reimbursed_.size() == 2) {
        filter.reimbursedFrom = day(reimbursed_[0], "--reimbursed");
        filter.reimbursedTo = day(reimbursed_[1], "--reimbursed");
    }
    if (invoiced_.size() == 2) {
        filter.invoicedFrom = day(invoiced_[0], "--invoiced");
        filter.invoicedTo = day(invoiced_[1], "--invoiced");
    }
    return filter;
}
