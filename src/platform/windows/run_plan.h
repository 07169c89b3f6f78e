#pragma once

// How a found installer is started on Windows: a batch script through the command interpreter,
// anything else as it is. Pure, over facts gathered first, so that every rule is tested from a
// table without starting anything.

#include <windows.h>

#include <string>

// The child's environment variable that carries a batch script's path to the interpreter.
constexpr wchar_t kScriptVariable[] = L"USBOFFER_SCRIPT";

struct RunPlan {
  DWORD refused = 0;          // a system error code: nothing is started
  std::string refusal;        // what to do about it, for the error line (UTF-8)
  std::wstring application;  // the file CreateProcessW starts
  std::wstring commandLine;
  std::wstring script;  // the value kScriptVariable gets; empty when no interpreter runs
};

// What the tool learns before it decides (LearnScript).
struct ScriptFacts {
  std::wstring interpreter;  // the system folder's cmd.exe, by its full path
  std::wstring shortPath;    // the file's short (8.3) path, without \\?\; empty where it has none
};

// The facts for the file at `path`; the short path only where the path needs it.
ScriptFacts LearnScript(const std::wstring& path);

// How the file at `path` is started, or (`refused`) why it cannot be and what to do about it.
RunPlan PlanRun(const std::wstring& path, const ScriptFacts& facts);
