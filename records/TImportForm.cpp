/*
 * Drives the import dialog across two threads. Button2Click creates the worker, and the import
 * itself runs in ImportSelectedFile on that worker, which touches widgets only through
 * onWindowThread, blocking until the window thread has run the call. The window therefore has to
 * keep processing events for as long as the worker lives. Closing is refused during an import,
 * except when handleMessage does it for the worker.
 */
#include "records/TImportForm.h"

#include "gui/Dialogs.h"
#include "gui/Fonts.h"
#include "base/ProgramFiles.h"
#include "records/ImportThread.h"
#include "records/WorkbookImport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString Prompt = QStringLiteral("提示");
const QString XlsFilter = QStringLiteral("*.xls (*.xls)");
// Label_count changes at most this often while rows stream by; the last count always shows.
constexpr int CountIntervalMs = 40;

}  // namespace

TImportForm::TImportForm(const ProgramContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setWindowTitle(QStringLiteral("导入Excel数据"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont windowFont = font();
    windowFont.setFamilies(WindowFontFamilies());
    setFont(windowFont);
    buildControls();
    connect(Button1, &QPushButton::clicked, this, &TImportForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TImportForm::Button2Click);
}

// A plain wait() could deadlock: onWindowThread blocks the worker until this thread runs the
// queued call. So the wait goes in slices of 10 ms, with events processed between them.
TImportForm::~TImportForm()
{
    // The worker may still wait for the window thread; serve it until it ends.
    if (worker_)
        while (!worker_->wait(10))
            QCoreApplication::processEvents();
}

void TImportForm::buildControls()
{
    Label2 = new QLabel(QStringLiteral("请选择需要导入的Excel表"), this);
    Label1 = new QLabel(QStringLiteral("下载模板"), this);
    QFont linkFont = Label1->font();
    linkFont.setUnderline(true);
    Label1->setFont(linkFont);
    QPalette linkPalette = Label1->palette();
    linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    Label1->setPalette(linkPalette);
    Label1->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal; eventFilter turns the mouse release on it into Label1Click.
    Label1->installEventFilter(this);

    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(300);
    Button1 = new QPushButton(QStringLiteral("浏览"), this);
    Button2 = new QPushButton(QStringLiteral("导入"), this);
    Button2->setDefault(true);

    loadLabel = new QLabel(QStringLiteral("正在导入，请耐心等待。。。"), this);
    QPalette red = loadLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    loadLabel->setPalette(red);
    // The hidden label keeps its space, so showing it during an import does not change the size of
    // the window, which follows its layout (SetFixedSize below).
    QSizePolicy keepPlace = loadLabel->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    loadLabel->setSizePolicy(keepPlace);
    loadLabel->hide();
    Label_1 = new QLabel(QStringLiteral("共"), this);
    Label_count = new QLabel(QStringLiteral("0"), this);
    Label_2 = new QLabel(QStringLiteral("条"), this);

    Label2->setObjectName(QStringLiteral("Label2"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    loadLabel->setObjectName(QStringLiteral("loadLabel"));
    Label_1->setObjectName(QStringLiteral("Label_1"));
    Label_count->setObjectName(QStringLiteral("Label_count"));
    Label_2->setObjectName(QStringLiteral("Label_2"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label2);
    top->addStretch();
    top->addWidget(Label1);
    auto* choose = new QHBoxLayout;
    choose->addWidget(Edit1, 1);
    choose->addWidget(Button1);
    choose->addWidget(Button2);
    auto* progress = new QHBoxLayout;
    progress->addWidget(loadLabel);
    progress->addStretch();
    auto* count = new QHBoxLayout;
    count->setSpacing(4);
    count->addWidget(Label_1);
    count->addWidget(Label_count);
    count->addWidget(Label_2);
    progress->addLayout(count);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addLayout(choose);
    layout->addLayout(progress);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TImportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        Label1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TImportForm::Label1Click()
{
    const QString source = context_.importTemplatePath();
    const QString proposed =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_模板.xls");
    const QString chosen = Dialogs::current().saveFileName(this, QString(), proposed, XlsFilter, nullptr);
    if (chosen.isEmpty())
        return;
    // Only the folder of the chosen name counts: the copy keeps the name 模板.xls.
    const QString folder = QFileInfo(chosen).absolutePath() + u'/';
    // The isFile test comes first, so a missing template is reported as a failed download without
    // a copy being tried; SilentCopy returning 0 counts as success. Choosing D:/forms/x.xls gives
    // the folder D:/forms/.
    const bool copied = QFileInfo(source).isFile() && SilentCopy(source, folder) == 0;
    Dialogs::current().message(this, copied ? QStringLiteral("模板下载完成！") : QStringLiteral("模板下载失败！"),
                               Prompt, QMessageBox::Information);
}

void TImportForm::Button1Click()
{
    // An empty result leaves the path already in Edit1 as it was. The path is shown with native
    // separators and turned back by ImportSelectedFile.
    const QString chosen = Dialogs::current().openFileName(this, QString(), QString(), XlsFilter);
    if (!chosen.isEmpty())
        Edit1->setText(QDir::toNativeSeparators(chosen));
}

bool TImportForm::isImporting() const
{
    // A finished worker stays in worker_ until the next import, so the pointer alone does not tell
    // whether one is running.
    return worker_ && !worker_->isFinished();
}

void TImportForm::Button2Click()
{
    if (isImporting())
        return;
    // Destroys the thread object of the previous import. The test above guarantees that it has
    // finished; destroying a running QThread would abort the program.
    worker_.reset();
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    worker_ = std::make_unique<ImportThread>(this);
    // The signal is emitted on the worker, but this object lives on the window thread, so
    // importFinished is queued there and may touch the buttons directly.
    connect(worker_.get(), &QThread::finished, this, &TImportForm::importFinished);
}

void TImportForm::importFinished()
{
    Button1->setEnabled(true);
    Button2->setEnabled(true);
}

bool TImportForm::ImportSelectedFile()
{
    // Filled by reference from the other thread; this works because onWindowThread returns only
    // after the lambda has run.
    QString path;
    onWindowThread([&] { path = Edit1->text().trimmed(); });
    if (path.isEmpty()) {
        showMessage(QStringLiteral("请选择Excel表！"), Prompt, QMessageBox::Information, false);
        return false;
    }
    // The suffix test ignores case: LIST.XLS passes, list.xlsx does not. The name must also belong
    // to an existing file, not a folder.
    if (!path.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) || !QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("请选择有效的Excel表！"), Prompt, QMessageBox::Information, false);
        return false;
    }
    onWindowThread([&] { loadLabel->show(); });
    // Forgets the time left from an earlier import, so that the first count of this one shows at
    // once.
    countShown_.invalidate();
    WorkbookImport import(context_, *this);
    const bool done = import.ImportWorkbook(QDir::fromNativeSeparators(path));
    onWindowThread([&] { loadLabel->hide(); });
    return done;
}

void TImportForm::handleMessage(int message)
{
    if (message != ImportDoneMessage)
        return;
    // The worker may not have finished when this message is handled, and close() ends in reject(),
    // which would refuse. The flag lets this one call through and is lowered again straight after
    // it.
    closingAfterImport_ = true;
    close();
    closingAfterImport_ = false;
}

void TImportForm::reject()
{
    // Escape and the close box both end here. Returning without the base call leaves the dialog
    // open, and with it the widgets the worker reports to.
    if (isImporting() && !closingAfterImport_)
        return;
    QDialog::reject();
}

void TImportForm::onWindowThread(const std::function<void()>& f)
{
    // A blocking queued call to the thread one is already on would wait for itself forever, so f
    // is then run directly.
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void TImportForm::showProcessed(int processed, int total)
{
    // With 500 rows, count 41 arriving 10 ms after count 40 was shown is skipped, while count 500
    // shows regardless of the time. Each skipped count also saves the worker a wait for the window
    // thread.
    if (processed < total && countShown_.isValid() && countShown_.elapsed() < CountIntervalMs)
        return;
    countShown_.start();
    onWindowThread([&] { Label_count->setText(QString::number(processed)); });
}

void TImportForm::showMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                              bool withoutOwner)
{
    // The worker stands still until the operator has closed the box, because the call blocks.
    // Without an owner the box gets a null parent.
    onWindowThread([&] { Dialogs::current().message(withoutOwner ? nullptr : this, text, caption, icon); });
}

void ShowImportWindow(QWidget* owner, const ProgramContext& context)
{
    // The form lives on the stack: execForm has to return before it goes, and its destructor then
    // waits for a worker that is still running.
    TImportForm form(context, owner);
    Dialogs::current().execForm(&form);
}
