/*
 * Lets the operator search, correct, delete, export and import reimbursement records. The check
 * boxes decide which fields go into a ReimbursementFilter, and runSearch sends that filter two
 * ways: to the model for the rows and to the store for the total. The two answers arrive
 * independently, and total_ stays empty until the count is in. Corrections and deletions go to the
 * store first and touch the grid only once it reports success. They find the row again by code and
 * number, because row positions may have changed by then.
 */
#include "records/RecordsWindow.h"

#include "base/Codec.h"
#include "export/ExportFormat.h"
#include "gui/DatePicker.h"
#include "gui/Dialogs.h"
#include "gui/Fonts.h"
#include "gui/GuardedApplication.h"
#include "gui/ShortDateFormat.h"
#include "invoice/InvoiceKey.h"
#include "records/ExportGridToFile.h"
#include "records/ImportDialog.h"
#include "records/InvoiceDateEdit.h"
#include "records/RecordsModel.h"
#include "records/RecordsStore.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString NoName = QStringLiteral("点击修改");
// Compared with Codec::byteLength, so it limits encoded bytes and not characters.
constexpr int MaxReimburserBytes = 8;

void hint(QWidget* owner, const QString& text)
{
    Dialogs::current().message(owner, text, RecordsWindow::tr("提示"), QMessageBox::NoIcon, QMessageBox::Ok);
}

}  // namespace

// A StoreError from open() leaves the constructor, so no window comes to exist without its store.
// The filters are built before the grid, whose layout takes them in, and the first search runs
// last, when the model, labels and signals it uses are ready.
RecordsWindow::RecordsWindow(const ProgramContext& context, QWidget* parent)
    : QDialog(parent), context_(context), store_(new RecordsStore(context, this))
{
    // The window shows only once its store is open: waited for here.
    store_->open();
    setObjectName(QStringLiteral("RecordsWindow"));
    setWindowTitle(tr("发票报销记录"));
    QFont windowFont = font();
    windowFont.setFamilies(WindowFontFamilies());
    setFont(windowFont);
    buildFilters();
    buildGrid();
    connectFilters();

    // Read once, so all four pickers and the upper limit agree even if midnight passes while the
    // window is being built.
    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {reimbursedFromEdit, reimbursedToEdit, invoicedFromEdit, invoicedToEdit})
        picker->setDate(today);
    // No invoice is dated after today.
    for (QDateEdit* picker : {invoicedFromEdit, invoicedToEdit})
        picker->setMaximumDate(today);

    // Connected before the opening query, so its loading state and a failure of its first batch
    // are shown too.
    connect(model_, &RecordsModel::readFailed, this, &RecordsWindow::showReadFailure);
    connect(model_, &RecordsModel::loadingChanged, loadingLabel, &QLabel::setVisible);

    // The opening query: today's reimbursements, newest first.
    ReimbursementFilter opening;
    // Both ends are the same day, which limits the query to today. The filter is filled directly
    // because the check boxes are still unticked, and search() would therefore set no dates.
    opening.reimbursedFrom = opening.reimbursedTo = reimbursedFromEdit->date();
    runSearch(opening);
}

RecordsWindow::~RecordsWindow() = default;

// True while a batch is on its way, a count is unfinished or a store call has yet to answer.
// total_ is tested for presence, not value: a total of 0 is a finished count.
bool RecordsWindow::isBusy() const
{
    return model_->isLoading() || !total_ || store_->isBusy();
}

void RecordsWindow::buildFilters()
{
    filtersGroup = new QGroupBox(tr("查询条件"), this);
    auto makeCheck = [this](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, filtersGroup);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    // A maxLength of 0 leaves Qt's own default limit in place. The field starts disabled, matching
    // its unticked check box.
    auto makeEdit = [this](const char* name, int maxLength) {
        auto* edit = new QLineEdit(filtersGroup);
        edit->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        edit->setEnabled(false);
        return edit;
    };
    // Takes a picker already made, so both kinds of date field share one setup.
    auto makeDate = [this](const char* name, QDateEdit* picker) {
        picker->setObjectName(QString::fromLatin1(name));
        picker->setCalendarPopup(true);
        picker->setEnabled(false);
        return picker;
    };
    auto makeReimbursedDate = [this, makeDate](const char* name) {
        auto* picker = new DatePicker(filtersGroup);
        picker->setDisplayFormat(ShortDateFormat());
        return makeDate(name, picker);
    };
    auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, filtersGroup);
        button->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a filter
        // field would then press one of them.
        button->setAutoDefault(false);
        return button;
    };

    codeFilterCheck = makeCheck("codeFilterCheck", tr("发票代码"));
    numberFilterCheck = makeCheck("numberFilterCheck", tr("发票号码"));
    reimburserFilterCheck = makeCheck("reimburserFilterCheck", tr("报   销  人"));
    reimbursedFilterCheck = makeCheck("reimbursedFilterCheck", tr("报销时间"));
    invoicedFilterCheck = makeCheck("invoicedFilterCheck", tr("开票日期"));
    invoiceCodeEdit = makeEdit("invoiceCodeEdit", KeyDigits::CodeMax);
    invoiceNumberEdit = makeEdit("invoiceNumberEdit", KeyDigits::FullyDigitalNumber);
    reimburserEdit = makeEdit("reimburserEdit", 0);
    reimbursedFromEdit = makeReimbursedDate("reimbursedFromEdit");
    reimbursedToEdit = makeReimbursedDate("reimbursedToEdit");
    invoicedFromEdit = makeDate("invoicedFromEdit", new InvoiceDateEdit(filtersGroup));
    invoicedToEdit = makeDate("invoicedToEdit", new InvoiceDateEdit(filtersGroup));
    searchButton = makeButton("searchButton", tr("查  询"));
    resetButton = makeButton("resetButton", tr("重  置"));
    exportButton = makeButton("exportButton", tr("导  出"));
    importButton = makeButton("importButton", tr("导  入"));

    auto* filters = new QGridLayout(filtersGroup);
    filters->addWidget(codeFilterCheck, 0, 0);
    filters->addWidget(invoiceCodeEdit, 0, 1);
    filters->addWidget(numberFilterCheck, 0, 3);
    filters->addWidget(invoiceNumberEdit, 0, 4);
    filters->addWidget(reimburserFilterCheck, 0, 6);
    filters->addWidget(reimburserEdit, 0, 7);
    filters->addWidget(reimbursedFilterCheck, 1, 0);
    filters->addWidget(reimbursedFromEdit, 1, 1);
    filters->addWidget(new QLabel(tr("至"), filtersGroup), 1, 2);
    // Spans columns 3 and 4, which the number check box and its field occupy in the row above.
    filters->addWidget(reimbursedToEdit, 1, 3, 1, 2);
    filters->addWidget(invoicedFilterCheck, 1, 6);
    filters->addWidget(invoicedFromEdit, 1, 7);
    filters->addWidget(new QLabel(tr("至"), filtersGroup), 1, 8);
    filters->addWidget(invoicedToEdit, 1, 9);
    filters->addWidget(searchButton, 0, 10);
    filters->addWidget(resetButton, 0, 11);
    filters->addWidget(exportButton, 1, 10);
    filters->addWidget(importButton, 1, 11);
    // Column 5 holds no widget and serves as a gap between the groups of filters.
    filters->setColumnMinimumWidth(5, 12);

    connect(searchButton, &QPushButton::clicked, this, &RecordsWindow::search);
    connect(resetButton, &QPushButton::clicked, this, &RecordsWindow::resetFilters);
    connect(exportButton, &QPushButton::clicked, this, &RecordsWindow::exportRecords);
    connect(importButton, &QPushButton::clicked, this, &RecordsWindow::importWorkbook);
}

void RecordsWindow::buildGrid()
{
    model_ = new RecordsModel(this);
    recordsGrid = new QTableView(this);
    recordsGrid->setObjectName(QStringLiteral("recordsGrid"));
    recordsGrid->setModel(model_);
    recordsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    recordsGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    recordsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordsGrid->setShowGrid(true);
    QHeaderView* header = recordsGrid->horizontalHeader();
    // Moving a section changes only its visual place. Model indexes keep their logical column, so
    // comparisons with SearchReimburser and its like still hold after the operator rearranges the
    // grid.
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    // 报销时间 and a 数电票's 20-digit 发票号码 are given the room their text needs.
    const auto fitting = [this](int least, const QString& longest) {
        return std::max(least, recordsGrid->fontMetrics().horizontalAdvance(longest) + 12);
    };
    const int numberWidth = fitting(80, QString(KeyDigits::FullyDigitalNumber, u'0'));
    const int timeWidth = fitting(101, QStringLiteral("0000-00-00 00:00:00"));
    // Listed in the order of the search columns, since the loop uses each position as the column
    // number. A new column needs its width inserted at the same place; a missing entry at the end
    // would be zero.
    const int widths[SearchColumnCount] = {88, numberWidth, 90, 71, timeWidth, header->defaultSectionSize(), 80};
    for (int column = 0; column < SearchColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    QHeaderView* indicator = recordsGrid->verticalHeader();
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setMinimumWidth(12);
    // The filter sees key presses before the table does, which lets Ctrl+Delete be taken while the
    // grid has the focus.
    recordsGrid->installEventFilter(this);
    connect(recordsGrid, &QTableView::clicked, this, &RecordsWindow::correctReimburser);

    totalLabel = new QLabel(this);
    totalLabel->setObjectName(QStringLiteral("totalLabel"));
    // Gives the label a text and total_ a value until the opening query starts counting.
    showTotal(0);
    loadingLabel = new QLabel(tr("查询中…"), this);
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLabel->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(totalLabel);
    bottom->addStretch(1);
    bottom->addWidget(loadingLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filtersGroup);
    layout->addWidget(recordsGrid, 1);
    layout->addLayout(bottom);
    setFixedSize(860, 560);
}

void RecordsWindow::connectFilters()
{
    const auto enableWith = [this](QCheckBox* box, std::initializer_list<QWidget*> controls) {
        // Copied into a QList because the initializer list's array lives only for this call, while
        // the connected lambda runs later, at each toggle.
        const QList<QWidget*> list(controls);
        connect(box, &QCheckBox::toggled, this, [list](bool on) {
            // Unticking only disables the fields. Their contents stay and are there again when the
            // box is ticked.
            for (QWidget* control : list)
                control->setEnabled(on);
        });
    };
    enableWith(codeFilterCheck, {invoiceCodeEdit});
    enableWith(numberFilterCheck, {invoiceNumberEdit});
    enableWith(reimburserFilterCheck, {reimburserEdit});
    enableWith(reimbursedFilterCheck, {reimbursedFromEdit, reimbursedToEdit});
    enableWith(invoicedFilterCheck, {invoicedFromEdit, invoicedToEdit});
}

void RecordsWindow::showTotal(qint64 count)
{
    total_ = count;
    totalLabel->setText(tr("总共 ") + QString::number(count) + tr(" 条"));
}

void RecordsWindow::showCounting()
{
    // An empty total_ marks the count as unknown, which isBusy() and the export can tell apart
    // from 0.
    total_.reset();
    totalLabel->setText(tr("共计算中…"));
}

void RecordsWindow::search()
{
    // The filter is built locally and used only at the end, so a hint about an empty field returns
    // with the shown rows and total untouched. Fields whose box is unticked are left unset.
    ReimbursementFilter filter;
    if (codeFilterCheck->isChecked()) {
        if (invoiceCodeEdit->text().isEmpty())
            return hint(this, tr("请输入发票代码！"));
        filter.invoiceCode = invoiceCodeEdit->text();
    }
    if (numberFilterCheck->isChecked()) {
        if (invoiceNumberEdit->text().isEmpty())
            return hint(this, tr("请输入发票号码！"));
        filter.invoiceNumber = invoiceNumberEdit->text();
    }
    if (reimburserFilterCheck->isChecked()) {
        if (reimburserEdit->text().isEmpty())
            return hint(this, tr("请输入报销人！"));
        filter.reimburser = reimburserEdit->text();
    }
    if (reimbursedFilterCheck->isChecked()) {
        filter.reimbursedFrom = reimbursedFromEdit->date();
        filter.reimbursedTo = reimbursedToEdit->date();
    }
    if (invoicedFilterCheck->isChecked()) {
        filter.invoicedFrom = invoicedFromEdit->date();
        filter.invoicedTo = invoicedToEdit->date();
    }
    runSearch(filter);
}

void RecordsWindow::runSearch(const ReimbursementFilter& filter)
{
    // Both requests get the same filter. Each replaces its predecessor, in the model by new pages
    // and in the store by a new ticket, so answers to an earlier search cannot mix with this one.
    model_->search(*store_, filter);
    showCounting();
    store_->count(filter, [this](const RecordsCount& counted) {
        if (counted.problem)
            showReadFailure(*counted.problem);
        else
            showTotal(counted.rows);
    });
}

// The rows and the count of the search both go: whichever of them fails
// first is the search's one message.
void RecordsWindow::showReadFailure(const QString& message)
{
    // Everything is settled before the message opens: the raised ticket and the dropped pages make
    // any answer that arrives while it is shown count for nothing.
    store_->cancelCount();
    model_->clear();
    showTotal(0);
    Dialogs::current().message(this, message, tr("出现异常"), QMessageBox::Information);
}

// Unticking the boxes also disables their fields through the toggled signal. The dates keep their
// values, and the rows shown stay until the next search.
void RecordsWindow::resetFilters()
{
    for (QCheckBox* box :
        {codeFilterCheck, numberFilterCheck, reimburserFilterCheck, reimbursedFilterCheck, invoicedFilterCheck})
        box->setChecked(false);
    invoiceCodeEdit->clear();
    invoiceNumberEdit->clear();
    reimburserEdit->clear();
}

void RecordsWindow::exportRecords()
{
    // total_ is handed over as it is, and is empty when the export starts during a count.
    ExportGridToFile(context_, recordsGrid, ExportProposedName(QDateTime::currentDateTime()), total_);
}

void RecordsWindow::importWorkbook()
{
    ImportDialog dialog(context_, this);
    Dialogs::current().execForm(&dialog);
    // Runs however the dialog ended, and with the filters as they now stand in the window, which
    // may differ from those of the rows on show.
    search();
}

void RecordsWindow::correctReimburser(const QModelIndex& index)
{
    // Connected to clicks on the whole grid, so other columns are turned away here.
    const int row = index.row();
    if (row < 0 || row >= model_->rowCount() || index.column() != SearchReimburser)
        return;
    // The key is read before the dialog opens; afterwards the row number may point to another
    // record.
    const QString code = model_->value(row, SearchInvoiceCode).toString();
    const QString number = model_->value(row, SearchInvoiceNumber).toString();
    QString proposed = model_->value(row, SearchReimburser).toString();
    // The placeholder text is not offered as a name to edit; the operator starts from an empty
    // field.
    if (proposed == NoName)
        proposed.clear();

    const std::optional<QString> name =
        Dialogs::current().inputText(this, tr("修改报销人->发票号码:") + number, tr("报销人:"), proposed);
    // No value means the input was cancelled. An empty name is treated alike, so a reimburser
    // cannot be blanked here.
    if (!name || name->isEmpty())
        return;
    if (Codec::byteLength(*name) > MaxReimburserBytes)
        return hint(this, tr("最长输入8个字符！"));
    // The key and the name are captured by value for the later answer. The cell changes only when
    // the store has reported no problem.
    store_->updateReimburser(code, number, *name, [this, code, number, name](const std::optional<QString>& problem) {
        if (problem)
            return ShowErrorBox(*problem);
        // Found again by its key: a search may have replaced the rows meanwhile.
        if (const int shown = model_->rowOf(code, number); shown >= 0)
            model_->setReimburser(shown, *name);
        // Shown even when the row is no longer in the grid, since the correction was stored all
        // the same.
        Dialogs::current().message(this, tr("保存成功"), tr("提示"), QMessageBox::Information);
    });
}

void RecordsWindow::deleteCurrentRow()
{
    // Takes the current row and not the selection, so one record is deleted even when several rows
    // are selected. Without a current cell the row is -1.
    const int row = recordsGrid->currentIndex().row();
    if (row < 0 || row >= model_->rowCount())
        return;
    // Read before the question is asked, so the record deleted is the one that was current at the
    // key press.
    const QString code = model_->value(row, SearchInvoiceCode).toString();
    const QString number = model_->value(row, SearchInvoiceNumber).toString();
    if (Dialogs::current().message(this, tr("删除记录？"), tr("确认"), QMessageBox::Question,
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    store_->deleteReimbursement(code, number, [this, code, number](const std::optional<QString>& problem) {
        if (problem)
            return ShowErrorBox(*problem);
        // rowOf gives -1 when a newer search no longer shows the record, or has not loaded it yet;
        // there is then nothing to remove.
        if (const int shown = model_->rowOf(code, number); shown >= 0)
            model_->removeRowAt(shown);
    });
}

// Escape empties the text filter being typed in and does nothing elsewhere: the
// window closes only by its close button, never by a key meant for a field.
void RecordsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // The parent test picks out the three text filters. The line edit inside a date picker belongs
    // to the picker, so Escape leaves dates alone.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit && edit->parent() == filtersGroup)
        edit->clear();
    // Accepted even when nothing was cleared, so the key goes no further and QDialog never gets to
    // close on it.
    event->accept();
}

bool RecordsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == recordsGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl: plain Delete or Ctrl+Shift+Delete goes on to the
        // table as usual.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteCurrentRow();
            // Returning true ends the event here, so the table does not handle the same key press
            // as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
