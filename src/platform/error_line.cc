#include "platform/error_line.h"

void ReportFailure(const std::string& what, int error, const std::string& consequence) {
  WriteErrorLine("Could not " + what + ", " + ErrorWords(error) + (consequence.empty() ? "" : ": " + consequence));
}
