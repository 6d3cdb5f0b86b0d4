/*
 * Saves a copy of the import template and runs workbook imports without blocking the window.
 * startImport checks the path, creates a worker with its thread and posts the import to it; the
 * worker's signals then drive the count, the message boxes and importFinished, which takes the
 * thread down again. importing_ spans that whole run: while it is set, a second start and closing
 * are refused and the destructor waits.
 */
#include "records/ImportDialog.h"

#include "base/LastFolders.h"
#include "base/ProgramFiles.h"
#include "base/WorkerThread.h"
#include "gui/Dialogs.h"
#include "gui/Fonts.h"
#include "import/ImportWorker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString XlsFilter = QStringLiteral("*.xls (*.xls)");
const QString WorkbookFilter = QStringLiteral("*.xls;*.xlsx (*.xls *.xlsx)");

// The workbook formats the import reads (by content; the name only has to say Excel).
bool isWorkbookName(const QString& path)
{
    // Case does not matter: a name ending in ".XLSX" passes.
    return path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

QLabel* makeLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

ImportDialog::ImportDialog(const ProgramContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(tr("导入Excel数据"));
    // With CustomizeWindowHint the title bar gets only what is named here: the title and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont windowFont = font();
    windowFont.setFamilies(WindowFontFamilies());
    // Set before buildControls, which derives the link's underlined font from the one the label
    // has by then.
    setFont(windowFont);
    buildControls();
    connect(browseButton, &QPushButton::clicked, this, &ImportDialog::chooseWorkbook);
    connect(startImportButton, &QPushButton::clicked, this, &ImportDialog::startImport);
}

// importing_ is cleared in importFinished, which arrives as an event, so the loop has to process
// events rather than just wait. Leaving sooner would destroy the dialog while the worker still
// signals to it.
ImportDialog::~ImportDialog()
{
    // The worker may wait for a message to be shown; serve it until the import ends.
    while (importing_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ImportDialog::buildControls()
{
    promptLabel = makeLabel(tr("请选择需要导入的Excel表"), "promptLabel", this);
    templateLink = makeLabel(tr("下载模板"), "templateLink", this);
    QFont linkFont = templateLink->font();
    linkFont.setUnderline(true);
    templateLink->setFont(linkFont);
    QPalette linkPalette = templateLink->palette();
    linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    templateLink->setPalette(linkPalette);
    templateLink->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal; eventFilter watches for the mouse release instead.
    templateLink->installEventFilter(this);

    workbookPathEdit = new QLineEdit(this);
    workbookPathEdit->setObjectName(QStringLiteral("workbookPathEdit"));
    workbookPathEdit->setMinimumWidth(300);
    browseButton = makeButton(tr("浏览"), "browseButton", this);
    startImportButton = makeButton(tr("导入"), "startImportButton", this);
    // Enter in the path field then starts the import.
    startImportButton->setDefault(true);

    importingLabel = makeLabel(tr("正在导入，请耐心等待。。。"), "importingLabel", this);
    QPalette red = importingLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    importingLabel->setPalette(red);
    QSizePolicy keepPlace = importingLabel->sizePolicy();
    // The hidden label keeps its space, so the fixed-size window does not change its size when an
    // import starts or ends.
    keepPlace.setRetainSizeWhenHidden(true);
    importingLabel->setSizePolicy(keepPlace);
    importingLabel->hide();
    countPrefixLabel = makeLabel(tr("共"), "countPrefixLabel", this);
    importCountLabel = makeLabel(QStringLiteral("0"), "importCountLabel", this);
    countSuffixLabel = makeLabel(tr("条"), "countSuffixLabel", this);

    auto* top = new QHBoxLayout;
    top->addWidget(promptLabel);
    top->addStretch();
    top->addWidget(templateLink);
    auto* choose = new QHBoxLayout;
    choose->addWidget(workbookPathEdit, 1);
    choose->addWidget(browseButton);
    choose->addWidget(startImportButton);
    auto* progress = new QHBoxLayout;
    progress->addWidget(importingLabel);
    progress->addStretch();
    auto* count = new QHBoxLayout;
    count->setSpacing(4);
    count->addWidget(countPrefixLabel);
    count->addWidget(importCountLabel);
    count->addWidget(countSuffixLabel);
    progress->addLayout(count);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addLayout(choose);
    layout->addLayout(progress);
    // The window always takes the layout's size hint and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == templateLink && event->type() == QEvent::MouseButtonRelease) {
        saveTemplate();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ImportDialog::saveTemplate()
{
    const QString source = context_.importTemplatePath();
    // The name starts with fourteen digits, year first and down to the second, so saved copies
    // sort by time and seldom collide.
    const QString proposed =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_模板.xls");
    const IniFile remembered = context_.personalSettings();
    const QString chosen = Dialogs::current().saveFileName(this, QString(),
        LastFolders::proposedPath(remembered, LastFolders::ImportTemplate, proposed), XlsFilter, nullptr);
    if (chosen.isEmpty())
        return;
    LastFolders::rememberFile(remembered, LastFolders::ImportTemplate, chosen);
    // "报销" becomes "报销.xls", while "报销.XLS" stays as it is.
    const QString target =
        chosen.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".xls");
    // Asks about target, not chosen: the added extension can lead to an existing file that the
    // operator did not pick.
    if (!ConfirmReplacingFile(this, target))
        return;
    // A missing template skips the copy and ends in the same failure message as a copy that
    // returns anything but 0.
    const bool copied = QFileInfo(source).isFile() && SilentCopy(source, target) == 0;
    Dialogs::current().message(
        this, copied ? tr("模板下载完成！") : tr("模板下载失败！"), tr("提示"), QMessageBox::Information);
}

void ImportDialog::chooseWorkbook()
{
    const IniFile remembered = context_.personalSettings();
    const QString chosen = Dialogs::current().openFileName(
        this, QString(), LastFolders::folder(remembered, LastFolders::ImportWorkbook), WorkbookFilter);
    if (chosen.isEmpty())
        return;
    LastFolders::rememberFile(remembered, LastFolders::ImportWorkbook, chosen);
    // Shown with the platform's separators; startImport turns them back before the path goes to
    // the worker.
    workbookPathEdit->setText(QDir::toNativeSeparators(chosen));
}

void ImportDialog::startImport()
{
    if (importing_)
        return;
    // The field can also be typed into, so the path is checked here and not in chooseWorkbook.
    const QString path = workbookPathEdit->text().trimmed();
    if (path.isEmpty()) {
        Dialogs::current().message(this, tr("请选择Excel表！"), tr("提示"), QMessageBox::Information);
        return;
    }
    // Looks at the name and at the file's existence only: an existing "报销.csv" is refused, while a
    // file with a fitting name goes on to the import whatever it holds.
    if (!isWorkbookName(path) || !QFileInfo(path).isFile()) {
        Dialogs::current().message(this, tr("请选择有效的Excel表！"), tr("提示"), QMessageBox::Information);
        return;
    }
    auto* worker = new ImportWorker(context_);
    importThread_ = new WorkerThread(worker, QStringLiteral("importWorker"), this);
    // All signals are connected before the import is posted, so none is missed. messageReady must
    // come from the worker's thread: a blocking queued call to the emitter's own thread would
    // deadlock.
    connect(worker, &ImportWorker::processedChanged, this, &ImportDialog::showProcessed);
    // The worker waits while its message is shown, as the import goes on only after it.
    connect(worker, &ImportWorker::messageReady, this, &ImportDialog::showMessage, Qt::BlockingQueuedConnection);
    connect(worker, &ImportWorker::finished, this, &ImportDialog::importFinished);
    // Set before posting, so there is no moment at which the import runs and the dialog could
    // still be closed.
    setImporting(true);
    // The path is copied into the task; the field stays editable during the import, and later
    // edits do not reach it.
    importThread_->post([worker, workbook = QDir::fromNativeSeparators(path)] { worker->importWorkbook(workbook); });
}

// Changes the flag and the controls together, so they cannot disagree. The path field and the
// template link stay usable.
void ImportDialog::setImporting(bool importing)
{
    importing_ = importing;
    browseButton->setEnabled(!importing);
    startImportButton->setEnabled(!importing);
    importingLabel->setVisible(importing);
}

void ImportDialog::showProcessed(int processed)
{
    importCountLabel->setText(QString::number(processed));
}

// The worker stands still until this returns. An icon other than Warning is shown as Information.
void ImportDialog::showMessage(const ImportMessage& message)
{
    const QMessageBox::Icon icon =
        message.icon == ImportMessage::Warning ? QMessageBox::Warning : QMessageBox::Information;
    Dialogs::current().message(this, message.text, message.caption, icon);
}

void ImportDialog::importFinished(bool completed)
{
    // The member is set to null before the delete, so it never points to a destroyed thread.
    delete std::exchange(importThread_, nullptr);  // its worker has returned
    // Must come before close(), which ends up in reject() and would be ignored while importing_ is
    // set. After an import that did not complete, the dialog stays open for another try.
    setImporting(false);
    if (completed)
        close();
}

// Escape and the close button both arrive here; doing nothing keeps the dialog visible, and
// QDialog then ignores the close event.
void ImportDialog::reject()
{
    if (!importing_)
        QDialog::reject();
}
