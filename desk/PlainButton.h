#pragma once
#include <QPushButton>

// A push button drawn as its text alone, like a link, or as its picture
// alone, like the 立即检测 button: no frame, no pressed look.
class PlainButton : public QPushButton {
    Q_OBJECT
public:
    explicit PlainButton(const QString& text, QWidget* parent = nullptr);
    explicit PlainButton(const QPixmap& picture, QWidget* parent = nullptr);

    void setTextAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
