#pragma once
#include "base/AppError.h"

namespace Xls {

// A workbook that cannot be read: missing, not a workbook, damaged, of an older
// format, or larger than the reader takes.
class XlsError : public AppError {
public:
    using AppError::AppError;
};

}  // namespace Xls
