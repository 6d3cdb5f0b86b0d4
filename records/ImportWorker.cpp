/*
 * Runs one workbook import on its own thread and passes progress and messages on as signals.
 * WorkbookImport is given the worker itself and reports through showProcessed and showMessage. An
 * exception that escapes the import ends as a single warning, with completed_ still false.
 */
#include "records/ImportWorker.h"

#include "records/WorkbookImport.h"

#include <new>

namespace {

// The count changes at most this often while rows stream by; the last count always shows.
constexpr int CountIntervalMs = 40;
const QString Failure = QStringLiteral("出现异常");

}  // namespace

ImportWorker::ImportWorker(const ProgramContext& context, const QString& workbookPath, QObject* parent)
    : QThread(parent), context_(context), workbookPath_(workbookPath)
{
    qRegisterMetaType<ImportMessage>();
}

void ImportWorker::run()
{
    completed_ = false;
    // An invalid timer lets the first count through at once.
    countShown_.invalidate();
    QString failure;
    try {
        WorkbookImport import(context_, *this);
        completed_ = import.importWorkbook(workbookPath_);
        return;
    } catch (const AppError& error) {
        failure = error.message();
    } catch (const std::bad_alloc&) {
        // Has its own handler ahead of std::exception, its base class, which would otherwise catch
        // it.
        failure = QStringLiteral("内存不足，导入已停止。");
    } catch (const std::exception& error) {
        failure = QStringLiteral("导入已停止：") + QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("导入已停止：未知错误。");
    }
    showMessage({failure, Failure, ImportMessage::Warning});
}

void ImportWorker::showProcessed(int processed, int total)
{
    // With a count shown at 0 ms, calls at 10 and 39 ms are dropped and one at 40 ms is shown;
    // processed equal to total always passes.
    if (processed < total && countShown_.isValid() && countShown_.elapsed() < CountIntervalMs)
        return;
    countShown_.start();
    emit processedChanged(processed, total);
}

void ImportWorker::showMessage(const ImportMessage& message)
{
    emit messageReady(message);
}
