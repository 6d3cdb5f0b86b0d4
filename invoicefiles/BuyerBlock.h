#pragma once
#include "invoicefiles/InvoiceFileData.h"

#include <QList>
#include <QRectF>
#include <QString>

// Text drawn on a page: a character, or a few written left to right at even
// spacing, in the page's own units with y growing downwards.
struct PageText {
    QString text;
    QRectF box;
};

// The buyer an invoice page prints, found by where its text stands: the
// label 购/买/方(/信/息) written down a column, or 购买方 / 购买方信息 written
// across, and the block beside it, up to the seller's (销售方) or the cipher's
// (密码区) label; in that block the value after 名称 and the one after
// 纳税人识别号 (统一社会信用代码/纳税人识别号), the number only when it is
// shaped as one (15, 17, 18 or 20 letters and digits). Text after 购买方 that
// goes on as another label (购买方地址 in a remark) is no buyer's block. Empty
// when the page has none. Only a page's first 5,000 characters are looked at.
FileBuyer BuyerOnPage(const QList<PageText>& texts);
