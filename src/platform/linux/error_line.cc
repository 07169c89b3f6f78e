#include <cstdio>

#include "platform/error_line.h"

void WriteErrorLine(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}
