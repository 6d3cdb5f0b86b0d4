/*
 * Lists the stored reimbursements in a grid and lets the operator filter, correct, delete, export
 * and import them. Searches run through connection_, which stays open as long as the window and
 * feeds model_; a second query with the same filter supplies the total. Corrections and deletions
 * go to the database first and change the model only once that has succeeded, so a refused change
 * leaves the grid as it was. The filter fields follow their check boxes, and a search reads only
 * the fields whose box is checked.
 */
#include "records/TListForm.h"

#include "base/Codec.h"
#include "gui/Dialogs.h"
#include "gui/Fonts.h"
#include "gui/GuardedApplication.h"
#include "gui/ShortDateFormat.h"
#include "records/ExportFormat.h"
#include "records/ExportGridToFile.h"
#include "records/RecordsModel.h"
#include "records/TImportForm.h"
#include "store/DatabaseConnection.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <algorithm>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString Hint = QStringLiteral("提示");
const QString NoName = QStringLiteral("点击修改");
constexpr int MaxReimburserBytes = 8;

void hint(QWidget* owner, const QString& text)
{
    Dialogs::current().message(owner, text, Hint, QMessageBox::NoIcon, QMessageBox::Ok);
}

}  // namespace

// The connection is opened before any control exists, and the opening query below is not caught
// here, so an exception from either leaves the constructor and the caller gets no window.
TListForm::TListForm(const ProgramContext& context, QWidget* parent)
    : QDialog(parent), context_(context), connection_(std::make_unique<DatabaseConnection>(context))
{
    setObjectName(QStringLiteral("ListForm"));
    setWindowTitle(QStringLiteral("发票报销记录"));
    QFont windowFont = font();
    windowFont.setFamilies(WindowFontFamilies());
    setFont(windowFont);
    buildControls();
    connectFilters();

    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {Date_bxsj_start, Date_bxsj_end, Date_kprq_start, Date_kprq_end})
        picker->setDate(today);

    // The opening query: today's reimbursements, newest first.
    ReimbursementFilter opening;
    // Both ends are today, which limits the result to one day. This filter is built directly, so
    // the first rows are limited by date although the 报销时间 box is still unchecked.
    opening.reimbursedFrom = opening.reimbursedTo = Date_bxsj_start->date();
    model_->search(*connection_, opening);
    const SqlStatement count = ReimbursementSearchCount(opening);
    QSqlQuery total = connection_->run(count.text, count.values);
    showTotal(total.next() ? total.value(0).toLongLong() : 0);
}

// The model is a child object, which Qt deletes only in the base destructor, after connection_ has
// already gone as a member. Without the explicit clear() its cursor would outlive the connection.
TListForm::~TListForm()
{
    // The rows' cursor belongs to the connection: end it first.
    if (model_)
        model_->clear();
}

void TListForm::buildControls()
{
    groupBox = new QGroupBox(QStringLiteral("查询条件"), this);
    auto makeCheck = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, groupBox);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    // A maxLength of 0 means no limit of its own. The field starts disabled to match its unchecked
    // box, since toggled fires only on a change.
    auto makeEdit = [this](const char* name, int maxLength) {
        auto* edit = new QLineEdit(groupBox);
        edit->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        edit->setEnabled(false);
        return edit;
    };
    auto makeDate = [this](const char* name, const QString& format) {
        auto* picker = new QDateEdit(groupBox);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setCalendarPopup(true);
        // An empty format leaves the picker with Qt's default display.
        if (!format.isEmpty())
            picker->setDisplayFormat(format);
        picker->setEnabled(false);
        return picker;
    };
    auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, groupBox);
        button->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default; without this, Enter in a filter field would
        // click one of them.
        button->setAutoDefault(false);
        return button;
    };

    CheckBox_fpdm = makeCheck("CheckBox_fpdm", QStringLiteral("发票代码"));
    CheckBox_fphm = makeCheck("CheckBox_fphm", QStringLiteral("发票号码"));
    CheckBox_bxr = makeCheck("CheckBox_bxr", QStringLiteral("报   销  人"));
    CheckBox_bxsj = makeCheck("CheckBox_bxsj", QStringLiteral("报销时间"));
    CheckBox_kprq = makeCheck("CheckBox_kprq", QStringLiteral("开票日期"));
    Edit_fpdm = makeEdit("Edit_fpdm", 12);
    Edit_fphm = makeEdit("Edit_fphm", 8);
    Edit_bxr = makeEdit("Edit_bxr", 0);
    Date_bxsj_start = makeDate("Date_bxsj_start", ShortDateFormat());
    Date_bxsj_end = makeDate("Date_bxsj_end", ShortDateFormat());
    Date_kprq_start = makeDate("Date_kprq_start", QStringLiteral("yyyyMMdd"));
    Date_kprq_end = makeDate("Date_kprq_end", QStringLiteral("yyyyMMdd"));
    searchButton = makeButton("searchButton", QStringLiteral("查  询"));
    resetButton = makeButton("resetButton", QStringLiteral("重  置"));
    exportButton = makeButton("exportButton", QStringLiteral("导  出"));
    importButton = makeButton("importButton", QStringLiteral("导  入"));

    auto* filters = new QGridLayout(groupBox);
    filters->addWidget(CheckBox_fpdm, 0, 0);
    filters->addWidget(Edit_fpdm, 0, 1);
    filters->addWidget(CheckBox_fphm, 0, 3);
    filters->addWidget(Edit_fphm, 0, 4);
    filters->addWidget(CheckBox_bxr, 0, 6);
    filters->addWidget(Edit_bxr, 0, 7);
    filters->addWidget(CheckBox_bxsj, 1, 0);
    filters->addWidget(Date_bxsj_start, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("至"), groupBox), 1, 2);
    // Spans columns 3 and 4, so the end date lies under both the 发票号码 box and its field.
    filters->addWidget(Date_bxsj_end, 1, 3, 1, 2);
    filters->addWidget(CheckBox_kprq, 1, 6);
    filters->addWidget(Date_kprq_start, 1, 7);
    filters->addWidget(new QLabel(QStringLiteral("至"), groupBox), 1, 8);
    filters->addWidget(Date_kprq_end, 1, 9);
    filters->addWidget(searchButton, 0, 10);
    filters->addWidget(resetButton, 0, 11);
    filters->addWidget(exportButton, 1, 10);
    filters->addWidget(importButton, 1, 11);
    // Column 5 holds no widget; it is a gap of at least 12 pixels between the filter groups.
    filters->setColumnMinimumWidth(5, 12);

    model_ = new RecordsModel(this);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(model_);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setShowGrid(true);
    QHeaderView* header = DBGridEh1->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // 报销时间 is given the room its text needs where the font is wider than 101 pixels allow.
    const int timeWidth = std::max(101, DBGridEh1->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12);
    // One width per search column, in column order; a new column needs an entry here, or it gets
    // width 0. For 报销时间, a text 120 pixels wide gives 132, while one of 80 gives 92 and the
    // minimum of 101 applies.
    const int widths[SearchColumnCount] = {88, 80, 90, 71, timeWidth, header->defaultSectionSize(), 80};
    for (int column = 0; column < SearchColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    QHeaderView* indicator = DBGridEh1->verticalHeader();
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setMinimumWidth(12);
    // Key presses go to the focused grid, not to the dialog, so Ctrl+Delete is caught by
    // eventFilter on the grid itself.
    DBGridEh1->installEventFilter(this);
    // Only the column is passed on; the handler takes the row from the grid's current index, which
    // the mouse press has already moved to the clicked cell.
    connect(DBGridEh1, &QTableView::clicked, this,
            [this](const QModelIndex& index) { DBGridEh1CellClick(index.column()); });

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Needs Label1, so it comes after its creation; the constructor replaces the 0 once its count
    // query has returned.
    showTotal(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(Label1);
    setFixedSize(860, 560);

    connect(searchButton, &QPushButton::clicked, this, &TListForm::searchButtonClick);
    connect(resetButton, &QPushButton::clicked, this, &TListForm::resetButtonClick);
    connect(exportButton, &QPushButton::clicked, this, &TListForm::exportButtonClick);
    connect(importButton, &QPushButton::clicked, this, &TListForm::importButtonClick);
}

void TListForm::connectFilters()
{
    const auto enableWith = [this](QCheckBox* box, std::initializer_list<QWidget*> controls) {
        // The array behind an initializer_list ends with the call, while the connected lambda
        // lives as long as the connection. So the pointers are copied into a QList, which the
        // lambda holds by value.
        const QList<QWidget*> list(controls);
        connect(box, &QCheckBox::toggled, this, [list](bool on) {
            for (QWidget* control : list)
                control->setEnabled(on);
        });
    };
    enableWith(CheckBox_fpdm, {Edit_fpdm});
    enableWith(CheckBox_fphm, {Edit_fphm});
    enableWith(CheckBox_bxr, {Edit_bxr});
    enableWith(CheckBox_bxsj, {Date_bxsj_start, Date_bxsj_end});
    enableWith(CheckBox_kprq, {Date_kprq_start, Date_kprq_end});
}

void TListForm::showTotal(qint64 count)
{
    Label1->setText(QStringLiteral("总共 ") + QString::number(count) + QStringLiteral(" 条"));
}

// Builds the filter from the checked boxes only; members of unchecked ones stay at their defaults.
// A checked text field left empty ends the search with a hint before anything is queried, and the
// rows shown so far remain.
void TListForm::searchButtonClick()
{
    ReimbursementFilter filter;
    if (CheckBox_fpdm->isChecked()) {
        if (Edit_fpdm->text().isEmpty())
            return hint(this, QStringLiteral("请输入发票代码！"));
        filter.invoiceCode = Edit_fpdm->text();
    }
    if (CheckBox_fphm->isChecked()) {
        if (Edit_fphm->text().isEmpty())
            return hint(this, QStringLiteral("请输入发票号码！"));
        filter.invoiceNumber = Edit_fphm->text();
    }
    if (CheckBox_bxr->isChecked()) {
        if (Edit_bxr->text().isEmpty())
            return hint(this, QStringLiteral("请输入报销人！"));
        filter.reimburser = Edit_bxr->text();
    }
    if (CheckBox_bxsj->isChecked()) {
        filter.reimbursedFrom = Date_bxsj_start->date();
        filter.reimbursedTo = Date_bxsj_end->date();
    }
    if (CheckBox_kprq->isChecked()) {
        filter.invoicedFrom = Date_kprq_start->date();
        filter.invoicedTo = Date_kprq_end->date();
    }
    try {
        // Rows and total come from two statements built from the same filter, so the label counts
        // what the grid's search matches, however many rows the model has fetched.
        model_->search(*connection_, filter);
        const SqlStatement count = ReimbursementSearchCount(filter);
        QSqlQuery total = connection_->run(count.text, count.values);
        showTotal(total.next() ? total.value(0).toLongLong() : 0);
    } catch (const StoreError& error) {
        // The failure may come from the count, after the search has already filled the model.
        // Clearing both keeps rows from standing beside a total that does not belong to them.
        model_->clear();
        showTotal(0);
        ShowErrorBox(error.message());
    }
}

void TListForm::resetButtonClick()
{
    // Unchecking fires toggled, which disables the matching fields. The dates keep their values,
    // and the grid keeps its rows until the next search.
    for (QCheckBox* box : {CheckBox_fpdm, CheckBox_fphm, CheckBox_bxr, CheckBox_bxsj, CheckBox_kprq})
        box->setChecked(false);
    Edit_fpdm->clear();
    Edit_fphm->clear();
    Edit_bxr->clear();
}

void TListForm::exportButtonClick()
{
    ExportGridToFile(context_, DBGridEh1, ExportProposedName(QDateTime::currentDateTime()));
}

void TListForm::importButtonClick()
{
    // A callable set in OpenImportWindow takes the place of the built-in import window.
    if (OpenImportWindow)
        OpenImportWindow(this);
    else
        ShowImportWindow(this, context_);
    // Searches again with the current filters whatever the outcome of the import, so imported rows
    // appear only if they match. An empty field under a checked box brings its hint here too.
    searchButtonClick();
}

void TListForm::DBGridEh1CellClick(int column)
{
    const int row = DBGridEh1->currentIndex().row();
    // The row is -1 when the grid has no current cell. The column is recognised by its header
    // text, so renaming that header in the model also requires a change here.
    if (row < 0 || row >= model_->rowCount() ||
        model_->headerData(column, Qt::Horizontal).toString() != QStringLiteral("报销人"))
        return;
    const QString code = model_->value(row, SearchInvoiceCode).toString();
    const QString number = model_->value(row, SearchInvoiceNumber).toString();
    QString proposed = model_->value(row, SearchReimburser).toString();
    // The placeholder is not a name, so the input starts empty instead of offering it for editing.
    if (proposed == NoName)
        proposed.clear();

    const std::optional<QString> name = Dialogs::current().inputText(
        this, QStringLiteral("修改报销人->发票号码:") + number, QStringLiteral("报销人:"), proposed);
    // Cancelling gives no value. An empty name is treated the same way, so a stored name can be
    // replaced here but not blanked.
    if (!name || name->isEmpty())
        return;
    // The limit is measured in bytes of the encoded text, so a name with multi-byte characters
    // reaches it with fewer than 8 characters.
    if (Codec::byteLength(*name) > MaxReimburserBytes)
        return hint(this, QStringLiteral("最长输入8个字符！"));
    try {
        // Invoice code and number together identify the record. Both were read before the input
        // box opened.
        UpdateReimburser(context_, code, number, *name);
    } catch (const StoreError& error) {
        return ShowErrorBox(error.message());
    }
    model_->setReimburser(row, *name);
    Dialogs::current().message(this, QStringLiteral("保存成功"), Hint, QMessageBox::Information);
}

void TListForm::deleteCurrentRow()
{
    // Works on the current row alone, even when the extended selection covers several.
    const int row = DBGridEh1->currentIndex().row();
    if (row < 0 || row >= model_->rowCount())
        return;
    if (Dialogs::current().message(this, QStringLiteral("Delete record?"), QStringLiteral("Confirm"),
                                   QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    try {
        DeleteReimbursement(context_, model_->value(row, SearchInvoiceCode).toString(),
                            model_->value(row, SearchInvoiceNumber).toString());
    } catch (const StoreError& error) {
        return ShowErrorBox(error.message());
    }
    // Reached only after the database has deleted the record; on an error the row stays visible
    // and can be tried again.
    model_->removeRowAt(row);
}

bool TListForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl: with Shift held as well, the key passes on to the
        // grid. Returning true keeps the grid from handling the handled combination too.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteCurrentRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
