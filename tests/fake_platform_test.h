#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

// Tests of the logic over the scripted fake: a clean script before, and after, every
// scripted answer used and no misuse noticed.
class FakePlatformTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override {
    EXPECT_TRUE(fake::script.answers.empty()) << "a question was not asked";
    EXPECT_EQ(fake::problems, std::vector<std::string>{});
  }
};
