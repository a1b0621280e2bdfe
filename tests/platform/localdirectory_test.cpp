// Reading a local directory by its full path, and the paths the boxes keep.
#include "platform/localdirectory.h"

#include "fixtures/tempdir.h"
#include "platform/inouterror.h"
#include "support/localtree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qm {
namespace {

using test::MakeEntries;

std::vector<std::pair<std::string, bool>> Read(const std::string &directory) {
  std::vector<std::pair<std::string, bool>> entries;
  for (const TLocalEntry &entry : ReadLocalDirectory(directory))
    entries.emplace_back(entry.name, entry.directory);
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(LocalDirectory, ListsEveryEntryButDotAndDotDotAndFollowsLinks) {
  test::TempDir dir;
  MakeEntries(dir.path(), {"sub/", "file", ".hidden"});
  std::filesystem::create_directory_symlink(dir.path() + "/sub", dir.path() + "/to-sub");
  std::filesystem::create_symlink(dir.path() + "/file", dir.path() + "/to-file");
  std::filesystem::create_symlink(dir.path() + "/nowhere", dir.path() + "/dangling");
  ASSERT_EQ(::mkfifo((dir.path() + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(Read(dir.path()), (std::vector<std::pair<std::string, bool>>{{".hidden", false},
                                                                         {"dangling", false},
                                                                         {"file", false},
                                                                         {"pipe", false},
                                                                         {"sub", true},
                                                                         {"to-file", false},
                                                                         {"to-sub", true}}));
}

TEST(LocalDirectory, UnreadableDirectoriesRaiseWithTheSystemsErrorNumber) {
  test::TempDir dir;
  MakeEntries(dir.path(), {"file"});
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {dir.path() + "/file", ENOTDIR},
      {dir.path() + "/missing", ENOENT},
      {dir.path() + std::string("\0/file", 6), EINVAL}, // would name the directory itself
  };
  for (const auto &c : cases) {
    try {
      ReadLocalDirectory(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const EInOutError &error) {
      EXPECT_EQ(error.ErrorCode(), c.code) << c.path;
    }
  }
}

TEST(LocalDirectory, ExpandedPathsAreAbsoluteAndCleanWithoutChangingTheCurrentDirectory) {
  const std::string here = test::CurrentDirectory();
  const std::string parent = std::filesystem::path(here).parent_path().string();
  const struct {
    std::string given;
    std::string expanded;
  } cases[] = {
      {"/usr/lib/", "/usr/lib"},
      {"/usr//lib/./x/..", "/usr/lib"},
      {"/", "/"},
      {"/..", "/"},
      {"", here},
      {".", here},
      {"..", parent},
      {"sub/../other", here + "/other"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExpandLocalPath(c.given), c.expanded) << c.given;
  EXPECT_THROW(ExpandLocalPath(std::string("/tmp\0/etc", 9)), EInOutError);
  EXPECT_EQ(test::CurrentDirectory(), here);
}

TEST(LocalDirectory, ExistenceAndProgramTests) {
  test::TempDir dir;
  MakeEntries(dir.path(), {"sub/", "plain", "tool"});
  std::filesystem::permissions(dir.path() + "/tool", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(DirectoryExists(dir.path() + "/sub"));
  EXPECT_FALSE(DirectoryExists(dir.path() + "/plain"));
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_TRUE(IsProgramFile(dir.path() + "/tool"));
  EXPECT_FALSE(IsProgramFile(dir.path() + "/plain"));
  EXPECT_FALSE(IsProgramFile(dir.path() + "/sub"));
  EXPECT_TRUE(IsHiddenName(".profile"));
  EXPECT_FALSE(IsHiddenName("profile."));
}

} // namespace
} // namespace qm
