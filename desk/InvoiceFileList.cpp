#include "desk/InvoiceFileList.h"

#include "desk/DeskLook.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// More files than this get a progress bar.
constexpr int FewFiles = 3;
}  // namespace

InvoiceFileList::InvoiceFileList(QWidget* desk) : QWidget(desk, Qt::Tool)
{
    setObjectName(QStringLiteral("InvoiceFileList"));
    setWindowTitle(tr("导入发票文件"));
    setFont(DeskLook::font(12));
    resize(560, 300);
    summaryLabel_ = new QLabel(this);
    summaryLabel_->setObjectName(QStringLiteral("summaryLabel"));
    fileProgressBar_ = new QProgressBar(this);
    fileProgressBar_->setObjectName(QStringLiteral("fileProgressBar"));
    fileProgressBar_->hide();
    fileResultList_ = new QListWidget(this);
    fileResultList_->setObjectName(QStringLiteral("fileResultList"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summaryLabel_);
    layout->addWidget(fileProgressBar_);
    layout->addWidget(fileResultList_);
}

void InvoiceFileList::expect(int files)
{
    if (done_ == expected_) {
        expected_ = 0;
        done_ = 0;
    }
    expected_ += files;
    showProgress();
}

void InvoiceFileList::addResult(const QString& path, const QString& outcome, bool recorded)
{
    auto* item = new QListWidgetItem(QFileInfo(path).fileName() + QStringLiteral("：") + outcome, fileResultList_);
    item->setToolTip(path);
    item->setForeground(recorded ? DeskLook::DarkShadow : DeskLook::Red);
    fileResultList_->scrollToItem(item);
    done_ = std::min(done_ + 1, expected_);
    showProgress();
}

void InvoiceFileList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    awaitingFrame_ = true;
    windowHandle()->installEventFilter(this);
}

// The window manager frames a window before it maps it: once exposed, its frame is known.
bool InvoiceFileList::eventFilter(QObject* watched, QEvent* event)
{
    if (awaitingFrame_ && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        awaitingFrame_ = false;
        emit framed();
    }
    return QWidget::eventFilter(watched, event);
}

void InvoiceFileList::showProgress()
{
    summaryLabel_->setText(tr("已读取 %1 / %2 个文件").arg(done_).arg(expected_));
    fileProgressBar_->setRange(0, expected_);
    fileProgressBar_->setValue(done_);
    fileProgressBar_->setVisible(expected_ > FewFiles && done_ < expected_);
}
