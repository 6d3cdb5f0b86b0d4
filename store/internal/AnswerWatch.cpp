#include "store/internal/AnswerWatch.h"

#include "store/internal/platform/SocketShutdown.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The watches of the process, in the order of their deadlines. A socket is
// shut down under the same lock that ends its watch, so a socket is never
// touched after its watch ended (and its owner may have closed it).
class Watcher {
public:
    static Watcher& instance()
    {
        static Watcher* watcher = new Watcher;  // lives as long as the process, its thread detached
        return *watcher;
    }

    unsigned long long add(int socket, Clock::time_point deadline)
    {
        std::lock_guard lock(mutex_);
        const unsigned long long id = ++lastId_;
        watches_.emplace(id, Watch {socket, deadline});
        // The thread wakes by itself before a later deadline: a watch costs a
        // lock, and the thread hears of it only when it has to wake sooner.
        if (deadline < wakeAt_)
            changed_.notify_one();
        return id;
    }

    // Ends the watch; true when its limit had passed.
    bool remove(unsigned long long id)
    {
        std::lock_guard lock(mutex_);
        watches_.erase(id);
        return expired_.erase(id) > 0;
    }

    bool hasExpired(unsigned long long id)
    {
        std::lock_guard lock(mutex_);
        return expired_.count(id) > 0;
    }

private:
    struct Watch {
        int socket;
        Clock::time_point deadline;
    };

    Watcher()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto it = watches_.begin(); it != watches_.end();) {
                if (it->second.deadline <= now) {
                    ShutDownSocket(it->second.socket);
                    expired_.insert(it->first);
                    it = watches_.erase(it);
                } else {
                    next = std::min(next, it->second.deadline);
                    ++it;
                }
            }
            // Watches ended meanwhile are not told: the thread finds them gone when it wakes.
            wakeAt_ = next;
            if (next == Clock::time_point::max())
                changed_.wait(lock);
            else
                changed_.wait_until(lock, next);
            wakeAt_ = Clock::time_point::min();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<unsigned long long, Watch> watches_;
    std::set<unsigned long long> expired_;
    unsigned long long lastId_ = 0;
    // When the thread wakes next by itself; min while it runs.
    Clock::time_point wakeAt_ = Clock::time_point::min();
};

}  // namespace

AnswerWatch::AnswerWatch(int socket, std::chrono::milliseconds limit)
{
    if (socket >= 0 && limit.count() > 0)
        id_ = Watcher::instance().add(socket, Clock::now() + limit);
}

AnswerWatch::~AnswerWatch()
{
    if (id_)
        Watcher::instance().remove(id_);
}

bool AnswerWatch::expired() const
{
    return id_ && Watcher::instance().hasExpired(id_);
}
