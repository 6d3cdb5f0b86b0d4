#include "updater/UpdateWorker.h"

namespace {

class SignalView : public UpdateView {
public:
    explicit SignalView(UpdateWorker& worker) : worker_(worker) {}
    void setStatus(const QString& text) override { emit worker_.statusRequested(text); }
    void setGauge(int progress) override { emit worker_.gaugeRequested(progress); }
    void stopGauge() override { emit worker_.gaugeStopRequested(); }
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        emit worker_.messageRequested(text, caption, icon);
    }
    void finish() override { emit worker_.updateFinished(); }

private:
    UpdateWorker& worker_;
};

}  // namespace

UpdateWorker::UpdateWorker(UpdateProcedure::Context settings) : settings_(std::move(settings))
{
}

void UpdateWorker::run()
{
    setObjectName(QStringLiteral("UpdateWorker"));
    SignalView view(*this);
    UpdateProcedure(settings_, view).run();
}
