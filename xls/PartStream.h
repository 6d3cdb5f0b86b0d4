#pragma once
#include <QIODevice>
#include <QString>

namespace Xls {

// The bytes of one part of a workbook as a sequential device that is read as
// it is parsed. A stream that stops early for a reason of its own (damage, a
// budget) ends as if the part ended there and names the reason in failure(),
// which the parser turns into an XlsError: errors are not thrown through Qt.
class PartStream : public QIODevice {
public:
    bool isSequential() const override { return true; }
    // Empty unless reading stopped early.
    const QString& failure() const { return failure_; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
    // Ends the stream with reason; readData returns its result.
    qint64 fail(const QString& reason)
    {
        if (failure_.isEmpty())
            failure_ = reason;
        return -1;
    }

private:
    QString failure_;
};

}  // namespace Xls
