/*
 * Checks the platform layer's directory listing and hard-link creation on real temporary folders.
 * Failures carry the errno value in number.
 */
#include "platform/directory.h"

#include <algorithm>
#include <cerrno>

#include <gtest/gtest.h>

#include "test_support.h"

namespace tavo::vault::platform {
namespace {

using tavo::vault::testing::TempDir;

// Each entry is typed by itself: both links report Symlink whatever they point at, including the
// dangling one.
TEST(DirectoryTest, ListsEntriesWithTheirOwnTypesWithoutFollowingLinks) {
  TempDir temp;
  testing::write_text(temp / "a.md", "x");
  testing::make_dirs(temp / "folder/inner");
  testing::make_symlink(temp / "folder", temp / "to-folder");
  testing::make_symlink(temp / "missing", temp / "dangling");

  auto entries = list_directory(temp.path());
  ASSERT_TRUE(entries.has_value());
  // The listing order is not fixed, so it is sorted by name before comparing.
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  std::vector<std::pair<std::string, EntryType>> seen;
  for (const auto& e : *entries) seen.emplace_back(e.name, e.type);
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, EntryType>>{{"a.md", EntryType::File},
                                                            {"dangling", EntryType::Symlink},
                                                            {"folder", EntryType::Directory},
                                                            {"to-folder", EntryType::Symlink}}));

  // An empty folder lists as an empty vector, not an error.
  auto empty = list_directory(temp / "folder/inner");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(list_directory(temp / "nope").error().number, ENOENT);
  EXPECT_EQ(list_directory(temp / "a.md").error().number, ENOTDIR);
}

// An existing destination is never overwritten: the link fails with EEXIST and b keeps its bytes.
TEST(DirectoryTest, HardLinksNeverReplace) {
  TempDir temp;
  testing::write_text(temp / "a", "first");
  testing::write_text(temp / "b", "second");
  ASSERT_TRUE(create_hard_link(temp / "a", temp / "c").has_value());
  EXPECT_EQ(testing::read_text(temp / "c"), "first");
  EXPECT_EQ(create_hard_link(temp / "a", temp / "b").error().number, EEXIST);
  EXPECT_EQ(testing::read_text(temp / "b"), "second");
}

}  // namespace
}  // namespace tavo::vault::platform
