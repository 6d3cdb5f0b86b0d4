#include "xls/RowsAhead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Xls {

namespace {

// A sheet's start (its headings as cells) or one of its rows.
struct Step {
    bool sheetStart = false;
    int number = 0;  // the sheet's place, or the row's number
    QString name;
    QStringList cells;
};

using Chunk = std::vector<Step>;

// Handing chunks of steps from the reading thread to the caller's, at most
// `capacity` chunks waiting.
class StepChannel {
public:
    struct Abandoned { };

    explicit StepChannel(size_t capacity) : capacity_(capacity) { }

    // Waits for room; throws Abandoned once the caller has stopped taking steps.
    void put(Chunk chunk)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return chunks_.size() < capacity_ || abandoned_; });
        if (abandoned_)
            throw Abandoned {};
        chunks_.push_back(std::move(chunk));
        changed_.notify_all();
    }
    void end(std::exception_ptr failure)
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        failure_ = std::move(failure);
        changed_.notify_all();
    }
    // The next chunk; false once the reading has ended and every chunk was taken.
    bool take(Chunk& chunk)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !chunks_.empty() || ended_; });
        if (chunks_.empty())
            return false;
        chunk = std::move(chunks_.front());
        chunks_.pop_front();
        changed_.notify_all();
        return true;
    }
    void abandon()
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }
    std::exception_ptr failure() const { return failure_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> chunks_;
    size_t capacity_;
    bool ended_ = false;
    bool abandoned_ = false;
    std::exception_ptr failure_;
};

constexpr size_t StepsPerChunk = 256;

void readInto(WorkbookRows& workbook, StepChannel& channel)
{
    Chunk chunk;
    const auto add = [&](Step step) {
        chunk.push_back(std::move(step));
        if (chunk.size() >= StepsPerChunk)
            channel.put(std::exchange(chunk, {}));
    };
    try {
        // Every sheet's rows are handed over: which are wanted, the caller's thread decides.
        workbook.read(
            [&](int sheet, const QString& name, const QStringList& headings) {
                add({true, sheet, name, headings});
                return true;
            },
            [&](int number, const QStringList& cells) {
                add({false, number, {}, cells});
            });
        if (!chunk.empty())
            channel.put(std::move(chunk));
        channel.end(nullptr);
    } catch (const StepChannel::Abandoned&) {
        channel.end(nullptr);
    } catch (...) {
        // The rows read before the failure are handed over first.
        std::exception_ptr failure = std::current_exception();
        try {
            if (!chunk.empty())
                channel.put(std::move(chunk));
        } catch (const StepChannel::Abandoned&) {
        }
        channel.end(failure);
    }
}

}  // namespace

void ReadRowsAhead(WorkbookRows& workbook, const WorkbookRows::SheetStart& start,
    const WorkbookRows::RowHandler& handle, int rowsAhead)
{
    StepChannel channel(std::max<size_t>(1, size_t(rowsAhead) / StepsPerChunk));
    std::thread reader([&] { readInto(workbook, channel); });
    bool wanted = false;
    try {
        Chunk chunk;
        while (channel.take(chunk)) {
            for (const Step& step : chunk) {
                if (step.sheetStart)
                    wanted = start(step.number, step.name, step.cells);
                else if (wanted)
                    handle(step.number, step.cells);
            }
        }
    } catch (...) {
        channel.abandon();
        reader.join();
        throw;
    }
    reader.join();
    if (channel.failure())
        std::rethrow_exception(channel.failure());
}

}  // namespace Xls
