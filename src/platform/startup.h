#pragma once

// The tool's own start-up, before the scan.

// Called first thing in main, before the process loads a library or writes a byte. POSIX:
// writes to a closed pipe or terminal fail from now on instead of ending this process
// (installers still start with the signal handling the tool was given). Windows: DLLs loaded
// by name come from the system folder only, never from the exe's folder.
void PrepareProcess();

// POSIX: whether the tool was started with broken pipes ignored; its installers then are too.
bool BrokenPipesIgnoredAtStart();
