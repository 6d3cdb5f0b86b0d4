#include "gui/Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QStyle>

namespace {
Dialogs realDialogs;
Dialogs* installed = nullptr;

// How wide a window must be for its title bar to show the whole caption beside
// the window manager's icon and buttons (the title font is often bold, a little larger).
int TitleWidth(const QWidget& window, const QString& caption)
{
    QFont font = window.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    constexpr int IconAndButtons = 140;
    return QFontMetrics(font).horizontalAdvance(caption) + IconAndButtons;
}
}  // namespace

Dialogs& Dialogs::current()
{
    return installed ? *installed : realDialogs;
}

void Dialogs::install(Dialogs* dialogs)
{
    installed = dialogs;
}

QMessageBox::StandardButton Dialogs::message(QWidget* owner, const QString& text, const QString& caption,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, owner);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // The box sizes itself to its text; a strut as wide as the title keeps a short text from cutting it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleWidth(box, caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Dialogs::openFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner, caption, folder, filter);
}

QStringList Dialogs::openFileNames(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(owner, caption, folder, filter);
}

QString Dialogs::saveFileName(
    QWidget* owner, const QString& caption, const QString& proposedPath, const QString& filter, QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(
        owner, caption, proposedPath, filter, selectedFilter, QFileDialog::DontConfirmOverwrite);
}

QString Dialogs::existingFolder(QWidget* owner, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(owner, caption, folder);
}

std::optional<QString> Dialogs::inputText(
    QWidget* owner, const QString& caption, const QString& label, const QString& text)
{
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    // The dialog fixes its size to its field's: the field is made as wide as the title needs.
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMinimumWidth(
            TitleWidth(dialog, caption) - 2 * dialog.style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

int Dialogs::execForm(QDialog* form)
{
    return form->exec();
}

bool ConfirmReplacingFile(QWidget* owner, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return true;
    const QString question =
        QCoreApplication::translate("Dialogs", "%1 已存在。\n要替换它吗？").arg(QDir::toNativeSeparators(path));
    return Dialogs::current().message(owner, question, QCoreApplication::translate("Dialogs", "确认替换"),
               QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
