#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog that asks for a new reimburser's name. Accepted only with
// a name that passes CheckReimburserName.
class AddReimburserDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddReimburserDialog(QWidget* owner);

    // The name typed when 确定 was last pressed; empty after 取消.
    QString name() const { return name_; }

private slots:
    void confirm();
    void cancel();

private:
    QLabel* nameLabel_;
    QLineEdit* nameEdit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QString name_;
};
