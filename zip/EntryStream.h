#pragma once
#include "zip/ZipError.h"

#include <QIODevice>

#include <optional>

namespace Zip {

// One entry of an archive as a sequential device, unpacked as it is read. A
// stream that stops early (damage, a checksum that does not match, a budget)
// ends as if the entry ended there, read() returning -1, and failure() says
// why: errors are not thrown through Qt.
class EntryStream : public QIODevice {
public:
    bool isSequential() const override { return true; }
    // Null unless reading stopped early.
    const ZipError* failure() const { return failure_ ? &*failure_ : nullptr; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
    // Ends the stream with error; readData returns its result.
    qint64 fail(const ZipError& error)
    {
        if (!failure_)
            failure_ = error;
        return -1;
    }

private:
    std::optional<ZipError> failure_;
};

}  // namespace Zip
