#pragma once

// Which folders are searched for an installer named by its bare file name on Windows, in what
// order, and why a folder of PATH is passed over.
//
// The exe's own folder (where the technician unpacked the scripts), the system folder and the
// Windows folder, then each absolute folder of PATH, where a script counts only when nobody but
// administrators, SYSTEM and TrustedInstaller could have put it there or changed it. The
// elevated tool must not run what a program without administrator rights could put in its way:
// PATH itself is the user's to write (HKCU\Environment), so a script found on it is judged by
// what it is, not by how PATH writes it: by its real path (links, junctions, mapped drives,
// short names, trailing spaces and dots resolved by the system), which is then the text started;
// never on a network share (its owner and permissions are what the server claims), never inside
// the user's profile (taken from the account, not from the environment); and its folder, the
// file and every folder above them up to the drive judged by their owner and permissions. The
// working folder is never searched.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/found_command.h"

// Whether `folder` lies inside one of `profiles` (the user's profile folders): any program of
// the user writes there without elevation. Compared without regard to case or a closing
// backslash; both are real paths.
bool InsideAny(const std::wstring& folder, const std::vector<std::wstring>& profiles);

// Where an entry stands on the way to a script, which decides what a grant to others lets them do.
enum class Standing {
  kScriptsFolder,  // they could add a script, or change or remove one
  kOnTheWay,       // a folder above it: they could rename or remove what lies below
  kScript,         // the file: they could write it
};

// Reads the descriptor (owner and list) of the entry at a real path into *sd (LocalFree'd by the
// caller); 0, or the error.
using ReadDescriptor = DWORD (*)(const std::wstring& path, PSECURITY_DESCRIPTOR* sd);

FoundCommand FindCommand(const std::wstring& name);
// The same with the descriptors read by `read`: a test tells what the system would, so that a
// folder Wine gives its one user can stand for one only administrators change.
FoundCommand FindCommand(const std::wstring& name, ReadDescriptor read);

// Whether an entry with security descriptor `sd`, standing where it does, can be changed only
// by administrators, SYSTEM and TrustedInstaller: its owner is one of them, and no other account
// or group holds a right that would let it change what runs (for the script's folder, on the
// files it will hold too). A descriptor without a list lets everyone.
bool OnlyAdministratorsChange(PSECURITY_DESCRIPTOR sd, Standing standing = Standing::kScriptsFolder);

// Why the script at real path `script` (drive form, no \\?\) may not run, in words for the
// line; empty when nobody but administrators could have changed it or any folder above it: its
// folder (named "it" in the words), the file, then each folder up to the drive's root.
std::string WhyNotTrusted(const std::wstring& script, ReadDescriptor read);

// The same for the folder at real path `folder` itself and every folder above it, for the
// installer's PATH.
std::string WhyFolderNotTrusted(const std::wstring& folder, ReadDescriptor read);

// Why a folder of PATH whose written or real path has a name ending in a dot or a blank is never
// searched: Windows drops those from a path given as text, so the text judged and the folder a
// start by that text reaches would differ ("C:\Tools." is judged, "C:\Tools" runs).
constexpr char kTrimmedName[] = "a folder of its way ends in a dot or a blank, which Windows drops from a path";
bool HasTrimmedName(const std::wstring& path);

// The real path of PATH folder `folder` when a script there could run by the search's rule, for
// the installer's PATH; empty when none could. `profile` is kept as the search keeps it.
std::wstring TrustedFolder(const std::wstring& folder, std::optional<std::wstring>* profile);
