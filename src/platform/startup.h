#pragma once

// The tool's own start-up, before the scan.

// Called first thing in main, before the process loads a library or writes a byte. POSIX:
// writes to a closed pipe or terminal fail from now on instead of ending this process
// (installers still start with the signal handling the tool was given). Windows: DLLs loaded
// by name come from the system folder only, never from the exe's folder.
void PrepareProcess();

// POSIX: whether the tool was started with broken pipes ignored; its installers then are too.
bool BrokenPipesIgnoredAtStart();

// What became of one kind's question, for the run's closing line.
enum class Outcome { kInstallerRan, kDeclined, kNotStarted, kNotAsked, kNotWaited };
void NoteOutcome(const char* kind, Outcome outcome);

// Called last in main, with whether the scan read the whole device list. Windows, where the
// console is the tool's own (double-clicked from Explorer) and someone can press a key: one line
// on standard error saying what the run did, then a wait for a key, so that nothing vanishes
// unread when the window closes. POSIX and any shared or hidden console: nothing.
void FinishProcess(bool listRead);
