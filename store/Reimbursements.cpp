/*
 * Supplies the timestamp text that a reimbursement is stored under.
 */
#include "store/Reimbursements.h"

#include <QDateTime>

QString ReimbursementTimeNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
