/*
 * Asks for a reimburser's name and keeps the dialog open until the name passes or the user gives
 * up. The confirm button copies the text into BxrName and checks it; only a passing name sets
 * Confirmed and accepts. The caller reads both fields after the dialog has closed.
 */
#include "desk/TAddBxrForm.h"

#include "base/Codec.h"
#include "gui/Dialogs.h"
#include "desk/DeskLook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString CheckReimburserName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("请输入报销人！");
    // The limit counts the bytes Codec::byteLength reports, so how many characters fit depends on
    // the encoding.
    if (Codec::byteLength(name) > 8)
        return QStringLiteral("最长输入8个字符！");
    return QString();
}

TAddBxrForm::TAddBxrForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TAddBxrForm"));
    setWindowTitle(QStringLiteral("添加报销人"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(249, 138);
    setFont(DeskLook::font(12));

    Label1 = new QLabel(QStringLiteral("报销人："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 32, 60, 24);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(86, 30, 137, 26);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(40, 86, 75, 28);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(134, 86, 75, 28);

    connect(Button1, &QPushButton::clicked, this, &TAddBxrForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TAddBxrForm::Button2Click);
}

void TAddBxrForm::Button1Click()
{
    // Stored before the check, so a refused name stays in BxrName if the window is then closed by
    // its title bar. Callers must test Confirmed, not just the name.
    BxrName = Edit1->text();
    const QString refusal = CheckReimburserName(BxrName);
    if (!refusal.isEmpty()) {
        Dialogs::current().message(this, refusal, QStringLiteral("提示"), QMessageBox::NoIcon);
        return;
    }
    Confirmed = true;
    accept();
}

void TAddBxrForm::Button2Click()
{
    BxrName.clear();
    reject();
}
