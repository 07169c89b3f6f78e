#pragma once

// Where an installer named by its bare file name is found on Linux.

#include <cstddef>
#include <string>

// Where the search ended: the script's path, or why it was not found, for the error line.
struct FoundCommand {
  std::string path;  // empty when it was found nowhere
  // Not found: ENOENT, or, as execvp says, EACCES when a folder that might hold it could not
  // be searched; `notFound` then says where the search looked.
  int error = 0;
  std::string notFound;
};

// The tool's own folder (links followed), then the absolute folders of PATH; never the
// working folder. `budget` bounds the names the trust walks look at (trusted_path.h).
FoundCommand FindCommand(const std::string& name, std::size_t* budget);
