#pragma once
#include <QString>

// 开票日期 as the desk stores it, from a workbook cell's text: a date or a
// date and time (2019-04-01, 2019-04-01 10:00:00), and 2019/04/01, 2019/4/1
// or 20190401, become 20190401; any other text loses its "-" and is otherwise
// kept, as 开票日期 is free text in older stores.
QString StoredInvoiceDate(const QString& text);
