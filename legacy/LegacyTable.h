#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One row of 发票报销 as the older database holds it. NULL text is told apart
// from empty text; 开票金额 is exact decimal text.
struct LegacyRow {
    std::optional<QString> invoiceCode;  // 发票代码
    std::optional<QString> invoiceNumber;  // 发票号码
    std::optional<QString> amount;  // 开票金额
    std::optional<QString> invoiceDate;  // 开票日期
    std::optional<QString> reimbursedAt;  // 报销时间, "yyyy-MM-dd HH:mm:ss"
    std::optional<QString> reimburser;  // 报销人
    std::optional<QString> entryMethod;  // 报销方式
    std::optional<QString> checkCode;  // 校验码
};

// The table 发票报销 of an Access (Jet 4) file, opened read-only; a database
// password is not needed. Throws LegacyError naming the file and the cause
// when the file cannot be read, the table is missing or its columns differ.
class LegacyTable {
public:
    explicit LegacyTable(const QString& path);
    ~LegacyTable();
    LegacyTable(const LegacyTable&) = delete;
    LegacyTable& operator=(const LegacyTable&) = delete;

    // The number of rows the table declares.
    qint64 rowCount() const;
    // Passes every row in file order; throws when fewer rows can be read
    // than the table declares (a damaged file).
    void read(const std::function<void(const LegacyRow&)>& sink);

private:
    struct Handle;
    QString path_;
    std::unique_ptr<Handle> handle_;
};
