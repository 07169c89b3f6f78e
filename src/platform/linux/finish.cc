#include "platform/finish.h"

// A terminal stays open after the tool: nothing is lost there.
void NoteOutcome(const char*, Outcome) {}
void FinishProcess(bool) {}
