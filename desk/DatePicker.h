#pragma once
#include <QDateEdit>

// A date with a drop-down calendar. A click opens the calendar on its arrow
// only; the spin box underneath would otherwise step the date on a click
// just beside the arrow or on the frame.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    using QDateEdit::QDateEdit;

    // Where the drop-down arrow is drawn.
    QRect arrowRect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
