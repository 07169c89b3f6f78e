#pragma once

#include <string>

// The system's text for a platform error code, on one line, in UTF-8.
std::string ErrorText(int error);
