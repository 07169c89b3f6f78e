#include "platform/error_line.h"

void ReportFailure(const std::string& what, int error, const std::string& consequence) {
  WriteErrorLine("Could not " + what + ", error " + std::to_string(error) + " (" + ErrorText(error) + ")" +
                 (consequence.empty() ? "" : ": " + consequence));
}
