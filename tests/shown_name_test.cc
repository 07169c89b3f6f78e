/*
 * Checks that ShownName leaves readable text alone, valid UTF-8 included, and turns control
 * characters and malformed bytes into visible escapes, so that a name cannot drive the terminal it
 * is printed on.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/error_line.h"

namespace {

TEST(ShownName, ControlsAndBytesThatAreNoTextAreShownNotSent) {
  const struct {
    const char* name;
    // Some literals are split, as in "\x9b" "2K", because a hex escape would otherwise take the 2
    // as one more digit.
    std::string text, shown;
  } cases[] = {
      {"a plain folder", "/usr/local/bin", "/usr/local/bin"},
      {"a Windows path", "C:\\Tools\\bin", "C:\\Tools\\bin"},
      {"letters of other scripts", "/opt/Установка/日本", "/opt/Установка/日本"},
      {"an emoji (four bytes)", "/opt/\xf0\x9f\x98\x80", "/opt/\xf0\x9f\x98\x80"},
      {"erase the line and go back", "/x\x1b[2K\r", "/x\\x1b[2K\\r"},
      {"a window title (OSC ... BEL)", "/x\x1b]0;owned\x07", "/x\\x1b]0;owned\\x07"},
      {"tab, newline, DEL", "a\tb\nc\x7f", "a\\tb\\nc\\x7f"},
      {"a C1 CSI as UTF-8", "/x\xc2\x9b" "2K", "/x\\xc2\\x9b2K"},
      {"a lone C1 byte", "/x\x9b" "2K", "/x\\x9b2K"},
      {"a cut sequence at the end", "/x\xe6\x97", "/x\\xe6\\x97"},
      {"an overlong slash", "/x\xc0\xaf", "/x\\xc0\\xaf"},
      {"a surrogate", "/x\xed\xa0\x80", "/x\\xed\\xa0\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownName(c.text), c.shown);
  }
}

}  // namespace
