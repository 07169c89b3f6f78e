#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure_line.h"
#include "platform/find_command-win32.h"
#include "platform/interrupts-win32.h"
#include "platform/process-win32.h"
#include "platform/process.h"
#include "platform/run_plan-win32.h"
#include "platform/wide_text-win32.h"

static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOW) == 68, "STARTUPINFOW is 68 bytes on Win32");

struct Process {
  PROCESS_INFORMATION info;
  std::string name;
};

namespace {

// Sets a variable of this process for as long as it lives, then puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetLastError(0);
    old_ = ReadVariable(name);
    had_ = !old_.empty() || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    SetEnvironmentVariableW(name_, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_;
};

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

}  // namespace

Process* StartProcess(const char* commandLine, int* error, std::string* detail) {
  detail->clear();
  std::wstring path;
  RunPlan plan;
  DWORD refused = FindCommand(Widen(commandLine), &path, detail);
  if (refused == 0) refused = PlanRun(path, &plan, detail);
  if (refused != 0) {
    *error = static_cast<int>(refused);
    return nullptr;
  }
  std::optional<ScopedVariable> script;
  if (!plan.script.empty()) script.emplace(kScriptVariable, plan.script);
  // The commands the installer runs by bare name are not taken from the caller's working
  // folder, which stays its own: Windows' interpreter skips it with this set.
  const ScopedVariable noWorkingFolder(L"NoDefaultCurrentDirectoryInExePath", L"1");
  const InheritedStandardHandles standard;
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  HoldInterruptsForInstaller();
  DWORD failure = 0;
  const bool started = StartWithHandleListFirst([&](bool withList) {
    STARTUPINFOEXW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
    if (withList && !standard.Fill(&startup)) return false;  // no list: straight to the plain start
    // CreateProcessW may write into the command line.
    std::wstring line = plan.commandLine;
    const BOOL created =
        CreateProcessW(plan.application.c_str(), &line[0], nullptr, nullptr, withList ? TRUE : FALSE,
                       withList ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr, &startup.StartupInfo, &info);
    failure = created ? 0 : GetLastError();
    return created != FALSE;
  });
  if (!started) {
    *error = static_cast<int>(failure);
    EndInterruptHold();  // no installer: Ctrl+C ends the tool again
    return nullptr;
  }
  return new Process{info, commandLine};
}

// The hold ends at the next question, not here: a Ctrl+C pressed during the wait may reach the
// tool only after it returns (so it does under Wine), and would end the tool then.
bool WaitForProcess(Process* process) { return WaitUntilEnded(process->info.hProcess, process->name); }

bool WaitUntilEnded(HANDLE process, const std::string& name) {
  if (WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0) return true;
  ReportFailure("wait for " + name, static_cast<int>(GetLastError()), "no further question is asked");
  return false;
}

bool BelongsInHandleList(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && (reinterpret_cast<ULONG_PTR>(handle) & 3) != 3;
}

void CloseProcess(Process* process) {
  CloseHandle(process->info.hProcess);
  CloseHandle(process->info.hThread);
  delete process;
}
