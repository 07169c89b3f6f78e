#pragma once

#include <string>

// What a Yes/No confirmation gave: Yes, No (also Escape), or dismissed without either (the
// dialog closed, the input ended, nobody could answer).
enum class Answer { kYes, kNo, kDismissed };

// Why nobody could answer a question, for the line the tool writes then: the question could
// not be shown at all (no visible desktop, a terminal another job holds), or it was shown and
// no answer can be read (the input has ended). Both empty when the user answered or dismissed it.
struct NoAnswer {
  std::string notShown;
  std::string notRead;
};

// Asks the user the Yes/No question `prompt` and blocks until answered: kYes only when the user
// chose Yes; kDismissed also when nobody could answer it (then *noAnswer says why).
Answer ConfirmYesNo(const char* prompt, NoAnswer* noAnswer);
