#pragma once
#include "xls/XlsWriter.h"

#include <QList>
#include <QStringList>

// How the columns of 发票报销 look in a workbook the program writes (the export
// and the import template): keys, dates, names and times as text, so that
// neither Excel nor the operator can drop a leading zero or a digit; 开票金额
// as a number with two decimals; each wide enough for its longest value.
// A title that is none of the seven keeps the general format.
QList<Xls::ColumnFormat> XlsColumnFormats(const QStringList& titles);
