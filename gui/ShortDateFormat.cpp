/*
 * Takes the pattern from Qt's built-in data for Chinese (China), so regional settings of the
 * system have no say.
 */
#include "gui/ShortDateFormat.h"

#include <QLocale>

QString ShortDateFormat()
{
    return QLocale(QLocale::Chinese, QLocale::China).dateFormat(QLocale::ShortFormat);
}
