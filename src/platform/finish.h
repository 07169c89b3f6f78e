#pragma once

// The run's end: what became of each question, told where it would otherwise vanish unread.

#include <string>

// Called last in main, with the line saying what the run did (made by the logic). Windows, where the
// console is the tool's own (double-clicked from Explorer) and someone can press a key: one line
// on standard error saying what the run did, then a wait for a key, so that nothing vanishes
// unread when the window closes. POSIX and any shared or hidden console: nothing.
void FinishProcess(const std::string& closingLine);
