#include "gui/Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace {
Dialogs realDialogs;
Dialogs* installed = nullptr;
}

Dialogs& Dialogs::current()
{
    return installed ? *installed : realDialogs;
}

void Dialogs::install(Dialogs* dialogs)
{
    installed = dialogs;
}

QMessageBox::StandardButton Dialogs::message(QWidget* owner, const QString& text, const QString& caption,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, owner);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Dialogs::openFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner, caption, folder, filter);
}

QStringList Dialogs::openFileNames(QWidget* owner, const QString& caption, const QString& folder,
                                   const QString& filter)
{
    return QFileDialog::getOpenFileNames(owner, caption, folder, filter);
}

QString Dialogs::saveFileName(QWidget* owner, const QString& caption, const QString& proposedPath,
                              const QString& filter, QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(owner, caption, proposedPath, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString Dialogs::existingFolder(QWidget* owner, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(owner, caption, folder);
}

std::optional<QString> Dialogs::inputText(QWidget* owner, const QString& caption, const QString& label,
                                          const QString& text)
{
    bool ok = false;
    const QString value = QInputDialog::getText(owner, caption, label, QLineEdit::Normal, text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int Dialogs::execForm(QDialog* form)
{
    return form->exec();
}

bool ConfirmReplacingFile(QWidget* owner, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return true;
    const QString question = QCoreApplication::translate("Dialogs", "%1 已存在。\n要替换它吗？")
                                 .arg(QDir::toNativeSeparators(path));
    return Dialogs::current().message(owner, question, QCoreApplication::translate("Dialogs", "确认替换"),
                                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}
