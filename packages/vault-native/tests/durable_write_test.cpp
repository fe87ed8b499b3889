/*
 * Exercises the durable write layer on real files in a temporary directory. write_file replaces a
 * target by way of a temporary file, write_new_file and a no-replace commit refuse an existing
 * target, and stage returns a pending write that commit places and whose destruction removes its
 * temporary file. Fail points on the write, flush, rename and verify steps check that each failure
 * maps to its error code and detail prefix while leaving the target whole with no temporary file
 * behind. The last tests pin the temporary name format, content_hash and base64.
 */
#include "operations/durable_write.h"

#include <barrier>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "failpoints.h"
#include "test_support.h"

namespace tavo::vault {
namespace {

using testing::TempDir;

// Clearing fail points in TearDown keeps an action armed by one test from firing in the next.
class DurableWriteTest : public ::testing::Test {
 protected:
  TempDir temp;
  void TearDown() override { failpoints::clear_all(); }
};

// Stat must succeed, and the 07777 mask keeps the setuid, setgid and sticky bits along with the
// permissions.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST_F(DurableWriteTest, WritesCreatesMissingFoldersAndReplacesAtomically) {
  // Folders A and B do not exist yet, so the first write must create them.
  const std::string target = temp / "A/B/doc.md";
  ASSERT_TRUE(write_file(target, "first"));
  EXPECT_EQ(testing::read_text(target), "first");
  ASSERT_TRUE(write_file(target, "second, longer"));
  EXPECT_EQ(testing::read_text(target), "second, longer");
  // Empty content is a valid write, both when replacing and when creating.
  ASSERT_TRUE(write_file(target, ""));
  EXPECT_EQ(testing::read_text(target), "");
  EXPECT_TRUE(testing::temporary_leftovers(temp / "A/B").empty());
  ASSERT_TRUE(write_new_file(temp / "empty.md", ""));
  EXPECT_EQ(testing::read_text(temp / "empty.md"), "");
}

TEST_F(DurableWriteTest, WriteNewFileNeverReplacesAnExistingFile) {
  const std::string target = temp / "doc.md";
  testing::write_text(target, "original");
  auto written = write_new_file(target, "intruder");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, VaultErrorCode::AlreadyExists);
  // The detail is the target path followed by already exists.
  EXPECT_EQ(written.error().detail, target + " already exists");
  EXPECT_EQ(testing::read_text(target), "original");
  EXPECT_TRUE(testing::temporary_leftovers(temp.path()).empty());
}

TEST_F(DurableWriteTest, ANoReplaceCommitLosesToAFileCreatedAfterStaging) {
  const std::string target = temp / "doc.md";
  // Staging writes only the temporary file, so the target can still appear before commit.
  auto staged = stage(target, "late");
  ASSERT_TRUE(staged);
  testing::write_text(target, "early");
  // false asks commit not to replace; the file written after staging wins, and the temporary file
  // is removed.
  auto committed = commit(std::move(*staged), false);
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().code, VaultErrorCode::AlreadyExists);
  EXPECT_EQ(committed.error().detail, target + " already exists");
  EXPECT_EQ(testing::read_text(target), "early");
  EXPECT_TRUE(testing::temporary_leftovers(temp.path()).empty());
}

TEST_F(DurableWriteTest, ConcurrentCreatorsOfOneNameHaveExactlyOneWinner) {
  constexpr int kWriters = 8;
  for (int round = 0; round < 20; ++round) {
    const std::string target = temp / ("race-" + std::to_string(round) + ".md");
    std::vector<Result<void>> outcomes(kWriters);
    std::barrier start(kWriters);
    std::vector<std::jthread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        start.arrive_and_wait();
        outcomes[w] = write_new_file(target, "writer " + std::to_string(w));
      });
    }
    // Clearing the vector joins every jthread, so all outcomes are written before they are read.
    writers.clear();
    int winners = 0;
    std::string winner_bytes;
    for (int w = 0; w < kWriters; ++w) {
      if (outcomes[w]) {
        ++winners;
        winner_bytes = "writer " + std::to_string(w);
      } else {
        EXPECT_EQ(outcomes[w].error().code, VaultErrorCode::AlreadyExists);
      }
    }
    EXPECT_EQ(winners, 1) << "round " << round;
    // The surviving file holds exactly the one winner's bytes.
    EXPECT_EQ(testing::read_text(target), winner_bytes);
  }
  EXPECT_TRUE(testing::temporary_leftovers(temp.path()).empty());
}

TEST_F(DurableWriteTest, ARefusedRenameKeepsTheTargetAndRemovesTheTemporaryFile) {
  // A non-empty folder cannot be replaced by a file: the system refuses the rename.
  const std::string target = temp / "occupied";
  // Writing inner.md makes occupied a non-empty folder.
  testing::write_text(target + "/inner.md", "keep");
  auto written = write_file(target, "bytes");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, VaultErrorCode::ReplaceFailed);
  EXPECT_EQ(written.error().detail->rfind("while placing " + target + ": ", 0), 0u)
      << *written.error().detail;
  // The detail must also carry the system error number in an (os error ...) part.
  EXPECT_NE(written.error().detail->find("(os error "), std::string::npos);
  EXPECT_EQ(testing::read_text(target + "/inner.md"), "keep");
  EXPECT_TRUE(testing::temporary_leftovers(temp.path()).empty());
}

TEST_F(DurableWriteTest, FailuresInEveryStepLeaveTheTargetWholeAndNoTemporaryFile) {
  struct Case {
    const char* point;
    int error;
    VaultErrorCode code;
    const char* detail_prefix;
  } cases[] = {
      {"durable_write.write", ENOSPC, VaultErrorCode::DiskFull, "while writing a temporary file: "},
      {"durable_write.flush", EIO, VaultErrorCode::UnknownIo, "while flushing a temporary file: "},
      {"durable_write.rename", EACCES, VaultErrorCode::ReplaceFailed, "while placing "},
  };
  // The same target is reused; each case maps its errno to a code: ENOSPC to DiskFull, EIO to
  // UnknownIo, and EACCES on rename to ReplaceFailed.
  const std::string target = temp / "doc.md";
  testing::write_text(target, "old bytes");
  for (const auto& c : cases) {
    failpoints::clear_all();
    // The action returns the errno on every hit, so the step fails on its first call.
    failpoints::set(c.point, [&] { return c.error; });
    auto written = write_file(target, "new bytes");
    ASSERT_FALSE(written.has_value()) << c.point;
    EXPECT_EQ(written.error().code, c.code) << c.point;
    EXPECT_EQ(written.error().detail->rfind(c.detail_prefix, 0), 0u) << *written.error().detail;
    EXPECT_EQ(testing::read_text(target), "old bytes") << c.point;
    EXPECT_EQ(testing::temporary_leftovers(temp.path()), std::vector<std::string>{}) << c.point;
  }
}

TEST_F(DurableWriteTest, AReadBackThatDiffersIsAVerificationFailure) {
  const std::string target = temp / "doc.md";
  // The verify fail point runs ahead of the read-back, so rewriting the target here makes it
  // differ from what was written.
  failpoints::set("durable_write.verify", [&] {
    testing::write_text(target, "changed behind our back");
    return 0;
  });
  auto written = write_file(target, "what we wrote");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, VaultErrorCode::VerificationFailed);
  EXPECT_EQ(written.error().detail, target + " does not contain what was written");

  failpoints::clear_all();
  testing::write_text(target, "abc");
  EXPECT_TRUE(verify(target, "abc"));
  EXPECT_EQ(verify(target, "abd").error().code, VaultErrorCode::VerificationFailed);
  // A prefix of the expected bytes also fails, so length counts as well as content.
  EXPECT_EQ(verify(target, "ab").error().code, VaultErrorCode::VerificationFailed);
  // A missing file is NotFound, not a verification failure.
  auto missing = verify(temp / "none.md", "abc");
  EXPECT_EQ(missing.error().code, VaultErrorCode::NotFound);
  EXPECT_EQ(missing.error().detail->rfind("while verifying a write: ", 0), 0u);
}

TEST_F(DurableWriteTest, StagingRefusesTargetsWithoutAParentOrUnderAFile) {
  // A bare name has no parent directory and is refused as PathInvalid.
  auto no_parent = write_file("doc.md", "x");
  ASSERT_FALSE(no_parent.has_value());
  EXPECT_EQ(no_parent.error().code, VaultErrorCode::PathInvalid);
  EXPECT_EQ(no_parent.error().detail, "A write target must have a parent directory");

  testing::write_text(temp / "file", "x");
  // A parent path that runs through a regular file fails while creating directories and is
  // reported as NotFound.
  auto under_file = write_file(temp / "file/doc.md", "x");
  ASSERT_FALSE(under_file.has_value());
  EXPECT_EQ(under_file.error().code, VaultErrorCode::NotFound);
  EXPECT_EQ(under_file.error().detail->rfind("while creating a directory: ", 0), 0u);
}

TEST_F(DurableWriteTest, AReplacedFileKeepsItsPermissionBits) {
  const std::string target = temp / "private.md";
  // Each replacement keeps the mode the old file had; two modes are checked in turn.
  testing::write_text(target, "secret");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(write_file(target, "still secret"));
  EXPECT_EQ(mode_of(target), 0600u);

  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(write_file(target, "shared with the group"));
  EXPECT_EQ(mode_of(target), 0640u);
}

TEST_F(DurableWriteTest, UncommittedStagedWritesRemoveTheirTemporaryFile) {
  {
    auto staged = stage(temp / "doc.md", "bytes");
    ASSERT_TRUE(staged);
    // While the staged write lives, exactly one temporary file exists, and it holds the bytes.
    EXPECT_EQ(testing::temporary_leftovers(temp.path()).size(), 1u);
    EXPECT_EQ(testing::read_text(staged->temporary_path()), "bytes");
  }
  // Leaving the scope without commit removes that file and never creates the target.
  EXPECT_TRUE(testing::temporary_leftovers(temp.path()).empty());
  EXPECT_FALSE(testing::exists(temp / "doc.md"));
}

TEST(TemporaryNameTest, NamesNeverRepeatWithinAProcess) {
  const std::string first = next_temporary_name();
  const std::string second = next_temporary_name();
  EXPECT_NE(first, second);
  // Names start with .tavo-tmp- and the process id, so names from different processes differ in
  // that part.
  const std::string prefix = ".tavo-tmp-" + std::to_string(::getpid()) + "-";
  ASSERT_EQ(first.rfind(prefix, 0), 0u);
  // <counter>-<nanoseconds>, both decimal; the counters of consecutive names differ by one.
  auto counter_of = [&](const std::string& name) {
    // The counter is the decimal run between the prefix and the next dash.
    return std::stoull(name.substr(prefix.size(), name.find('-', prefix.size()) - prefix.size()));
  };
  EXPECT_EQ(counter_of(second), counter_of(first) + 1);
  // After the prefix only digits and dashes may appear.
  EXPECT_EQ(first.find_first_not_of("0123456789-", prefix.size()), std::string::npos);
}

TEST(ContentHashTest, IsPrefixedLowerCaseSha256OfTheExactBytes) {
  EXPECT_EQ(content_hash(""),
            "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(content_hash("abc"),
            "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 71 is the seven characters of sha256: plus 64 hex digits.
  EXPECT_EQ(content_hash("a\nb\n").size(), 71u);
  // Line ends are part of the bytes, so CRLF and LF text hash differently.
  EXPECT_NE(content_hash("a\r\nb\r\n"), content_hash("a\nb\n"));
  EXPECT_NE(content_hash("\xEF\xBB\xBF" "a"), content_hash("a")) << "a BOM is part of the bytes";
}

TEST(Base64Test, EncodesAndDecodesTheStandardAlphabetWithPadding) {
  // Padding follows the input length: one byte gives two characters and ==, two bytes give three
  // and =, three give four and none; the last case uses the + and / characters.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\x00", 3), "+/8A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
  std::string long_bytes(100, 'x');
  EXPECT_EQ(base64_encode(long_bytes).find('\n'), std::string::npos);
  // Refused: a length that is not a multiple of four, too much padding, nonzero bits left over
  // after the last byte, a character outside the alphabet, padding before the end, and the
  // URL-safe - and _.
  for (const char* bad : {"Zg=", "Z===", "Zh==", "Zm9v!A==", "Zg==Zg==", "-_8A"}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tavo::vault
