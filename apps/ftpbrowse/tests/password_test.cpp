// The password from the environment is taken once and leaves no trace there.
#include "password.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(EnvironmentPassword, IsTakenOnceAndWipedFromTheEnvironmentBlock) {
  ::setenv(ftpbrowse::kPasswordVariable, "pw-in-the-block", 1);
  // Where the variable's bytes lie; the environment keeps that memory after unsetting.
  const char *block = std::getenv(ftpbrowse::kPasswordVariable);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ftpbrowse::ObtainPassword("anna", "ftp.example.net", false), "pw-in-the-block");
  EXPECT_EQ(std::getenv(ftpbrowse::kPasswordVariable), nullptr);
  EXPECT_EQ(std::strstr(block, "pw-in-the-block"), nullptr);
  EXPECT_EQ(ftpbrowse::ObtainPassword("anna", "ftp.example.net", false), std::nullopt);
}

} // namespace
