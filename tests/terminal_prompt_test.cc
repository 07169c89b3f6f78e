#include "platform/linux/terminal_prompt.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sched.h>
#include <sys/syscall.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/confirm.h"
#include "platform/process.h"
#include "prepared_as_tool.h"
#include "test_support.h"

namespace {

// Feeds `input` through a pipe, asks once, and keeps what was shown and what
// input the question left unread.
struct Asked {
  std::optional<Answer> result;
  std::string shown;
  std::string left;
};

Asked Ask(const std::string& input, bool close_input = true, const QuestionWait& wait = QuestionWait()) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  // A writer of its own, as a terminal would be: inputs may exceed a pipe's buffer.
  std::thread writer([&] {
    for (std::size_t done = 0; done < input.size();) {
      const ssize_t n = write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (close_input) close(in[1]);
  });
  std::string shown;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) shown.append(chunk, static_cast<std::size_t>(n));
  });
  TerminalInput terminal = {in[0], false};
  const std::optional<Answer> result = AskYesNo(terminal, out[1], "Do you to install (KX4 Reader Board)?", -1, wait);
  close(out[1]);
  reader.join();
  writer.join();
  if (!close_input) close(in[1]);
  Asked asked{result, shown, ""};
  char chunk[4096];
  for (ssize_t n; (n = read(in[0], chunk, sizeof chunk)) > 0;) asked.left.append(chunk, static_cast<std::size_t>(n));
  close(in[0]);
  close(out[0]);
  return asked;
}

const char kQuestion[] = "Confirm: Do you to install (KX4 Reader Board)? [Y/n] ";

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(TerminalPrompt, AnswersAndWhatTheyMean) {
  const struct {
    const char* input;
    Answer result;
    int asked;  // how often the question was shown
  } cases[] = {
      {"\n", Answer::kYes, 1},
      {"y\n", Answer::kYes, 1},
      {"Y\n", Answer::kYes, 1},
      {"yes\n", Answer::kYes, 1},
      {"YeS\r\n", Answer::kYes, 1},
      {"  y \n", Answer::kYes, 1},
      {" \t    yes  \t          \r\n", Answer::kYes, 1},
      {"n\n", Answer::kNo, 1},
      {"NO\n", Answer::kNo, 1},
      {"   no                    \n", Answer::kNo, 1},
      {"\x1b\n", Answer::kNo, 1},
      {"  \x1b \t \n", Answer::kNo, 1},
      // An arrow key or Alt+key after a word, or an escape sequence alone, is no answer.
      {"yes\x1b[A\nn\n", Answer::kNo, 2},
      {"\x1b[A\ny\n", Answer::kYes, 2},
      {"\x1by\n\n", Answer::kYes, 2},
      {"y es\nyes\n", Answer::kYes, 2},
      // Only the whole word: a part of one, or more than one, asks again.
      {"ye\nn\n", Answer::kNo, 2},
      {"yeah\nn\n", Answer::kNo, 2},
      {"yess\nn\n", Answer::kNo, 2},
      {"no!\ny\n", Answer::kYes, 2},
      {"nn\ny\n", Answer::kYes, 2},
      {"", Answer::kDismissed, 1},
      {"y", Answer::kDismissed, 1},
      {"yes please", Answer::kDismissed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    const Asked asked = Ask(c.input);
    EXPECT_EQ(asked.result, c.result);
    // The end of input ends the question's line too.
    EXPECT_EQ(asked.shown, Repeated(kQuestion, c.asked) + (c.result == Answer::kDismissed ? "\n" : ""));
  }
}

// A clock that moves on by `g_step` each time it is read: the question is drawn at one reading
// and its Enter comes at the next.
std::chrono::steady_clock::time_point g_clock;
std::chrono::milliseconds g_step;
std::chrono::steady_clock::time_point Tick() { return g_clock += g_step; }

TEST(TerminalPrompt, AnEnterAloneSoonAfterTheQuestionIsThrownAwayAndTheQuestionDrawnAgain) {
  const struct {
    const char* name;
    const char* input;
    int afterMs;  // from the question drawn to the line read
    Answer result;
    int asked;
  } cases[] = {
      {"the second Enter of a double press", "\nn\n", 150, Answer::kNo, 2},
      {"one just before the window ends", "\nn\n", kHastyEnterMs - 1, Answer::kNo, 2},
      {"once the window has ended: Yes", "\nn\n", kHastyEnterMs, Answer::kYes, 1},
      {"a key held down: each thrown away", "\n\n\nn\n", 10, Answer::kNo, 4},
      {"an explicit Yes counts at once", "y\n", 10, Answer::kYes, 1},
      {"an explicit No counts at once", "n\n", 10, Answer::kNo, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_step = std::chrono::milliseconds(c.afterMs);
    QuestionWait wait;
    wait.hastyMs = kHastyEnterMs;
    wait.now = Tick;
    const Asked asked = Ask(c.input, true, wait);
    EXPECT_EQ(asked.result, c.result);
    EXPECT_EQ(asked.shown, Repeated(kQuestion, c.asked));
  }
}

TEST(TerminalPrompt, AsksAgainUntilItGetsAnAnswer) {
  const std::string nul_y("y\0\n", 3);
  const Asked asked = Ask("maybe\n" + nul_y + "\x01\x02\n" + std::string(10000, 'y') + "\nn\n");
  EXPECT_EQ(asked.result, Answer::kNo);
  EXPECT_EQ(asked.shown, Repeated(kQuestion, 5));
}

TEST(TerminalPrompt, LeavesTheRestOfTheInputForTheInstaller) {
  const Asked asked = Ask("yes\ninstaller input\n", false);
  EXPECT_EQ(asked.result, Answer::kYes);
  EXPECT_EQ(asked.left, "installer input\n");
}

TEST(TerminalPrompt, HugeLineWithoutNewlineEndsInCancel) {
  const Asked asked = Ask(std::string(1 << 20, 'y'));
  EXPECT_EQ(asked.result, Answer::kDismissed);
  EXPECT_EQ(asked.shown, std::string(kQuestion) + "\n");
}

TEST(TerminalPrompt, OnceInputHasEndedLaterQuestionsAreDeclinedOnTheirOwnLines) {
  TempFolder folder;
  const std::string shown = folder / "shown";
  const int out = open(shown.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(out, 0);
  TerminalInput closed = {-1, false};
  EXPECT_EQ(AskYesNo(closed, out, "A?"), Answer::kDismissed);
  EXPECT_TRUE(closed.ended);
  const int null_in = open("/dev/null", O_RDONLY);
  TerminalInput empty = {null_in, false};
  EXPECT_EQ(AskYesNo(empty, out, "B?"), Answer::kDismissed);
  // The descriptor is not read again: even one with an answer waiting declines now.
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(write(in[1], "y\n", 2), 2);
  close(in[1]);
  empty.fd = in[0];
  EXPECT_EQ(AskYesNo(empty, out, "C?"), Answer::kDismissed);
  char left[4];
  EXPECT_EQ(read(in[0], left, sizeof left), 2);
  EXPECT_EQ(ReadFile(shown), "Confirm: A? [Y/n] \nConfirm: B? [Y/n] \nConfirm: C? [Y/n] \n");
  for (int fd : {out, null_in, in[0]}) close(fd);
}

TEST(TerminalPrompt, InputThatIsNotReadyYetIsWaitedFor) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // Whoever shares the descriptor made it non-blocking; the answer comes later.
  ASSERT_EQ(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
  // The answer is typed once the question is out and the asking thread sleeps, waiting for
  // input: its first read found nothing. The line's end comes in a write of its own.
  const std::string asking = "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/stat";
  std::thread typist([&] {
    char question[64];
    EXPECT_GT(read(out[0], question, sizeof question), 0);
    for (std::string stat; (stat = ReadFile(asking)).find(") S ") == std::string::npos;) sched_yield();
    EXPECT_EQ(write(in[1], "y", 1), 1);
    EXPECT_EQ(write(in[1], "\n", 1), 1);
  });
  TerminalInput terminal = {in[0], false};
  EXPECT_EQ(AskYesNo(terminal, out[1], "?"), Answer::kYes);
  typist.join();
  EXPECT_FALSE(terminal.ended);
  EXPECT_EQ(fcntl(in[0], F_GETFL) & O_NONBLOCK, O_NONBLOCK) << "the descriptor's flags are not ours";
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(TerminalPrompt, AQuestionNobodyReadsStillTakesItsAnswer) {
  const PreparedAsTool tool;
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // the reader of the question is gone
  ASSERT_EQ(write(in[1], "n\n", 2), 2);
  TerminalInput terminal = {in[0], false};
  EXPECT_EQ(AskYesNo(terminal, out[1], "?"), Answer::kNo);
  for (int fd : {in[0], in[1], out[1]}) close(fd);
}

}  // namespace
