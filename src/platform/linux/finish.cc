#include "platform/finish.h"

// A terminal stays open after the tool: nothing is lost there.
void FinishProcess(const std::string&) {}
