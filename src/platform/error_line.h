#pragma once

#include <string>

// One line on standard error, given as UTF-8 text and written with its line end: on a Windows
// console as Unicode, so that a system text in any language reads right there; elsewhere (a
// file, a pipe, a POSIX terminal) as the UTF-8 bytes themselves.
void WriteErrorLine(const std::string& line);

// The system's text for a platform error code, on one line, in UTF-8.
std::string ErrorText(int error);

// "error N (TEXT)": how every line of the tool names a platform error.
inline std::string ErrorWords(int error) { return "error " + std::to_string(error) + " (" + ErrorText(error) + ")"; }

// A name from outside the tool (a folder, a file, an interpreter) as a line may show it: every
// control character, C1 ones and bytes that are no UTF-8 included, written as \xNN (\t, \r and
// \n as such), so that no name can move the cursor, retitle the window or rewrite the line.
std::string ShownName(const std::string& name);

// A failure that breaks what the tool promises, told once on standard error with its context,
// in the form the tool's other lines have: "Could not WHAT, error N (TEXT)" and `consequence`
// after a colon when given (what the tool does about it).
void ReportFailure(const std::string& what, int error, const std::string& consequence = std::string());
