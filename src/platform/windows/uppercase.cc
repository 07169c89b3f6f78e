#include <windows.h>

#include "platform/uppercase.h"

// The system's rules for its ANSI code page, as for any ANSI text; from kernel32, so that the
// scan loads no window DLL.
std::string UppercaseAnsi(const std::string& text) {
  if (text.empty()) return text;
  const int length = static_cast<int>(text.size());
  std::string upper(text.size(), '\0');
  if (LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, text.data(), length, &upper[0], length) != length) {
    return text;
  }
  return upper;
}
