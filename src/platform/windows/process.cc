#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_line.h"
#include "platform/process.h"
#include "platform/windows/find_command.h"
#include "platform/windows/installer_environment.h"
#include "platform/windows/interrupts.h"
#include "platform/windows/paths.h"
#include "platform/windows/process_rules.h"
#include "platform/windows/run_plan.h"
#include "platform/windows/wide_text.h"

static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOW) == 68, "STARTUPINFOW is 68 bytes on Win32");

struct Process {
  PROCESS_INFORMATION info;
  std::string name;
};

namespace {

// The tool's standard handles for the installer, so that it writes where the tool's output goes
// (a file, a pipe), and inherits nothing else: each kernel handle duplicated as inheritable
// and listed; a console pseudo-handle passed as it is, unlisted.
class InheritedStandardHandles {
 public:
  InheritedStandardHandles() {
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE own = GetStdHandle(ids[i]);
      HANDLE copy = nullptr;
      if (BelongsInHandleList(own) &&
          DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        handles_[i] = copy;
        list_.push_back(copy);
      } else if (own != nullptr && own != INVALID_HANDLE_VALUE) {
        handles_[i] = own;
      }
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    attributes_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    ready_ = !list_.empty() && size > 0 && InitializeProcThreadAttributeList(attributes_, 1, 0, &size);
    listed_ = ready_ && UpdateProcThreadAttribute(attributes_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list_.data(),
                                                  list_.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~InheritedStandardHandles() {
    if (ready_) DeleteProcThreadAttributeList(attributes_);
    for (const HANDLE handle : list_) CloseHandle(handle);
  }
  InheritedStandardHandles(const InheritedStandardHandles&) = delete;
  InheritedStandardHandles& operator=(const InheritedStandardHandles&) = delete;

  // Fills `startup` for CreateProcessW as an extended record; false when the list could not
  // be made (no handle to list, or a system without it), and then nothing is to be inherited.
  bool Fill(STARTUPINFOEXW* startup) const {
    if (!listed_) return false;
    startup->StartupInfo.cb = sizeof *startup;
    startup->StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup->StartupInfo.hStdInput = handles_[0];
    startup->StartupInfo.hStdOutput = handles_[1];
    startup->StartupInfo.hStdError = handles_[2];
    startup->lpAttributeList = attributes_;
    return true;
  }

 private:
  HANDLE handles_[3] = {nullptr, nullptr, nullptr};
  std::vector<HANDLE> list_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes_ = nullptr;
  bool ready_ = false, listed_ = false;
};

// One start of the installer by `plan`, in `environment`: with the tool's standard handles
// listed for inheritance, or (withList false) inheriting nothing. 0 once it started.
DWORD StartInstaller(const RunPlan& plan, std::vector<wchar_t>& environment, const InheritedStandardHandles& standard,
                     bool withList, PROCESS_INFORMATION* info) {
  STARTUPINFOEXW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  if (withList && !standard.Fill(&startup)) return ERROR_INVALID_HANDLE;  // no list: the plain start follows
  // CreateProcessW may write into the command line.
  std::wstring line = plan.commandLine;
  const BOOL created = CreateProcessW(plan.application.c_str(), &line[0], nullptr, nullptr, withList ? TRUE : FALSE,
                                      CREATE_UNICODE_ENVIRONMENT | (withList ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                      environment.data(), nullptr, &startup.StartupInfo, info);
  return created ? 0 : GetLastError();
}

}  // namespace

ProcessHandle StartProcess(const char* commandLine, int* error, std::string* detail) {
  detail->clear();
  const FoundCommand found = FindCommand(Widen(commandLine));
  if (found.error != 0) {
    *error = found.error;
    *detail = found.notFound;
    return nullptr;
  }
  const RunPlan plan = PlanRun(found.path, LearnScript(found.path));
  if (plan.refused != 0) {
    *error = static_cast<int>(plan.refused);
    *detail = plan.refusal;
    return nullptr;
  }
  // The commands the installer runs by bare name are not taken from the caller's working
  // folder, which stays its own: Windows' interpreter skips it with this set. The child gets
  // its variables in a block of its own; the tool's environment is never changed. What the
  // user chose does not pick what runs elevated (installer_environment.h).
  InstallerVariables variables = ChooseInstallerVariables(ReadSystemValues());
  std::optional<std::wstring> profile;
  variables.set.emplace_back(
      L"PATH", InstallerSearchPath(SystemFolder(),
                                   ReadGrowing([](wchar_t* b, DWORD n) { return GetSystemWindowsDirectoryW(b, n); }),
                                   SplitSearchPath(ReadGrowing([](wchar_t* b, DWORD n) {
                                     return GetEnvironmentVariableW(L"PATH", b, n);
                                   })),
                                   [&](const std::wstring& folder) { return TrustedFolder(folder, &profile); }));
  auto& set = variables.set;
  set.emplace_back(L"NoDefaultCurrentDirectoryInExePath", L"1");
  if (!plan.script.empty()) set.emplace_back(kScriptVariable, plan.script);
  const LPWCH own = GetEnvironmentStringsW();
  if (own == nullptr) {
    *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  std::vector<wchar_t> environment = ChildEnvironment(own, set, variables.leftOut);
  FreeEnvironmentStringsW(own);
  const InheritedStandardHandles standard;
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  HoldInterruptsForInstaller();
  DWORD failure = 0;
  const bool started = StartWithHandleListFirst([&](bool withList) {
    failure = StartInstaller(plan, environment, standard, withList, &info);
    return failure == 0;
  });
  if (!started) {
    *error = static_cast<int>(failure);
    EndInterruptHold();  // no installer: Ctrl+C ends the tool again
    return nullptr;
  }
  return ProcessHandle(new Process{info, commandLine});
}

// The hold ends at the next question, not here: a Ctrl+C pressed during the wait may reach the
// tool only after it returns (so it does under Wine), and would end the tool then.
bool WaitForProcess(Process* process) { return WaitUntilEnded(process->info.hProcess, process->name); }

void CloseProcess(Process* process) {
  CloseHandle(process->info.hProcess);
  CloseHandle(process->info.hThread);
  delete process;
}
