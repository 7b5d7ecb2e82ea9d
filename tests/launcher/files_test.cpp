/*
 * Tests the launcher's file helpers where files are read-only, and the lock that keeps two
 * launchers out of one folder. The copy helpers return an error that is false on success, which is
 * why their results are checked with ASSERT_FALSE and EXPECT_FALSE.
 */
#include <gtest/gtest.h>

#include "launcher/run/file_utilities.h"
#include "launcher/system/folder_lock.h"
#include "support/files.h"
#include "tests/support/temp_folder.h"

namespace loader {
namespace {

namespace fs = std::filesystem;

bool Writable(const fs::path& file) {
  return (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// A release unpacked by a tool that keeps the attribute, or copied off a read-only share.
TEST(ReadOnlyFiles, AreReplacedAndRemovedAndTheirCopiesCanBeWritten) {
  const sarn::test::TempFolder temp;
  const fs::path source = temp / "release/expected.txt";
  const fs::path copy = temp / "pack/expected.txt";
  ASSERT_TRUE(sarn::WriteFileText(source, "list"));
  fs::permissions(source, fs::perms::owner_read);
  fs::create_directories(copy.parent_path());
  // The first pass creates the copy, the second has to replace it. The copy must not inherit the
  // missing write permission of its source, or later builds would stumble over it.
  for (int build = 0; build < 2; ++build) {
    ASSERT_FALSE(CopyOver(source, copy)) << build;
    EXPECT_TRUE(Writable(copy)) << build;
  }
  ASSERT_TRUE(sarn::WriteFileText(temp / "release/app/sarn", "program"));
  fs::permissions(temp / "release/app/sarn", fs::perms::owner_read);
  for (int build = 0; build < 2; ++build) {
    ASSERT_FALSE(CopyFolder(temp / "release/app", temp / "pack/app")) << build;
  }

  // Now the target itself is read-only, as an earlier copy may have left it.
  fs::permissions(copy, fs::perms::owner_read);
  EXPECT_FALSE(CopyOver(source, copy));
  fs::permissions(copy, fs::perms::owner_read);
  fs::permissions(temp / "pack/app/sarn", fs::perms::owner_read);
  RemoveAll(temp / "pack");
  EXPECT_FALSE(fs::exists(temp / "pack"));
  RemoveAll(temp / "release");
  EXPECT_FALSE(fs::exists(temp / "release"));
}

TEST(FolderLock, HasOneHolderAtATime) {
  const sarn::test::TempFolder temp;
  const fs::path lock_file = temp / "launcher.lock";
  std::string reason;
  std::unique_ptr<FolderLock> first = FolderLock::Take(lock_file, reason);
  ASSERT_TRUE(first) << reason;
  EXPECT_FALSE(FolderLock::Take(lock_file, reason));
  // An empty reason means that someone else holds the lock. A lock file that cannot be opened at
  // all gives a reason, as in the last case, so a caller can tell the two apart.
  EXPECT_EQ(reason, "");
  first.reset();
  // The lock taken here is released again at the end of the statement.
  EXPECT_TRUE(FolderLock::Take(lock_file, reason)) << reason;
  EXPECT_FALSE(FolderLock::Take(temp / "absent/launcher.lock", reason));
  EXPECT_NE(reason, "");
}

}  // namespace
}  // namespace loader
