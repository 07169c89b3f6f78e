#pragma once

// The run's end: what became of each question, told where it would otherwise vanish unread.

// What became of one kind's question, for the run's closing line.
enum class Outcome { kInstallerRan, kDeclined, kNotStarted, kNotAsked, kNotWaited };
void NoteOutcome(const char* kind, Outcome outcome);

// Called last in main, with whether the scan read the whole device list. Windows, where the
// console is the tool's own (double-clicked from Explorer) and someone can press a key: one line
// on standard error saying what the run did, then a wait for a key, so that nothing vanishes
// unread when the window closes. POSIX and any shared or hidden console: nothing.
void FinishProcess(bool listRead);
