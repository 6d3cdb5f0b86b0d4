// The main window's controls and their places; the behaviour is in TMainForm.cpp.
#include "desk/TMainForm.h"

#include "gui/ShortDateFormat.h"
#include "desk/ClickableLabel.h"
#include "desk/DeskLook.h"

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
// What the top and bottom bars leave: 328 - 63 - 41 = 224 pixels. Both entry panels use this
// height.
constexpr int CentreHeight = ClientHeight - TopHeight - BottomHeight;

// Returns the pointer with its own type, so a control can be created, named and placed in one
// expression. The parent given to the constructor owns it.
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
    // The palette is copied, changed and set back, so only the text colour differs from what the
    // label had.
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
    // QLabel draws a pixmap at its own size unless told to scale it, so the picture should match
    // the geometry given. A resource that cannot be found gives an empty label that still takes
    // clicks.
    image->setPixmap(QPixmap(resource));
    return image;
}

QWidget* panel(QWidget* parent, const char* name, QRect geometry, const QColor& colour)
{
    auto* p = new QWidget(parent);
    place(p, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    // A plain child widget does not paint its palette's background by itself; without this the
    // window's colour would show through.
    p->setAutoFillBackground(true);
    QPalette palette = p->palette();
    palette.setColor(QPalette::Window, colour);
    p->setPalette(palette);
    return p;
}

// "已记录 n 张" at the top left of an entry panel, the number as wide as it needs.
void counter(QWidget* parent, QLabel*& before, QLabel*& number, QLabel*& after, const char* beforeName,
             const char* numberName, const char* afterName)
{
    // The row covers x 14 to 244 and y 4 to 50, so on the scan panel it reaches slightly into the
    // status label, which starts at y 44.
    auto* row = new QWidget(parent);
    row->setGeometry(14, 4, 230, 46);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Empty on purpose: the row's layout sets the real geometry of the three labels, so the one
    // passed to label() does not last.
    const QRect unused;
    // The three pointers are references to the caller's members, which are unset until these
    // assignments.
    before = label(row, beforeName, QStringLiteral("已记录"), DeskLook::font(13), Qt::black, Qt::AlignVCenter, unused);
    number = label(row, numberName, QStringLiteral("0"), DeskLook::font(32, true), DeskLook::WindowColour,
                   Qt::AlignCenter, unused);
    after = label(row, afterName, QStringLiteral("张"), DeskLook::font(13), Qt::black, Qt::AlignVCenter, unused);
    layout->addWidget(before);
    layout->addWidget(number);
    layout->addWidget(after);
    // Takes up the spare width, so the three labels stay together at the left however long the
    // number gets.
    layout->addStretch(1);
}

QComboBox* reimburserList(QWidget* parent, const char* name, QRect geometry)
{
    auto* list = new QComboBox(parent);
    place(list, name, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    // With no free typing, currentText is either a listed name or empty.
    list->setEditable(false);
    list->setFont(DeskLook::font(12));
    return list;
}

}  // namespace

void TMainForm::buildControls()
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("电子发票核销"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // All positions below are fixed pixels computed from this size, so the window must not be
    // resized.
    setFixedSize(ClientWidth, ClientHeight);
    // Controls without a font of their own, such as the edit fields, inherit this one.
    setFont(DeskLook::font(11));

    buildTopPanel();
    buildScanPanel();
    buildManualPanel();
    buildBottomPanel();

    // Created stopped; DataEditChange starts it. At one tick a second, the four ticks in
    // Timer1Timer take about four seconds.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
}

void TMainForm::buildTopPanel()
{
    Panel_top = panel(this, "Panel_top", {0, 0, ClientWidth, TopHeight}, DeskLook::WindowColour);
    Image_logo = picture(Panel_top, "Image_logo", QStringLiteral(":/desk/logo.png"), {0, 0, 240, TopHeight});
    // The scan tab starts at 567 - 230 - 8 = 329 and ends at 444, the manual tab starts at 448,
    // which leaves a gap of 4. With y at 63 - 61 = 2 both stand on the bar's lower edge.
    const QRect scanTab(ClientWidth - 2 * 115 - 8, TopHeight - 61, 115, 61);
    const QRect manualTab(ClientWidth - 115 - 4, TopHeight - 61, 115, 61);
    // Dark and bright pictures of a tab lie on the same spot; the mode handlers show one and hide
    // the other. Only the dark ones react to clicks, so only they get the hand cursor.
    Image_sm = picture(Panel_top, "Image_sm", QStringLiteral(":/desk/tab_scan_dark.png"), scanTab);
    Image_sm1 = picture(Panel_top, "Image_sm1", QStringLiteral(":/desk/tab_scan_bright.png"), scanTab);
    Image_sx = picture(Panel_top, "Image_sx", QStringLiteral(":/desk/tab_manual_dark.png"), manualTab);
    Image_sx1 = picture(Panel_top, "Image_sx1", QStringLiteral(":/desk/tab_manual_bright.png"), manualTab);
    Image_sm->setCursor(Qt::PointingHandCursor);
    Image_sx->setCursor(Qt::PointingHandCursor);
}

void TMainForm::buildScanPanel()
{
    // The same rectangle as Panel_center2, so the mode handlers must show exactly one of the two.
    Panel_center1 = panel(this, "Panel_center1", {0, TopHeight, ClientWidth, CentreHeight}, Qt::white);
    QWidget* p = Panel_center1;
    counter(p, Label1, Label_num, Label2, "Label1", "Label_num", "Label2");
    // Centred by integer division: (567 - 256) / 2 gives 155, half a pixel left of the true
    // middle.
    Label_msg = label(p, "Label_msg", QStringLiteral("等待扫描"), DeskLook::font(40, true), DeskLook::DarkShadow,
                      Qt::AlignCenter, {(ClientWidth - 256) / 2, 44, 256, 65});
    Label_fphm_sm = label(p, "Label_fphm_sm", QString(), DeskLook::font(20), DeskLook::DarkShadow, Qt::AlignCenter,
                          {(ClientWidth - 420) / 2, 110, 420, 30});
    Label_smq = label(p, "Label_smq", QStringLiteral("请连接扫描枪！"), DeskLook::font(11), DeskLook::Red,
                      Qt::AlignCenter, {(ClientWidth - 200) / 2, 142, 200, 20});
    Label5 = label(p, "Label5", QStringLiteral("报销人："), DeskLook::font(13), DeskLook::Red,
                   Qt::AlignRight | Qt::AlignVCenter, {150, 172, 70, 24});
    ComboBox1 = reimburserList(p, "ComboBox1", {224, 172, 130, 24});
    Label6 = link(p, "Label6", QStringLiteral("点击添加"), 13, DeskLook::Highlight, {364, 172, 70, 24});
    // Not meant to be seen: the constructor hides it, and it serves as the text store that
    // ForwardKey types into.
    DataEdit = place(new QPlainTextEdit(p), "DataEdit", 0, 0, 10, 10);
    DataEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Keeps clicks and Tab from giving it the keyboard, so a captured key is not typed into it a
    // second time.
    DataEdit->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::buildManualPanel()
{
    Panel_center2 = panel(this, "Panel_center2", {0, TopHeight, ClientWidth, CentreHeight}, Qt::white);
    QWidget* p = Panel_center2;
    counter(p, Label4, Label_num1, Label3, "Label4", "Label_num1", "Label3");
    const QFont base = DeskLook::font(11);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Captions are right-aligned and end at 236 + 94 = 330, four pixels before the fields at 334.
    constexpr int labelX = 236, labelW = 94, fieldX = 334;
    Label_fpdm = label(p, "Label_fpdm", QStringLiteral("* 发票代码："), base, Qt::black, right, {labelX, 10, labelW, 24});
    Edit_fpdm = place(new QLineEdit(p), "Edit_fpdm", fieldX, 10, 170, 24);
    // QLineEdit cuts longer text to this length, whether typed or pasted; the number field below
    // does the same at 8.
    Edit_fpdm->setMaxLength(12);
    Label_fphm = label(p, "Label_fphm", QStringLiteral("* 发票号码："), base, Qt::black, right, {labelX, 40, labelW, 24});
    Edit_fphm = place(new QLineEdit(p), "Edit_fphm", fieldX, 40, 170, 24);
    Edit_fphm->setMaxLength(8);
    Label_bxr = label(p, "Label_bxr", QStringLiteral("报销人："), DeskLook::font(13), DeskLook::Red, right,
                      {labelX, 70, labelW, 24});
    ComboBox2 = reimburserList(p, "ComboBox2", {fieldX, 70, 120, 24});
    Label7 = link(p, "Label7", QStringLiteral("点击添加"), 13, DeskLook::Highlight, {fieldX + 128, 70, 70, 24});
    Label_bxrq = label(p, "Label_bxrq", QStringLiteral("开票日期："), base, Qt::black, right, {labelX, 100, labelW, 24});
    // Starts with today's date, which Image_sxClick sets again on each switch to manual entry.
    Date_kprq = place(new QDateEdit(QDate::currentDate(), p), "Date_kprq", fieldX, 100, 120, 24);
    Date_kprq->setCalendarPopup(true);
    // Affects the display only; the recorded text is made from the date value by
    // ManualEntry::InvoiceDateText.
    Date_kprq->setDisplayFormat(ShortDateFormat());
    // A clickable picture serves as the submit button; its click runs Image_jcClick.
    Image_jc = picture(p, "Image_jc", QStringLiteral(":/desk/button_check.png"), {fieldX, 134, 98, 30});
    Image_jc->setCursor(Qt::PointingHandCursor);
    // Empty until the first submission; it ends at y 200, within the panel's 224.
    Label_msg1 = label(p, "Label_msg1", QString(), base, DeskLook::Red, Qt::AlignCenter,
                       {(ClientWidth - 345) / 2, 178, 345, 22});
}

void TMainForm::buildBottomPanel()
{
    // Starts at 328 - 41 = 287, exactly where the centre panels end (63 + 224).
    Panel_bottom = panel(this, "Panel_bottom", {0, ClientHeight - BottomHeight, ClientWidth, BottomHeight}, Qt::white);
    // The link spans x 471 to 551 and its text is right-aligned, which leaves a margin of 16
    // pixels at the window's edge.
    Label_result = link(Panel_bottom, "Label_result", QStringLiteral("报销记录"), 13, DeskLook::MenuHighlight,
                        {ClientWidth - 96, 9, 80, 24}, Qt::AlignRight | Qt::AlignVCenter);
}
