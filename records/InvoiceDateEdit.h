#pragma once
#include "gui/DatePicker.h"

// A date picker for 开票日期, shown as yyyyMMdd as the stored dates are. Its
// sections have no separators between them, which leaves the picker's own
// typing no way to tell where the year ends; so eight typed digits replace the
// whole date instead (an impossible date leaves it as it was, and says why).
class InvoiceDateEdit : public DatePicker {
    Q_OBJECT
public:
    explicit InvoiceDateEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finishTyping();
    void showText(const QString& text);

    QString typed_;
};
