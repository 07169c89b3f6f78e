#include "platform/windows/process_rules.h"

#include <algorithm>
#include <cwchar>

#include "platform/error_line.h"

bool WaitUntilEnded(HANDLE process, const std::string& name) {
  if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0) return true;
  ReportFailure("wait for " + name, static_cast<int>(GetLastError()), "no further question is asked");
  return false;
}

std::vector<wchar_t> ChildEnvironment(const wchar_t* own, const std::vector<std::pair<std::wstring, std::wstring>>& set,
                                      const std::vector<std::wstring>& leftOut) {
  // A variable's name ends at the first '=' after its first character ("=C:=C:\x" is named "=C:").
  auto nameOf = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
  // Names compared as Windows compares them: its own ordinal comparison that ignores case
  // (Unicode's upper case, not the C runtime's, which maps only a to z).
  auto compare = [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE);
  };
  std::vector<std::wstring> entries;
  for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
    bool replaced = false;
    for (const auto& variable : set) replaced = replaced || compare(nameOf(entry), variable.first) == CSTR_EQUAL;
    for (const auto& name : leftOut) replaced = replaced || compare(nameOf(entry), name) == CSTR_EQUAL;
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& variable : set) entries.push_back(variable.first + L"=" + variable.second);
  // Windows keeps a block sorted by name in that order.
  std::stable_sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
    return compare(nameOf(a), nameOf(b)) == CSTR_LESS_THAN;
  });
  std::vector<wchar_t> block;
  for (const std::wstring& entry : entries) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
  block.push_back(L'\0');
  if (entries.empty()) block.push_back(L'\0');
  return block;
}

bool BelongsInHandleList(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && (reinterpret_cast<ULONG_PTR>(handle) & 3) != 3;
}
