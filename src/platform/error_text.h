#pragma once

#include <string>

// The system's text for a platform error code, on one line.
std::string ErrorText(int error);
