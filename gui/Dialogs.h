#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

// Every message box, file dialog, input box and modal form of our own goes
// through the current Dialogs. The program uses the real windows; tests
// install a fake that records each call and returns scripted answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    static Dialogs& current();
    // Installs a replacement (not owned); nullptr restores the real windows.
    static void install(Dialogs* dialogs);

    virtual QMessageBox::StandardButton message(QWidget* owner, const QString& text, const QString& caption,
        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // An empty text when the operator cancels.
    virtual QString openFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter);
    // Several files; empty when the operator cancels.
    virtual QStringList openFileNames(
        QWidget* owner, const QString& caption, const QString& folder, const QString& filter);
    virtual QString saveFileName(QWidget* owner, const QString& caption, const QString& proposedPath,
        const QString& filter, QString* selectedFilter);
    virtual QString existingFolder(QWidget* owner, const QString& caption, const QString& folder);
    // No value when the operator cancels.
    virtual std::optional<QString> inputText(
        QWidget* owner, const QString& caption, const QString& label, const QString& text);
    // Shows one of our own forms modally; its result code.
    virtual int execForm(QDialog* form);
};

// True when nothing is at the path, or the operator agrees to replace the file there.
bool ConfirmReplacingFile(QWidget* owner, const QString& path);
