#pragma once
#include <QThread>

class TImportForm;

// The worker of one import: runs the import window's ImportSelectedFile and,
// when it ran to its summary, hands the window the message that closes it and
// waits until the window has handled it. Starts at once; runs one import only.
class ImportThread final : public QThread {
    Q_OBJECT
public:
    explicit ImportThread(TImportForm* form);

protected:
    void run() override;

private:
    TImportForm* form_;
};
