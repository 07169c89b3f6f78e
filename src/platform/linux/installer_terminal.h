#pragma once

// Each installer runs on a pseudo-terminal of its own whenever the tool's input is a terminal, as
// sudo's use_pty does: the tool relays the user's keys to it and its output back, gives it the
// window's size, and closes it when the installer ends. So the user's terminal is never lent:
// nothing an installer leaves behind (a reader, a new session, a group it gave the foreground)
// can read a key meant for the tool, and nothing has to be taken back from it. Job control stays
// the user's: Ctrl-C and Ctrl-\ reach the installer alone through its terminal's own mode;
// Ctrl-Z stops the installer and the tool's job together, and fg continues both.

#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <string>

#include "platform/linux/terminal_state.h"

// What the relay does with a key the user typed, by the mode of the installer's terminal now:
// its suspend key, where that terminal makes signals of keys, stops the job; any other key is
// the installer's. (A process on a terminal of a session of its own is stopped by no key: the
// kernel drops the stop for a group with no parent in its session.)
enum class KeyAction { kPass, kSuspend };
KeyAction ActOnKey(unsigned char key, const termios& installerMode);

// The user's terminal while keys are relayed: every key passes as it is typed, nothing is
// echoed or turned into a signal there, and output is written as the installer's terminal made it.
termios RelayMode(const termios& user);

class InstallerTerminal {
 public:
  // A pseudo-terminal in the mode `user` saved and the window size of the terminal on `userFd`;
  // null, with the errno in *error, where none can be made.
  static std::unique_ptr<InstallerTerminal> Open(int userFd, const TerminalState& user, int* error);
  ~InstallerTerminal();
  InstallerTerminal(const InstallerTerminal&) = delete;
  InstallerTerminal& operator=(const InstallerTerminal&) = delete;

  // The installer's side, which the installer opens as its controlling terminal.
  const std::string& path() const { return path_; }

  // Relays keys and output until `installer` has ended, its wait status then in *status; children
  // the installer left that end meanwhile are reaped. The user's mode is put back on every way
  // out. False, with errno, when the wait itself failed.
  bool RelayUntilEnded(pid_t installer, int* status);

 private:
  InstallerTerminal(int userFd, int outputFd, bool ownOutput, int master, std::string path, const termios& userMode);
  void TakeKeys();     // the user's terminal in the relay's mode, where the tool holds it
  void GiveKeysBack(); // the user's mode again
  void CopyWindowSize();
  void Suspend();

  int user_;
  int output_;
  bool ownOutput_;
  int master_;
  std::string path_;
  termios userMode_;
  bool raw_ = false;
};
