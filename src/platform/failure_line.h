#pragma once

#include <string>

// A failure that breaks what the tool promises, told once on standard error with its context,
// in the form the tool's other lines have: "Could not WHAT, error N (TEXT)" and `consequence`
// after a colon when given (what the tool does about it).
void ReportFailure(const std::string& what, int error, const std::string& consequence = std::string());
