#pragma once
#include <QDateEdit>

// A date with a drop-down calendar, changed only by a click on its arrow or
// by typing. A click opens the calendar on its arrow only (the spin box
// underneath would otherwise step the date on a click just beside the arrow
// or on the frame), and the mouse wheel passing over it leaves it as it is.
// A typed date it cannot hold is not dropped in silence: leaving the picker
// says why.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

    // Where the drop-down arrow is drawn.
    QRect arrowRect() const;

    // Why the text typed in cannot be the date, as the operator is told; empty
    // when it is the date shown.
    QString typedRefusal() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Why a typed text cannot be held (its date as read, or an invalid date).
    QString refusalOf(const QString& text, const QDate& date) const;
    // Tells the operator, once the event at hand is over.
    void tellRefusal(const QString& refusal);
};
