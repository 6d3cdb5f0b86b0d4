#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog that asks for a new reimburser's name.
class TAddBxrForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddBxrForm(QWidget* owner);

    QString BxrName;
    bool Confirmed = false;

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;

    void Button1Click();
    void Button2Click();
};

// The reimburser name rule: the refusal message, or an empty text when the name passes.
QString CheckReimburserName(const QString& name);
