#pragma once
#include <chrono>

// How long a server may take (a file has no such limits): the server ends a
// statement that runs longer than `statement`, and a wait for an answer that
// does not come (a server process stopped, a host that acknowledges but never
// answers) ends after `answer`.
struct ServerTimeLimits {
    std::chrono::milliseconds statement;
    std::chrono::milliseconds answer;
};
// The desk's look-up, insert and count: a silent server is reported within seconds.
inline constexpr ServerTimeLimits ShortStatementLimits {std::chrono::seconds(5), std::chrono::seconds(6)};
// The records window, the import and fphxctl, whose statements may read a whole table.
inline constexpr ServerTimeLimits LongStatementLimits {std::chrono::minutes(10), std::chrono::seconds(60)};
