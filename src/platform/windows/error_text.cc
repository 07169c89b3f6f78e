#include <windows.h>

#include "platform/error_text.h"
#include "platform/windows/wide_text.h"

// UTF-8, whatever the system's language: the line it goes into is written as Unicode.
std::string ErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string line = length > 0 && text != nullptr ? Narrow(std::wstring(text, length)) : "unknown error";
  LocalFree(text);
  // System texts end in CR/LF, sometimes after a blank; the line they go into has its own end.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}
