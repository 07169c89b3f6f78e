#pragma once

// What the rule programs run under Wine share: a PASS or FAIL line per case and the closing
// count that the Wine suite reads (it also checks that at least one case passed).

#include <cstdio>
#include <string>

inline int g_rules_passed = 0, g_rules_failed = 0;

// One case: PASS, or FAIL with `details` on the next line.
inline void Expect(const char* name, bool ok, const std::string& details) {
  std::printf("%s: %s\n", ok ? "PASS" : "FAIL", name);
  if (!ok) std::printf("  %s\n", details.c_str());
  ++(ok ? g_rules_passed : g_rules_failed);
}

// One case that compares texts, both shown when they differ.
inline void ExpectText(const char* name, const std::string& got, const std::string& expected) {
  Expect(name, got == expected, "got:      " + got + "\n  expected: " + expected);
}

// "LABEL: N passed, M failed", and the program's exit status.
inline int Summary(const char* label) {
  std::printf("%s: %d passed, %d failed\n", label, g_rules_passed, g_rules_failed);
  return g_rules_failed == 0 ? 0 : 1;
}
