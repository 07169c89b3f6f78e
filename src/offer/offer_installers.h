#pragma once

#include "offer/run_summary.h"

// Offers, once per run, every supported kind whose fragment occurs in
// `hardwareId` (NUL-terminated, not modified), in table order, and runs the
// installer of each kind the user says Yes to before testing the next row.
// What became of each question is noted in `run`; once an installer's end could not be waited
// for (InstallerMayStillRun), no further question is asked.
void OfferInstallers(const char* hardwareId, RunSummary* run);
