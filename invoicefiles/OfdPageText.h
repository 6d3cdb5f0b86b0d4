#pragma once
#include "invoicefiles/BuyerBlock.h"

#include <QStringList>

class OfdPackage;

// The text objects of an OFD page's content parts (the page and its
// templates), a character at a time where each is drawn: a TextObject's
// Boundary and Size, its TextCodes' X, Y and DeltaX, in millimetres from the
// page's top left. Throws OfdError when a part is damaged.
QList<PageText> OfdPageText(OfdPackage& package, const QStringList& contentParts);
