/*
 * Turns outside names into printable text and words failure reports. ShownName walks a name
 * sequence by sequence: SequenceAt judges the bytes at each position, and Escaped spells out a
 * byte that may not appear raw.
 */
#include "platform/error_line.h"


namespace {

std::string Escaped(unsigned char c) {
  if (c == '\t') return "\\t";
  if (c == '\r') return "\\r";
  if (c == '\n') return "\\n";
  const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[c >> 4] + digits[c & 0xf];
}

// The length of the UTF-8 sequence at `at` (1 to 4), or 0 where the bytes there are none.
std::size_t SequenceAt(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length;
  unsigned long code;
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 could only begin overlong forms of ASCII, so two-byte leads start at 0xc2.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    code = code << 6 | (next & 0x3f);
  }
  // Indexed by length, the smallest code that needs so many bytes: e0 80 af decodes to 0x2f, below
  // 0x800, and is refused as overlong.
  const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code >= 0x80 && code <= 0x9f) return 0;  // C1 controls: CSI, OSC and their kin
  return length;
}

}  // namespace

std::string ShownName(const std::string& name) {
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[at]);
    const std::size_t length = SequenceAt(name, at);
    if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
      // One byte is escaped and decoding resumes at the next, so c3 41 shows as \xc3A and the
      // letter survives.
      shown += Escaped(c);
      ++at;
    } else {
      shown.append(name, at, length);
      at += length;
    }
  }
  return shown;
}

void ReportFailure(const std::string& what, int error, const std::string& consequence) {
  WriteErrorLine("Could not " + what + ", " + ErrorWords(error) + (consequence.empty() ? "" : ": " + consequence));
}
