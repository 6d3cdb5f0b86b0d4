#include "desk/AddReimburserDialog.h"

#include "desk/DeskLook.h"
#include "desk/ReimburserFile.h"
#include "gui/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <typename Widget>
Widget* place(Widget* widget, const char* name, QRect geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

AddReimburserDialog::AddReimburserDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AddReimburserDialog"));
    setWindowTitle(tr("添加报销人"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    setFixedSize(249, 138);
    setFont(DeskLook::font(12));

    nameLabel_ = place(new QLabel(tr("报销人："), this), "nameLabel", {24, 32, 60, 24});
    nameEdit_ = place(new QLineEdit(this), "nameEdit", {86, 30, 137, 26});
    okButton_ = place(new QPushButton(tr("确定"), this), "okButton", {40, 86, 75, 28});
    okButton_->setDefault(true);
    cancelButton_ = place(new QPushButton(tr("取消"), this), "cancelButton", {134, 86, 75, 28});

    connect(okButton_, &QPushButton::clicked, this, &AddReimburserDialog::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &AddReimburserDialog::cancel);
}

void AddReimburserDialog::confirm()
{
    name_ = nameEdit_->text();
    const QString refusal = CheckReimburserName(name_);
    if (!refusal.isEmpty()) {
        Dialogs::current().message(this, refusal, tr("提示"), QMessageBox::NoIcon);
        return;
    }
    accept();
}

void AddReimburserDialog::cancel()
{
    name_.clear();
    reject();
}
