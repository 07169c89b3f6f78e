/*
 * Prints a failure as one line on standard error; an empty consequence drops its colon too.
 */
#include "platform/failure_line.h"

#include <cstdio>

#include "platform/error_text.h"

void ReportFailure(const std::string& what, int error, const std::string& consequence) {
  std::fprintf(stderr, "Could not %s, error %d (%s)%s%s\n", what.c_str(), error, ErrorText(error).c_str(),
               consequence.empty() ? "" : ": ", consequence.c_str());
}
