#pragma once

#include <string>

// Modal results of a Yes/No confirmation: Windows' IDYES, IDNO and IDCANCEL, which the tool
// keeps as its contract on every platform.
constexpr int kModalYes = 6;
constexpr int kModalNo = 7;
constexpr int kModalCancel = 2;

// Asks the user the Yes/No question `prompt` and blocks until answered:
// kModalYes only when the user chose Yes, kModalNo for No, kModalCancel when
// the question was dismissed without an answer. When nobody can be asked (no
// visible desktop, no dialog), the result is kModalCancel and *notShown says why.
int ConfirmYesNo(const char* prompt, std::string* notShown);
