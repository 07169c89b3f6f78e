/*
 * Writes lines to standard error unchanged and words errors through strerror.
 */
#include <cstdio>
#include <cstring>

#include "platform/error_line.h"

void WriteErrorLine(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

std::string ErrorText(int error) { return std::strerror(error); }
