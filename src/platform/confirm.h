#pragma once

#include <string>

// Modal results of a Yes/No confirmation: Windows' IDYES, IDNO and IDCANCEL, which the tool
// keeps as its contract on every platform.
constexpr int kModalYes = 6;
constexpr int kModalNo = 7;
constexpr int kModalCancel = 2;

// Why nobody could answer a question, for the line the tool writes then: the question could
// not be shown at all (no visible desktop, a terminal another job holds), or it was shown and
// no answer can be read (the input has ended). Both empty when the user answered or dismissed it.
struct NoAnswer {
  std::string notShown;
  std::string notRead;
};

// Asks the user the Yes/No question `prompt` and blocks until answered:
// kModalYes only when the user chose Yes, kModalNo for No, kModalCancel when
// the question was dismissed, or nobody could answer it (then *noAnswer says why).
int ConfirmYesNo(const char* prompt, NoAnswer* noAnswer);
