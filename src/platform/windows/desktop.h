#pragma once

// Whether anyone can see this process's windows: a service, session 0 or a task run while
// nobody is logged on has a window station that nobody sees, where a dialog, or a wait for a
// key, would wait for ever.
bool DesktopVisible();
