/*
 * Words an errno value through strerror, copied into a string of its own.
 */
#include <cstring>

#include "platform/error_text.h"

std::string ErrorText(int error) { return std::strerror(error); }
