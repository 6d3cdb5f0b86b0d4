#include "desk/DatePicker.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

QRect DatePicker::arrowRect() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = hasFrame();
    option.subControls = QStyle::SC_All;
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    if (calendarPopup() && !arrowRect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    QDateEdit::mousePressEvent(event);
}
