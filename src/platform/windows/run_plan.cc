#include "platform/windows/run_plan.h"

#include "platform/windows/paths.h"
#include "platform/windows/wide_text.h"

namespace {

bool IsBatchScript(const std::wstring& path) {
  const std::size_t dot = path.find_last_of(L'.');
  if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) return false;
  const std::wstring extension = path.substr(dot);
  return lstrcmpiW(extension.c_str(), L".bat") == 0 || lstrcmpiW(extension.c_str(), L".cmd") == 0;
}

}  // namespace

// The interpreter of the system folder, by its full path, so that no cmd.exe in the working
// folder runs. Never ComSpec: a user's own variables (HKCU\Environment, which any of the
// user's programs may write) reach the elevated tool, and would pick what runs elevated.
ScriptFacts LearnScript(const std::wstring& path) {
  ScriptFacts facts;
  facts.interpreter = JoinPath(SystemFolder(), L"cmd.exe");
  if (path.size() >= MAX_PATH) {
    facts.shortPath = WithoutExtendedPrefix(
        ReadGrowing([&](wchar_t* b, DWORD n) { return GetShortPathNameW(ExtendPath(path).c_str(), b, n); }));
  }
  return facts;
}

// A batch script runs in the interpreter, told exactly which file to run: given the bare name,
// it would look it up again in the working folder. The interpreter expands %NAME% in its
// command line, quoted or not, but only once: the path, which may hold a '%', reaches it as the
// value of a variable. "/c" takes the outer quotes off. The user's registry settings do not
// change how it runs an installer: no AutoRun commands (/d), the extensions %~dp0 needs
// (/e:on), and no delayed expansion to eat a '!' in the path (/v:off).
RunPlan PlanRun(const std::wstring& path, const ScriptFacts& facts) {
  RunPlan plan;
  plan.application = path;
  plan.commandLine = L"\"" + path + L"\"";
  if (!IsBatchScript(path)) return plan;
  // The interpreter runs no script whose path reaches MAX_PATH; the same file's short (8.3)
  // path is shorter, where the volume keeps short names. Else it would start, refuse the
  // script, and nobody be told.
  const std::wstring script = path.size() < MAX_PATH ? path : facts.shortPath;
  if (script.empty() || script.size() >= MAX_PATH) {
    const std::size_t slash = path.find_last_of(L"\\/");
    RunPlan refused;
    refused.refused = ERROR_FILENAME_EXCED_RANGE;
    refused.refusal = "the command interpreter runs no script by a path as long as " + Narrow(path.substr(0, slash)) +
                      "'s, and its volume gives it no short (8.3) name: put the tool in a shorter folder, or turn on " +
                      "short names for the volume";
    return refused;
  }
  plan.script = script;
  plan.application = facts.interpreter;
  plan.commandLine = std::wstring(L"cmd.exe /d /e:on /v:off /c \"\"%") + kScriptVariable + L"%\"\"";
  return plan;
}
