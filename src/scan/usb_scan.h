#pragma once

#include <cstddef>

#include "offer/run_summary.h"

constexpr std::size_t HardwareIdBufferSize = 100;

// Ends the first hardware ID inside the buffer, whatever a device wrote there,
// and returns it.
const char* FirstHardwareId(char (&buffer)[HardwareIdBufferSize]);

// Lists the present USB devices once and offers installers for each readable
// hardware ID, in enumeration order, and returns what became of each question. Its
// only output is one error line on stdout when the device list cannot be had or
// walked: then the summary says the list was not read.
RunSummary ScanUsbDevices();
