/*
 * Gathers typed digits in typed_ and replaces the picker's date once they are complete.
 * keyPressEvent adds or removes digits and shows them as they stand; the eighth digit, another key
 * or the loss of focus hands them to finishTyping, which sets the date or tells the refusal.
 */
#include "records/InvoiceDateEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

const QString Format = QStringLiteral("yyyyMMdd");
constexpr int DateDigits = 8;

}  // namespace

InvoiceDateEdit::InvoiceDateEdit(QWidget* parent) : DatePicker(parent)
{
    setDisplayFormat(Format);
}

void InvoiceDateEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool digit =
        text.size() == 1 && text[0].isDigit() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (digit) {
        typed_ += text;
        showText(typed_);
        if (typed_.size() == DateDigits)
            finishTyping();
        return;
    }
    if (!typed_.isEmpty() && event->key() == Qt::Key_Backspace) {
        typed_.chop(1);
        showText(typed_);
        return;
    }
    // Digits typed so far are settled first, so the key acts on a full date and not on a partial
    // text.
    finishTyping();
    QDateEdit::keyPressEvent(event);
}

void InvoiceDateEdit::focusInEvent(QFocusEvent* event)
{
    typed_.clear();
    QDateEdit::focusInEvent(event);
}

void InvoiceDateEdit::focusOutEvent(QFocusEvent* event)
{
    finishTyping();
    DatePicker::focusOutEvent(event);
}

void InvoiceDateEdit::finishTyping()
{
    if (typed_.isEmpty())
        return;
    // typed_ is emptied before anything is set or told, so a focus loss meanwhile finds nothing to
    // finish twice.
    const QString typed = typed_;
    const QDate typedDate = QDate::fromString(typed, Format);
    typed_.clear();
    const QString refusal = refusalOf(typed, typedDate);
    if (refusal.isEmpty())
        setDate(typedDate);
    tellRefusal(refusal);
    // Shows the date, typed or kept, in full again.
    showText(textFromDateTime(dateTime()));
}

void InvoiceDateEdit::showText(const QString& text)
{
    // Not read back as a date while typing: the picker's own reading would
    // take "20190230" for another day.
    const QSignalBlocker quiet(lineEdit());
    // With the validator off, a partial text such as "2019" goes in unaltered.
    const QValidator* validator = lineEdit()->validator();
    lineEdit()->setValidator(nullptr);
    lineEdit()->setText(text);
    lineEdit()->setValidator(validator);
}
