// The driver's waits: a condition polled until it holds, within one limit, at the harness's pace
// (harness/wait.sh): a tenth of a second after the first poll, a tenth more after each, up to
// half a second, so that a state that comes at once is seen at once and a long wait costs a poll
// every half second. What did not come is said in the harness's words.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace driver {

// Polls CONDITION, which says in its argument what it saw when it does not hold, until it holds
// or LIMIT has passed; then false, with *why "timeout: WHAT did not happen within LIMIT" (in
// seconds, "60 s", "0.2 s") and, indented on the next line, what the condition said last. A
// limit of 0 polls once.
bool WaitUntil(std::chrono::milliseconds limit, const std::string& what,
               const std::function<bool(std::string* said)>& condition, std::string* why);

} // namespace driver
