#pragma once
#include <QMetaType>
#include <QString>

// A message of the workbook import for the operator.
struct ImportMessage {
    enum Icon { Information, Warning };
    QString text;
    QString caption;
    Icon icon = Information;
};
Q_DECLARE_METATYPE(ImportMessage)

// What a workbook import reports while it runs; the import window shows it.
class ImportFeedback {
public:
    virtual ~ImportFeedback() = default;
    // processed of total rows are handled.
    virtual void showProcessed(int processed, int total) = 0;
    virtual void showMessage(const ImportMessage& message) = 0;
};
