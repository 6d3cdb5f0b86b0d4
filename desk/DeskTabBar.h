#pragma once
#include <QPixmap>
#include <QTabBar>

#include <array>

// The two entry modes' tabs, 扫描录入 and 手工录入, drawn as the desk's
// pictures: bright for the current mode, dark for the other.
class DeskTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit DeskTabBar(QWidget* parent = nullptr);

    static constexpr int ScanTab = 0;
    static constexpr int ManualTab = 1;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Pictures {
        QPixmap dark;
        QPixmap bright;
    };
    std::array<Pictures, 2> pictures_;
};
