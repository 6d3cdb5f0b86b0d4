/*
 * Runs the update procedure to its end on the calling thread and turns its requests to the view
 * into signals of the worker. Log lines are the exception: they go straight to the program
 * folder's log, without passing through the window.
 */
#include "updater/UpdateWorker.h"

#include "base/Log.h"

namespace {

class SignalView : public UpdateView {
public:
    SignalView(UpdateWorker& worker, const QString& programFolder) : worker_(worker), programFolder_(programFolder) { }
    void setStatus(const QString& text) override { emit worker_.statusRequested(text); }
    void setGauge(int progress) override { emit worker_.gaugeRequested(progress); }
    void stopGauge() override { emit worker_.gaugeStopRequested(); }
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        emit worker_.messageRequested(text, caption, icon);
    }
    void finish() override { emit worker_.updateFinished(); }
    // The log is written whole line by line from any thread.
    void log(const QString& text) override { WriteLog(programFolder_, text); }

private:
    UpdateWorker& worker_;
    QString programFolder_;
};

}  // namespace

UpdateWorker::UpdateWorker(UpdateProcedure::Context settings) : settings_(std::move(settings)) { }

void UpdateWorker::runUpdate()
{
    SignalView view(*this, settings_.programFolder);
    UpdateProcedure(settings_, view).run();
    // Emitted only after the procedure has returned, so it follows the run's other signals; the
    // window takes it as leave to delete the thread.
    emit ended();
}
