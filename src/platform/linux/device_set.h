#pragma once

// Within the Linux layer, for tests and benchmarks over a tree of their own: the device set
// over the entries of `listFolder` (the tool itself always reads kUsbDeviceList).

struct DeviceSet;

// Snapshot of the entries listed in `listFolder` other than interfaces, in bus and
// port order; an entry that is no device fails its property read. A missing folder
// is an empty set; any other failure to list it is null.
DeviceSet* OpenUsbDeviceSetAt(const char* listFolder);
