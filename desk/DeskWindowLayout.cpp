// The desk window's widgets and their places; the behaviour is in DeskWindow.cpp,
// DeskWindowScan.cpp and DeskWindowManual.cpp.
#include "desk/DeskWindow.h"

#include "gui/ShortDateFormat.h"
#include "desk/ClickableLabel.h"
#include "desk/DeskLook.h"
#include "desk/ManualEntry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

constexpr int ClientWidth = 567;
constexpr int ClientHeight = 328;
constexpr int TopHeight = 63;
constexpr int BottomHeight = 41;
constexpr int CentreHeight = ClientHeight - TopHeight - BottomHeight;

template <typename Control>
Control* place(Control* control, const char* name, int x, int y, int w, int h)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, w, h);
    return control;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    place(l, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    l->setAlignment(alignment);
    return l;
}

ClickableLabel* link(QWidget* parent, const char* name, const QString& text, int pixelSize, const QColor& colour,
                     QRect geometry, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new ClickableLabel(text, parent);
    place(l, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    l->setFont(DeskLook::font(pixelSize, false, true));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    l->setAlignment(alignment);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

ClickableLabel* picture(QWidget* parent, const char* name, const QString& resource, QRect geometry)
{
    auto* image = new ClickableLabel(parent);
    place(image, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    image->setPixmap(QPixmap(resource));
    return image;
}

QWidget* panel(QWidget* parent, const char* name, QRect geometry, const QColor& colour)
{
    auto* p = new QWidget(parent);
    place(p, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    p->setAutoFillBackground(true);
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, colour);
    p->setPalette(palette);
    return p;
}

// "已记录 n 张" at the top left of an entry panel, the number as wide as it needs; the number's label.
QLabel* counter(QWidget* parent, const char* numberName, const char* captionName, const char* unitName)
{
    auto* row = new QWidget(parent);
    row->setGeometry(14, 4, 230, 46);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QRect unused;
    QLabel* before =
        label(row, captionName, QStringLiteral("已记录"), DeskLook::font(13), Qt::black, Qt::AlignVCenter, unused);
    QLabel* number = label(row, numberName, QStringLiteral("0"), DeskLook::font(32, true), DeskLook::WindowColour,
                   Qt::AlignCenter, unused);
    QLabel* after = label(row, unitName, QStringLiteral("张"), DeskLook::font(13), Qt::black, Qt::AlignVCenter, unused);
    layout->addWidget(before);
    layout->addWidget(number);
    layout->addWidget(after);
    layout->addStretch(1);
    return number;
}

QComboBox* reimburserList(QWidget* parent, const char* name, QRect geometry)
{
    auto* list = new QComboBox(parent);
    place(list, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    list->setEditable(false);
    list->setFont(DeskLook::font(12));
    return list;
}

}  // namespace

void DeskWindow::buildWidgets()
{
    setObjectName(QStringLiteral("DeskWindow"));
    setWindowTitle(QStringLiteral("电子发票核销"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setFont(DeskLook::font(11));

    buildTopPanel();
    buildScanPanel();
    buildManualPanel();
    buildBottomPanel();

    resetTimer_ = new QTimer(this);
    resetTimer_->setObjectName(QStringLiteral("resetTimer"));
    resetTimer_->setInterval(1000);
}

void DeskWindow::buildTopPanel()
{
    topPanel_ = panel(this, "topPanel", {0, 0, ClientWidth, TopHeight}, DeskLook::WindowColour);
    logo_ = picture(topPanel_, "logo", QStringLiteral(":/desk/logo.png"), {0, 0, 240, TopHeight});
    const QRect scanPlace(ClientWidth - 2 * 115 - 8, TopHeight - 61, 115, 61);
    const QRect manualPlace(ClientWidth - 115 - 4, TopHeight - 61, 115, 61);
    scanTab_ = picture(topPanel_, "scanTab", QStringLiteral(":/desk/tab_scan_dark.png"), scanPlace);
    activeScanTab_ = picture(topPanel_, "activeScanTab", QStringLiteral(":/desk/tab_scan_bright.png"), scanPlace);
    manualTab_ = picture(topPanel_, "manualTab", QStringLiteral(":/desk/tab_manual_dark.png"), manualPlace);
    activeManualTab_ = picture(topPanel_, "activeManualTab", QStringLiteral(":/desk/tab_manual_bright.png"), manualPlace);
    scanTab_->setCursor(Qt::PointingHandCursor);
    manualTab_->setCursor(Qt::PointingHandCursor);
}

void DeskWindow::buildScanPanel()
{
    scanPanel_ = panel(this, "scanPanel", {0, TopHeight, ClientWidth, CentreHeight}, Qt::white);
    QWidget* p = scanPanel_;
    scanCountLabel_ = counter(p, "scanCountLabel", "scanCountCaption", "scanCountUnit");
    scanStatusLabel_ = label(p, "scanStatusLabel", QStringLiteral("等待扫描"), DeskLook::font(40, true),
                             DeskLook::DarkShadow, Qt::AlignCenter, {(ClientWidth - 256) / 2, 44, 256, 65});
    scannedNumberLabel_ = label(p, "scannedNumberLabel", QString(), DeskLook::font(20), DeskLook::DarkShadow,
                                Qt::AlignCenter, {(ClientWidth - 420) / 2, 110, 420, 30});
    // Under "已报销!": when and for whom the invoice was recorded.
    previousReimbursementLabel_ = label(p, "previousReimbursementLabel", QString(), DeskLook::font(13), DeskLook::Red,
                                        Qt::AlignCenter, {(ClientWidth - 420) / 2, 142, 420, 22});
    scannerHintLabel_ = label(p, "scannerHintLabel", QStringLiteral("请连接扫描枪！"), DeskLook::font(11),
                              DeskLook::Red, Qt::AlignCenter, {(ClientWidth - 200) / 2, 200, 200, 20});
    reimburserLabel_ = label(p, "reimburserLabel", QStringLiteral("报销人："), DeskLook::font(13), DeskLook::Red,
                             Qt::AlignRight | Qt::AlignVCenter, {150, 172, 70, 24});
    reimburserList_ = reimburserList(p, "reimburserList", {224, 172, 130, 24});
    addReimburserLink_ = link(p, "addReimburserLink", QStringLiteral("点击添加"), 13, DeskLook::Highlight,
                              {364, 172, 70, 24});
    scanMemo_ = place(new QPlainTextEdit(p), "scanMemo", 0, 0, 10, 10);
    scanMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scanMemo_->setFocusPolicy(Qt::NoFocus);
}

void DeskWindow::buildManualPanel()
{
    manualPanel_ = panel(this, "manualPanel", {0, TopHeight, ClientWidth, CentreHeight}, Qt::white);
    QWidget* p = manualPanel_;
    manualCountLabel_ = counter(p, "manualCountLabel", "manualCountCaption", "manualCountUnit");
    const QFont base = DeskLook::font(11);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    constexpr int labelX = 236, labelW = 94, fieldX = 334;
    invoiceCodeLabel_ = label(p, "invoiceCodeLabel", QStringLiteral("* 发票代码："), base, Qt::black, right,
                              {labelX, 10, labelW, 24});
    invoiceCodeEdit_ = place(new QLineEdit(p), "invoiceCodeEdit", fieldX, 10, 170, 24);
    invoiceCodeEdit_->setMaxLength(12);
    invoiceNumberLabel_ = label(p, "invoiceNumberLabel", QStringLiteral("* 发票号码："), base, Qt::black, right,
                                {labelX, 40, labelW, 24});
    invoiceNumberEdit_ = place(new QLineEdit(p), "invoiceNumberEdit", fieldX, 40, 170, 24);
    invoiceNumberEdit_->setMaxLength(ManualEntry::NumberMaxLength);
    manualReimburserLabel_ = label(p, "manualReimburserLabel", QStringLiteral("报销人："), DeskLook::font(13),
                                   DeskLook::Red, right, {labelX, 70, labelW, 24});
    manualReimburserList_ = reimburserList(p, "manualReimburserList", {fieldX, 70, 120, 24});
    addManualReimburserLink_ = link(p, "addManualReimburserLink", QStringLiteral("点击添加"), 13, DeskLook::Highlight,
                                    {fieldX + 128, 70, 70, 24});
    invoiceDateLabel_ = label(p, "invoiceDateLabel", QStringLiteral("开票日期："), base, Qt::black, right,
                              {labelX, 100, labelW, 24});
    invoiceDateEdit_ = place(new QDateEdit(QDate::currentDate(), p), "invoiceDateEdit", fieldX, 100, 120, 24);
    invoiceDateEdit_->setCalendarPopup(true);
    invoiceDateEdit_->setDisplayFormat(ShortDateFormat());
    submitButton_ = picture(p, "submitButton", QStringLiteral(":/desk/button_check.png"), {fieldX, 134, 98, 30});
    submitButton_->setCursor(Qt::PointingHandCursor);
    manualResultLabel_ = label(p, "manualResultLabel", QString(), base, DeskLook::Red, Qt::AlignCenter,
                               {(ClientWidth - 345) / 2, 172, 345, 22});
    manualPreviousReimbursementLabel_ = label(p, "manualPreviousReimbursementLabel", QString(), base, DeskLook::Red,
                                              Qt::AlignCenter, {(ClientWidth - 345) / 2, 194, 345, 22});
}

void DeskWindow::buildBottomPanel()
{
    bottomPanel_ = panel(this, "bottomPanel", {0, ClientHeight - BottomHeight, ClientWidth, BottomHeight}, Qt::white);
    recordsLink_ = link(bottomPanel_, "recordsLink", QStringLiteral("报销记录"), 13, DeskLook::MenuHighlight,
                        {ClientWidth - 96, 9, 80, 24}, Qt::AlignRight | Qt::AlignVCenter);
    importFilesLink_ = link(bottomPanel_, "importFilesLink", QStringLiteral("导入发票文件"), 13,
                            DeskLook::MenuHighlight, {16, 9, 100, 24});
    importFolderLink_ = link(bottomPanel_, "importFolderLink", QStringLiteral("导入文件夹"), 13,
                             DeskLook::MenuHighlight, {124, 9, 90, 24});
}
