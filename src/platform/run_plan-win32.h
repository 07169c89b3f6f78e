#pragma once

// How a found installer is started on Windows: a batch script through the command interpreter,
// anything else as it is.

#include <windows.h>

#include <string>

// The child's environment variable that carries a batch script's path to the interpreter.
constexpr wchar_t kScriptVariable[] = L"USBOFFER_SCRIPT";

struct RunPlan {
  std::wstring application;  // the file CreateProcessW starts
  std::wstring commandLine;
  std::wstring script;  // the value kScriptVariable gets; empty when no interpreter runs
};

// 0 with the plan for the file at `path`, or the error that keeps it from running, with what to
// do about it in *detail (UTF-8).
DWORD PlanRun(const std::wstring& path, RunPlan* plan, std::string* detail);
