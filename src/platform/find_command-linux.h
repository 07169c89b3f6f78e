#pragma once

// Where an installer named by its bare file name is found on Linux.

#include <string>

// The script's path: the tool's own folder (links followed), then the absolute folders of
// PATH; never the working folder. Empty when it is in none of them.
std::string FindCommand(const std::string& name);

// Where FindCommand looked, for the line of a script it did not find: a user would otherwise
// search the working folder.
std::string DescribeSearch(const std::string& name);
