#pragma once
#include <QMessageBox>
#include <QString>

// What a workbook import tells the operator while it runs. The import window
// carries each call out on the window thread and waits until it is done.
class ImportFeedback {
public:
    virtual ~ImportFeedback() = default;
    // processed of total rows are handled.
    virtual void showProcessed(int processed, int total) = 0;
    // A message box, owned by the import window unless withoutOwner is set.
    virtual void showMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                             bool withoutOwner = false) = 0;
};
