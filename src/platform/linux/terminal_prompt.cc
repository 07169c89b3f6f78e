#include "platform/linux/terminal_prompt.h"

#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/confirm.h"

namespace {

// Waits for room when the output is non-blocking: on a terminal, standard input and error
// often share one open file, so whoever set the input so set the question's output too.
void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready = {fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return;  // nobody reads the prompt; the answer still decides
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

enum class Byte { kRead, kEnd, kInterrupted };

// One byte, waiting for it when the input is non-blocking: an installer may have left
// the shared descriptor so, and its flags are not ours to change. A failed read is never
// tried again: it ends the input. On a terminal the question holds, a key is awaited with the
// stop signals let through, and a stop, or the background's EIO, interrupts the read.
Byte ReadByte(TerminalInput& in, const QuestionWait& wait, char& c) {
  for (;;) {
    if (wait.stopped != nullptr && *wait.stopped) return Byte::kInterrupted;
    if (wait.mask != nullptr) {
      pollfd ready = {in.fd, POLLIN, 0};
      if (ppoll(&ready, 1, nullptr, wait.mask) < 0 && errno == EINTR) continue;
    }
    const ssize_t n = read(in.fd, &c, 1);
    if (n == 1) return Byte::kRead;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO && wait.mask != nullptr) {
      in.error = EIO;
      return Byte::kInterrupted;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait.mask != nullptr) continue;  // ppoll above waits
      pollfd ready = {in.fd, POLLIN, 0};
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    in.error = n < 0 ? errno : 0;
    return Byte::kEnd;
  }
}

enum class Line { kEmpty, kYes, kNo, kOther, kEnd, kInterrupted };

// Reads one line a byte at a time, never past its newline: an installer started next
// shares this input and must find the rest of it. The line is one word with blanks
// around it; only the word's first few bytes are kept, so an endless line costs no memory.
Line ReadAnswer(TerminalInput& in, const QuestionWait& wait) {
  char word[4];
  std::size_t length = 0;
  bool overlong = false;
  bool wordEnded = false;  // blanks after the word: anything more is no answer
  for (char c;;) {
    const Byte got = ReadByte(in, wait, c);
    if (got == Byte::kInterrupted) return Line::kInterrupted;
    if (got == Byte::kEnd) break;
    for (const auto& key : wait.signalKeys) {
      if (key[1] != 0 && static_cast<unsigned char>(c) == key[1]) raise(key[0]);
    }
    if (c == '\n') {
      if (overlong) return Line::kOther;
      auto is = [&](const char* answer) {
        // The whole word, NUL bytes included, so "y\0" is no Yes.
        return length == std::strlen(answer) && strncasecmp(word, answer, length) == 0;
      };
      if (length == 0) return Line::kEmpty;
      if (is("y") || is("yes")) return Line::kYes;
      // Escape alone declines; an arrow key or Alt+key in the line is no answer.
      if (is("n") || is("no") || is("\x1b")) return Line::kNo;
      return Line::kOther;
    }
    if (IsBlank(c)) {
      wordEnded = length > 0;
    } else if (wordEnded || length == sizeof word) {
      overlong = true;
    } else {
      word[length++] = c;
    }
  }
  return Line::kEnd;  // an unfinished line is no answer
}

}  // namespace

std::string QuestionText(const char* prompt) { return std::string("Confirm: ") + prompt + " [Y/n] "; }

std::optional<Answer> AskYesNo(TerminalInput& in, int out, const char* prompt, int copy, const QuestionWait& wait) {
  const std::string question = QuestionText(prompt);
  auto show = [out, copy](const std::string& text) {
    WriteAll(out, text);
    if (copy >= 0) WriteAll(copy, text);
  };
  for (;;) {
    if (in.ended) {
      // Declined without reading; the newline keeps the next output off this line.
      show(question + "\n");
      return Answer::kDismissed;
    }
    show(question);
    const auto drawn = wait.now();
    switch (ReadAnswer(in, wait)) {
      case Line::kEmpty:
        if (wait.now() - drawn < std::chrono::milliseconds(wait.hastyMs)) break;
        return Answer::kYes;
      case Line::kYes:
        return Answer::kYes;
      case Line::kNo:
        return Answer::kNo;
      case Line::kEnd:
        in.ended = true;
        show("\n");
        return Answer::kDismissed;
      case Line::kInterrupted:
        return std::nullopt;
      case Line::kOther:
        break;
    }
  }
}
