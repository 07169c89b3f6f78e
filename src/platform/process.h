#pragma once

// A started child process; each platform defines it.
struct Process;

// Called first thing in main, before the process loads a library or writes a byte. POSIX:
// writes to a closed pipe or terminal fail from now on instead of ending this process
// (installers still start with the signal handling the tool was given). Windows: DLLs loaded
// by name come from the system folder only, never from the exe's folder.
void PrepareProcess();

// Starts `commandLine` (a bare command name) as a child that shares this
// program's console, environment and working folder. Null on failure, with the
// platform's error code in *error. While the child runs, an interrupt from the
// console (Ctrl-C) reaches the child but not this program.
Process* StartProcess(const char* commandLine, int* error);

// Blocks, without a time-out, until the process has ended.
void WaitForProcess(Process* process);

// Releases what StartProcess handed out; `process` is gone afterwards.
void CloseProcess(Process* process);
