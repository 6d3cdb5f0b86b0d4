#include "records/TListForm.h"

#include "store/DatabaseConnection.h"

TListForm::TListForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("发票报销记录"));
}

TListForm::~TListForm() = default;

void TListForm::searchButtonClick() {}
void TListForm::resetButtonClick() {}
void TListForm::exportButtonClick() {}
void TListForm::importButtonClick() {}
void TListForm::DBGridEh1CellClick(int) {}
void TListForm::deleteCurrentRow() {}
bool TListForm::eventFilter(QObject* watched, QEvent* event) { return QDialog::eventFilter(watched, event); }
void TListForm::buildControls() {}
void TListForm::connectFilters() {}
void TListForm::showTotal(qint64) {}
