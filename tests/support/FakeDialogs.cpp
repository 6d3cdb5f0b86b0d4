/*
 * Stands in for the program's dialogs while the object lives: nothing is shown, each request is
 * appended to calls, and the answer comes from what the test queued beforehand. Answers leave
 * their queues in the order the dialogs are asked for, and the file and folder dialogs share one
 * queue. With no answer queued, choosers, inputs and forms behave as if cancelled, and a message
 * picks one of its buttons.
 */
#include "tests/support/FakeDialogs.h"

#include <QDialog>

FakeDialogs::FakeDialogs()
{
    Dialogs::install(this);
}

// Withdraws the pointer installed by the constructor before the object it leads to is gone.
FakeDialogs::~FakeDialogs()
{
    Dialogs::install(nullptr);
}

QStringList FakeDialogs::messageTexts() const
{
    QStringList texts;
    for (const Call& call : calls)
        if (call.kind == QLatin1String("message"))
            texts << call.text;
    return texts;
}

// The pointer leads into calls, so read it before another dialog is recorded; it is null when no
// message was asked for.
const FakeDialogs::Call* FakeDialogs::lastMessage() const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it)
        if (it->kind == QLatin1String("message"))
            return &*it;
    return nullptr;
}

// A queued answer is returned without checking that the button was offered.
QMessageBox::StandardButton FakeDialogs::message(QWidget* owner, const QString& text, const QString& caption,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton)
{
    calls.append({QStringLiteral("message"), text, caption, icon, buttons, owner, {}});
    if (!buttonAnswers.isEmpty())
        return buttonAnswers.dequeue();
    // Otherwise the offered button with the lowest flag value answers, whatever default the caller
    // named: of Yes and No, that is Yes.
    for (int bit = 1; bit != 0; bit <<= 1)
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::Ok;
}

QString FakeDialogs::openFileName(QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    calls.append({QStringLiteral("open"), folder, caption, QMessageBox::NoIcon, {}, owner, filter});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

// One queued answer stands for the whole selection, with its paths joined by line breaks:
// "a.pdf\nb.pdf" gives two files, and an empty answer gives none.
QStringList FakeDialogs::openFileNames(
    QWidget* owner, const QString& caption, const QString& folder, const QString& filter)
{
    calls.append({QStringLiteral("openMany"), folder, caption, QMessageBox::NoIcon, {}, owner, filter});
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue().split(u'\n', Qt::SkipEmptyParts);
}

QString FakeDialogs::saveFileName(
    QWidget* owner, const QString& caption, const QString& proposedPath, const QString& filter, QString* selectedFilter)
{
    // Recorded before the answer overwrites selectedFilter, so the call keeps the filter the
    // program proposed.
    calls.append({QStringLiteral("save"), proposedPath, caption, QMessageBox::NoIcon, {}, owner,
        selectedFilter ? *selectedFilter : QString()});
    offeredFilters = filter.split(QStringLiteral(";;"));
    // A filter answer is used up just when the caller asks for the chosen filter; otherwise it
    // stays queued for a later dialog.
    if (selectedFilter && !filterAnswers.isEmpty())
        *selectedFilter = filterAnswers.dequeue();
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString FakeDialogs::existingFolder(QWidget* owner, const QString& caption, const QString& folder)
{
    calls.append({QStringLiteral("folder"), folder, caption, QMessageBox::NoIcon, {}, owner, {}});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

// The queue holds optional texts, so a test can cancel one input and still answer the next; an
// empty text is an answer, not a cancellation.
std::optional<QString> FakeDialogs::inputText(
    QWidget* owner, const QString& caption, const QString& label, const QString& text)
{
    calls.append({QStringLiteral("input"), label, caption, QMessageBox::NoIcon, {}, owner, text});
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
}

// The form is recorded before the handler runs, so dialogs opened from within the handler follow
// it in calls. The handler may fill in the form, and its result stands for that of exec().
int FakeDialogs::execForm(QDialog* form)
{
    calls.append({QStringLiteral("form"), form->objectName(), form->windowTitle(), QMessageBox::NoIcon, {},
        form->parentWidget(), {}});
    return formHandler ? formHandler(form) : QDialog::Rejected;
}
