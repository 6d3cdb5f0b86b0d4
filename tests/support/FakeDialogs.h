#pragma once
#include "gui/Dialogs.h"

#include <QList>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>
#include <optional>

// Records every dialog the code under test asks for and answers from queues.
// Installs itself for its lifetime. With nothing queued: a message box answers
// its first button, file dialogs and input boxes are cancelled, and forms are
// rejected.
class FakeDialogs : public Dialogs {
public:
    struct Call {
        QString kind;  // "message", "open", "openMany", "save", "folder", "input", "form"
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QPointer<QWidget> owner;
        QString extra;  // the filter of a file dialog, the proposed text of an input box
    };

    FakeDialogs();
    ~FakeDialogs() override;

    QList<Call> calls;
    QQueue<QMessageBox::StandardButton> buttonAnswers;
    QQueue<QString> fileAnswers;  // several files: their paths joined by line breaks
    QQueue<QString> filterAnswers;  // the filter the operator picked in a save dialog
    QStringList offeredFilters;  // the filters the last save dialog offered
    QQueue<std::optional<QString>> inputAnswers;
    // Called with each form shown; returns the form's result (Rejected when unset).
    std::function<int(QDialog*)> formHandler;

    QStringList messageTexts() const;
    const Call* lastMessage() const;
    void clear() { calls.clear(); }

    QMessageBox::StandardButton message(QWidget* owner, const QString& text, const QString& caption,
        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter) override;
    QStringList openFileNames(
        QWidget* owner, const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(QWidget* owner, const QString& caption, const QString& proposedPath, const QString& filter,
        QString* selectedFilter) override;
    QString existingFolder(QWidget* owner, const QString& caption, const QString& folder) override;
    std::optional<QString> inputText(
        QWidget* owner, const QString& caption, const QString& label, const QString& text) override;
    int execForm(QDialog* form) override;
};
