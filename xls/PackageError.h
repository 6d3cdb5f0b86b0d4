#pragma once
#include "xls/XlsError.h"

namespace Zip {
class ZipError;
}

namespace Xls {

// An .xlsx package's ZIP error in the workbook's words.
XlsError packageError(const Zip::ZipError& error);

}  // namespace Xls
