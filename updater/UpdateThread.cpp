/*
 * Runs the update procedure on a thread of its own and passes the window changes it asks for on as
 * signals of the thread object, so the code here touches no widget itself.
 */
#include "updater/UpdateThread.h"

#include "updater/UpdateView.h"

namespace {

class SignalView : public UpdateView {
public:
    explicit SignalView(UpdateThread& thread) : thread_(thread) {}
    void setStatus(const QString& text) override { emit thread_.statusRequested(text); }
    void setGauge(int progress) override { emit thread_.gaugeRequested(progress); }
    void stopTimer() override { emit thread_.timerStopRequested(); }
    void message(const QString& text, const QString& caption, QMessageBox::Icon icon) override
    {
        emit thread_.messageRequested(text, caption, static_cast<int>(icon));
    }
    void postFinished() override { emit thread_.updateFinished(); }

private:
    UpdateThread& thread_;
};

}  // namespace

UpdateThread::UpdateThread(UpdateProcedure::Context settings) : settings_(std::move(settings))
{
}

void UpdateThread::run()
{
    setObjectName(QStringLiteral("UpdateThread"));
    // The view holds only a reference to this thread and lives on run()'s stack, so it lasts
    // exactly as long as the procedure that uses it.
    SignalView view(*this);
    UpdateProcedure(settings_, view).Run();
}
