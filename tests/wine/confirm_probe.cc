// Shows the tool's confirmation for the prompt given and prints its answer (yes, no or
// dismissed), so that the Wine suite can tell No (Escape) from a dismissal (close box, Alt+F4).
#include <cstdio>
#include <string>

#include "platform/confirm.h"

int main(int argc, char** argv) {
  NoAnswer noAnswer;
  const Answer answer = ConfirmYesNo(argc > 1 ? argv[1] : "", &noAnswer);
  std::printf("%s\n", answer == Answer::kYes ? "yes" : answer == Answer::kNo ? "no" : "dismissed");
  return 0;
}
