#include "app/LegacyStartup.h"

#include "base/ProgramContext.h"
#include "gui/Dialogs.h"
#include "legacy/LegacyError.h"
#include "legacy/LegacyMigration.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <memory>

namespace {

// Smaller files are carried over in well under a second.
constexpr qint64 ProgressWindowRows = 3000;

class MigrationProgressWindow {
public:
    void update(qint64 done, qint64 total)
    {
        if (!window_ && total > 2 * ProgressWindowRows)
            open(total);
        if (!window_)
            return;
        window_->setValue(int(done));
        QCoreApplication::processEvents();
    }

private:
    void open(qint64 total)
    {
        window_ = std::make_unique<QProgressDialog>();
        window_->setObjectName(QStringLiteral("migrationProgress"));
        window_->setWindowTitle(QCoreApplication::translate("LegacyStartup", "提示"));
        window_->setLabelText(QCoreApplication::translate("LegacyStartup", "正在迁移旧数据库……"));
        window_->setCancelButton(nullptr);
        window_->setMinimumDuration(0);
        window_->setRange(0, int(total));
        window_->show();
    }

    std::unique_ptr<QProgressDialog> window_;
};

}  // namespace

void MigrateLegacyAtStartup(const ProgramContext& context)
{
    std::optional<LegacyMigration> migration;
    try {
        MigrationProgressWindow window;
        migration = MigrateLegacyDatabase(context, [&](qint64 done, qint64 total) { window.update(done, total); });
    } catch (const LegacyError& error) {
        const QString message = QStringLiteral("旧数据库迁移失败，%1").arg(error.message());
        context.log(message);
        throw LegacyError(message);
    }
    if (!migration)
        return;
    const QString notice = MigrationNotice(*migration);
    context.log(notice);
    Dialogs::current().message(
        nullptr, notice, QCoreApplication::translate("LegacyStartup", "提示"), QMessageBox::Information);
}
