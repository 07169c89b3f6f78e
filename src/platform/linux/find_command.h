#pragma once

// Where an installer named by its bare file name is found on Linux: its search.

#include <cstddef>
#include <string>

#include "platform/found_command.h"

// The tool's own folder (links followed), then the absolute folders of PATH; never the
// working folder. `budget` bounds the names the trust walks look at (trusted_path.h).
FoundCommand FindCommand(const std::string& name, std::size_t* budget);
