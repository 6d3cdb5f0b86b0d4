/*
 * Runs one workbook import and turns its callbacks and its outcome into signals. WorkbookImport
 * reports through this object's ImportFeedback side; an exception becomes a warning message, and
 * finished is emitted after it.
 */
#include "import/ImportWorker.h"

#include "import/WorkbookImport.h"

#include <new>

namespace {

// The count changes at most this often while rows stream by; the last count always shows.
constexpr int CountIntervalMs = 40;
const QString Failure = QStringLiteral("出现异常");

}  // namespace

ImportWorker::ImportWorker(const ProgramContext& context) : context_(context)
{
    // Queued delivery to another thread copies the message by its meta type.
    qRegisterMetaType<ImportMessage>();
}

void ImportWorker::importWorkbook(const QString& workbookPath)
{
    // With the timer invalid, the first count of a new import shows at once.
    countShown_.invalidate();
    emit finished(runImport(workbookPath));
}

bool ImportWorker::runImport(const QString& workbookPath)
{
    QString failure;
    try {
        WorkbookImport import(context_, *this);
        return import.importWorkbook(workbookPath);
    } catch (const AppError& error) {
        // The order of the handlers matters: bad_alloc is a std::exception and needs its own text
        // chosen first.
        failure = error.message();
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("内存不足，导入已停止。");
    } catch (const std::exception& error) {
        failure = QStringLiteral("导入已停止：") + QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("导入已停止：未知错误。");
    }
    showMessage({failure, Failure, ImportMessage::Warning});
    return false;
}

void ImportWorker::showProcessed(int processed, int total)
{
    // A count 10 ms after the last one shown is skipped, but one where processed equals total
    // passes at any time.
    if (processed < total && countShown_.isValid() && countShown_.elapsed() < CountIntervalMs)
        return;
    countShown_.start();
    emit processedChanged(processed, total);
}

void ImportWorker::showMessage(const ImportMessage& message)
{
    emit messageReady(message);
}
