#pragma once
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;

// The small window beside the desk that lists each invoice file read with
// its outcome, with a progress bar while more than a few files are read.
class InvoiceFileList : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceFileList(QWidget* desk);

    // More files to read; the progress bar shows when more than a few are outstanding.
    void expect(int files);
    // One file's line: its name and the outcome, red unless it was recorded.
    void addResult(const QString& path, const QString& outcome, bool recorded);

signals:
    // Shown and framed by the window manager: from now on frameGeometry()
    // counts the list's own title bar and borders.
    void framed();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProgress();

    QLabel* summaryLabel_;
    QProgressBar* fileProgressBar_;
    QListWidget* fileResultList_;
    int expected_ = 0;
    int done_ = 0;
    bool awaitingFrame_ = false;
};
