#pragma once
#include <chrono>

// Bounds the wait for a server's answer on the calling thread. A server
// process that stopped (or a host whose kernel still acknowledges) never
// answers and never closes the connection, so no network time-out fires;
// past the limit the watch shuts the connection's socket down, the blocked
// read returns, and the driver reports the connection lost.
//
// One thread serves every watch of the process, so a watch costs a lock, not
// a thread, and the thread is woken only for a deadline sooner than the one
// it sleeps until. The desk's own statements need no watch: they wait on the
// socket with a deadline (DeskStatements).
class AnswerWatch {
public:
    // Watches the socket until the object goes; a limit of zero watches nothing.
    AnswerWatch(int socket, std::chrono::milliseconds limit);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // Whether the limit passed and the socket was shut down.
    bool expired() const;

private:
    unsigned long long id_ = 0;
};
