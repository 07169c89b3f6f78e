#pragma once

#include <string>

// One line on standard error, given as UTF-8 text and written with its line end: on a Windows
// console as Unicode, so that a system text in any language reads right there; elsewhere (a
// file, a pipe, a POSIX terminal) as the UTF-8 bytes themselves.
void WriteErrorLine(const std::string& line);
