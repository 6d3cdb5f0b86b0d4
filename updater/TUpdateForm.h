#pragma once
#include "updater/UpdateProcedure.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

class QLabel;
class QProgressBar;
class QTimer;
class UpdateThread;

// The flag argument is not an integer.
class FlagConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The updater's only window: a status line and a gauge that moves while the
// worker runs the update.
class TUpdateForm : public QWidget {
    Q_OBJECT
public:
    // Starts the update at once (StartUpdate). The program folder, limits and
    // desk control come from procedure; the desk's file name and the flag
    // from the arguments. Throws FlagConversionError for a flag text that is
    // not an integer.
    TUpdateForm(const QString& deskFileName, const QString& flagText, UpdateProcedure::Context procedure);
    ~TUpdateForm() override;

    // True while the worker is still running.
    bool workerBusy() const;

    QLabel* Label1;
    QProgressBar* CGauge1;
    QTimer* Timer1;

public slots:
    void Timer1Timer();

signals:
    // The worker has ended, whatever its outcome.
    void workerEnded();

private:
    void StartUpdate(const QString& flagText);
    void connectWorker();

    UpdateProcedure::Context procedure_;
    QPointer<UpdateThread> worker_;
};

// The flag text as an integer: decimal digits with an optional sign ("016" is 16).
int ConvertFlag(const QString& text);
