#pragma once

// The environment an elevated installer gets on Windows. The user's own variables
// (HKCU\Environment, which any of the user's programs may write) reach the elevated tool, and an
// installer runs commands by name and names the system's places by variable: what the user
// chose must not pick what runs elevated. So PATH holds the system folder, the Windows folder
// and the PATH folders the search would trust; the variables that name the system's places
// have the system's values; and what changes how cmd or the loader behave is left out.
// Everything else passes unchanged. Pure but for ReadSystemValues, so tested from tables.

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using Variables = std::vector<std::pair<std::wstring, std::wstring>>;

// What the installer's block gets: `set` replaces a variable of the same name (or adds it),
// `leftOut` names the tool's variables that are not handed on.
struct InstallerVariables {
  Variables set;
  std::vector<std::wstring> leftOut;
};

// The system's own values, by the installer's variable names: the places the tool computes
// (SystemRoot, windir, SystemDrive, ComSpec) and those read from the machine's settings (its
// REG_EXPAND_SZ text as stored). A name missing here has no system value.
Variables ReadSystemValues();

// `value` with each %NAME% of `known` replaced (names in any case); false where it names a
// variable `known` lacks, which only the user's environment would fill.
bool ExpandWith(const std::wstring& value, const Variables& known, std::wstring* expanded);

// Every variable of the table from `system` (ReadSystemValues): set where the system has a value
// it can expand on its own, else left out, as are the names never handed on.
InstallerVariables ChooseInstallerVariables(const Variables& system);

// The installer's PATH: `systemFolder`, `windowsFolder`, then each absolute entry of `entries`
// that `trusted` gives a real path for (the text judged is the text used), each once whatever
// its case; an entry holding ';' quoted.
std::wstring InstallerSearchPath(const std::wstring& systemFolder, const std::wstring& windowsFolder,
                                 const std::vector<std::wstring>& entries,
                                 const std::function<std::wstring(const std::wstring&)>& trusted);
