#pragma once

// The environment an installer gets on Linux. Root often runs the tool with an ordinary user's
// environment (`su` without -, `sudo --preserve-env`), and an installer runs commands by name
// and starts interpreters: what the user chose must not pick the code they run as root. So, as
// sudo's secure_path and env_reset do: PATH holds only the folders the search would trust, and
// the variables that make a shell, an interpreter or the loader run other code are left out.
// Everything else passes unchanged.

#include <functional>
#include <string>
#include <vector>

// Whether the variable entry ("NAME=VALUE") is handed to the installer at all (PATH aside).
bool HandedToInstaller(const std::string& entry);

// The installer's PATH: the absolute folders of `path` that `trusted` accepts, in their order,
// each once; `fallback` (the system's default path) when none is.
std::string InstallerSearchPath(const std::string& path, const std::function<bool(const std::string& folder)>& trusted,
                                const std::string& fallback);

// The installer's environment from the tool's `own` entries: each that is handed on, in its
// order, with PATH replaced by `searchPath` (added when the tool had none).
std::vector<std::string> InstallerEnvironment(const std::vector<std::string>& own, const std::string& searchPath);
