/*
 * Limits how a date can be changed and explains a typed date that cannot be held. validate lets
 * such a text stand while it is typed; when focus leaves, typedRefusal compares and parses it,
 * refusalOf words the reason and tellRefusal queues the message.
 */
#include "gui/DatePicker.h"

#include "gui/Dialogs.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

QRect DatePicker::arrowRect() const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    // With a calendar popup Qt draws the editor as an editable combo box, so the style is asked
    // for that control's arrow.
    option.editable = true;
    option.frame = hasFrame();
    option.subControls = QStyle::SC_All;
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
}

QString DatePicker::typedRefusal() const
{
    const QString text = lineEdit()->text();
    if (text == textFromDateTime(dateTime()))
        return QString();
    // The text must fit the display format exactly: under yyyy/M/d, 2019-4-9 gives an invalid
    // date.
    return refusalOf(text, QDate::fromString(text, displayFormat()));
}

QString DatePicker::refusalOf(const QString& text, const QDate& date) const
{
    const QDate today = QDate::currentDate();
    // Validity is checked first, because an invalid QDate sorts before valid ones and would be
    // reported as too early.
    if (!date.isValid())
        return tr("“%1”不是有效的日期，请重新输入。").arg(text);
    if (date > maximumDate()) {
        const QString latest = maximumDate() == today ? tr("今天") : textFromDateTime(maximumDate().startOfDay());
        return tr("“%1”晚于%2，请重新输入。").arg(text, latest);
    }
    if (date < minimumDate())
        return tr("“%1”早于%2，请重新输入。").arg(text, textFromDateTime(minimumDate().startOfDay()));
    return QString();
}

void DatePicker::tellRefusal(const QString& refusal)
{
    if (refusal.isEmpty())
        return;
    // The zero timer opens the modal box after the focus event has ended, not in the middle of it;
    // with this as context, the call is dropped if the picker is destroyed first.
    QTimer::singleShot(0, this, [this, refusal] {
        Dialogs::current().message(window(), refusal, tr("提示"), QMessageBox::NoIcon, QMessageBox::Ok);
    });
}

// Digits and separators stay as typed even when they are no date the picker
// can hold, where the spin box would drop the key unseen or take a date
// other than the one meant (the 1st for a 19th after today).
QValidator::State DatePicker::validate(QString& input, int& pos) const
{
    const QValidator::State state = QDateEdit::validate(input, pos);
    static const QRegularExpression dateLike(QStringLiteral("^[0-9/.-]*$"));
    // Intermediate keeps the key in the field without accepting the text as a date.
    if (state == QValidator::Invalid && dateLike.match(input).hasMatch())
        return QValidator::Intermediate;
    return state;
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    if (calendarPopup() && !arrowRect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void DatePicker::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event passes on to the parent, so a surrounding scroll area can still
    // scroll.
    event->ignore();
}

void DatePicker::focusOutEvent(QFocusEvent* event)
{
    // Must come before the base call, which puts the held date back in place of a text it cannot
    // accept.
    tellRefusal(typedRefusal());
    QDateEdit::focusOutEvent(event);
}
