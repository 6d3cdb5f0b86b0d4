#pragma once
#include "store/ReimbursementSearch.h"

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

// The records window's five filters as options of a command, in the window's
// order: 发票代码 and 发票号码 exactly, 报销人 containing the text ("%" and "_"
// keep their pattern meaning), the days of 报销时间 and of 开票日期 from FROM
// to TO, both included. A day is yyyy-MM-dd or yyyyMMdd.
class FilterOptions {
public:
    void addTo(CLI::App& command);
    // The filter of the options given; throws CLI::ValidationError for an
    // empty text or a day that is no date.
    ReimbursementFilter filter() const;

    // A day as the options take it, or nothing.
    static std::optional<QDate> parseDay(const QString& text);

private:
    std::string code_, number_, reimburser_;
    std::vector<std::string> reimbursed_, invoiced_;
    CLI::Option* codeOption_ = nullptr;
    CLI::Option* numberOption_ = nullptr;
    CLI::Option* reimburserOption_ = nullptr;
};
