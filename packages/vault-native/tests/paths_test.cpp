/*
 * Tests the path rules, using checked cases and a real folder tree. Parsing turns a Vault-relative
 * path into segments, or refuses it with a code and detail and echoes the input unchanged. Other
 * checks refuse the control folder as a first segment, validate identifiers, and compare absolute
 * paths by whole components. Resolution runs against a real vault folder and a separate outside
 * folder, with symbolic links between them showing which links may be followed for existing and
 * for new items.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tavo::vault {
namespace {

using testing::TempDir;

// One refused input paired with the code and detail it must produce.
struct Refusal {
  const char* text;
  VaultErrorCode code;
  const char* detail;
};

// The codes split by kind of refusal. Absolute, drive and upward paths get PathEscapesVault. Empty
// paths, . segments, empty segments, control or unportable characters, device names and a trailing
// space or period get PathInvalid.
TEST(ParseVaultPathTest, RefusesEveryBrokenRuleWithItsMessageAndTheTextAsGiven) {
  // A trailing slash leaves an empty segment. A drive is one letter and a colon in either case;
  // with a digit before the colon, the character rule refuses it instead. Device names match in
  // any case and with anything after the first dot. Messages about a segment quote only that
  // segment.
  const Refusal cases[] = {
      {"", VaultErrorCode::PathInvalid, "A Vault path cannot be empty"},
      {"/a.md", VaultErrorCode::PathEscapesVault,
       "A Vault path must be relative, and this one is absolute"},
      {"\\a.md", VaultErrorCode::PathEscapesVault,
       "A Vault path must be relative, and this one is absolute"},
      {"c:notes.md", VaultErrorCode::PathEscapesVault,
       "A Vault path must be relative, and this one names a drive"},
      {"Z:", VaultErrorCode::PathEscapesVault,
       "A Vault path must be relative, and this one names a drive"},
      {"Notes/../a.md", VaultErrorCode::PathEscapesVault, "A Vault path cannot traverse upwards"},
      {"Notes/./a.md", VaultErrorCode::PathInvalid, "A Vault path cannot contain a `.` segment"},
      {"Notes//a.md", VaultErrorCode::PathInvalid, "A Vault path cannot contain an empty segment"},
      {"Notes/", VaultErrorCode::PathInvalid, "A Vault path cannot contain an empty segment"},
      {"Notes\\Ideas\\\x01.md", VaultErrorCode::PathInvalid,
       "A Vault path cannot contain control characters"},
      {"a\x7f.md", VaultErrorCode::PathInvalid, "A Vault path cannot contain control characters"},
      {"a\xc2\x85.md", VaultErrorCode::PathInvalid,
       "A Vault path cannot contain control characters"},
      {"Notes/what?.md", VaultErrorCode::PathInvalid,
       "\"what?.md\" contains a character not usable on every platform"},
      {"a|b", VaultErrorCode::PathInvalid, "\"a|b\" contains a character not usable on every platform"},
      {"1:x", VaultErrorCode::PathInvalid, "\"1:x\" contains a character not usable on every platform"},
      {"aux.md", VaultErrorCode::PathInvalid, "\"aux.md\" is a reserved device name on Windows"},
      {"Nul", VaultErrorCode::PathInvalid, "\"Nul\" is a reserved device name on Windows"},
      {"LPT9.txt", VaultErrorCode::PathInvalid, "\"LPT9.txt\" is a reserved device name on Windows"},
      {"Lpt3.txt.bak", VaultErrorCode::PathInvalid,
       "\"Lpt3.txt.bak\" is a reserved device name on Windows"},
      {"Notes/draft.", VaultErrorCode::PathInvalid,
       "\"draft.\" ends with a space or a period, which Windows cannot store"},
      {"draft ", VaultErrorCode::PathInvalid,
       "\"draft \" ends with a space or a period, which Windows cannot store"},
      // The first broken segment decides, in segment order.
      {"a./../b", VaultErrorCode::PathInvalid,
       "\"a.\" ends with a space or a period, which Windows cannot store"},
  };
  // The error path must be the input as given, backslashes included, not a normalized form.
  for (const auto& c : cases) {
    auto parsed = parse_vault_path(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().code, c.code) << c.text;
    EXPECT_EQ(parsed.error().detail, c.detail) << c.text;
    EXPECT_EQ(parsed.error().path, c.text) << "the path is the text exactly as given";
  }
}

TEST(ParseVaultPathTest, AcceptsPortableNamesAndBackslashSeparators) {
  using Segments = std::vector<std::string>;
  // These sit just beside the refusals and are all accepted: names that only start with a device
  // name, COM and LPT with 0 or 10, a leading blank, a leading dot, and the control folder name
  // below the top level. Backslashes split segments as slashes do.
  const std::pair<const char*, Segments> cases[] = {
      {"Notes\\Ideas\\a.md", {"Notes", "Ideas", "a.md"}},
      {"auxiliary.md", {"auxiliary.md"}},
      {"com10.md", {"com10.md"}},
      {"com0", {"com0"}},
      {"lpt0", {"lpt0"}},
      {"console.md", {"console.md"}},
      {" leading blank.md", {" leading blank.md"}},
      {".hidden", {".hidden"}},
      {"Notes/.tavo/x.md", {"Notes", ".tavo", "x.md"}},
      {"Ünïcode ✓/ß.md", {"Ünïcode ✓", "ß.md"}},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = parse_vault_path(text);
    ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error().detail.value_or("");
    // Segments come back as separate strings, with non-ASCII text kept byte for byte.
    EXPECT_EQ(*parsed, expected) << text;
  }
}

TEST(CheckNotControlTest, RefusesTheControlDirectoryOnlyAsFirstSegment) {
  // The control folder is refused alone, followed by a slash, or followed by a backslash.
  for (const char* text : {".tavo/vault.json", ".tavo", ".tavo\\threads"}) {
    auto checked = check_not_control(text);
    ASSERT_FALSE(checked.has_value()) << text;
    EXPECT_EQ(checked.error().code, VaultErrorCode::PathInvalid);
    EXPECT_EQ(checked.error().detail, std::string(kControlDirectoryRefusal));
    EXPECT_EQ(checked.error().path, text);
  }
  // Below the top level the same name is an ordinary folder.
  EXPECT_TRUE(check_not_control("Notes/.tavo").has_value());
  EXPECT_TRUE(check_not_control(".TAVO").has_value()) << "the comparison is case-sensitive";
  // The text is parsed first, so an escaping path is reported as escaping rather than as the
  // control folder.
  EXPECT_EQ(check_not_control("../x").error().code, VaultErrorCode::PathEscapesVault);
}

TEST(CheckIdentifierTest, EnforcesLengthCharactersAndDirectoryReferences) {
  // 128 characters is the longest identifier accepted.
  const std::string longest(128, 'a');
  EXPECT_TRUE(check_identifier("Vault id", longest).has_value());
  EXPECT_TRUE(check_identifier("draft key", "0198-ab_CD").has_value());
  // A dot is refused specially only as the whole . or .. forms. Anywhere else it fails the
  // character rule, as do spaces, slashes and non-ASCII letters.
  const std::pair<std::string, const char*> refusals[] = {
      {"", "A Vault id cannot be empty"},
      {longest + "a", "A Vault id is too long to be an identifier"},
      {".", "A Vault id cannot be a directory reference"},
      {"..", "A Vault id cannot be a directory reference"},
      {"a.b", "A Vault id may contain only letters, digits, '-' and '_'"},
      {"a b", "A Vault id may contain only letters, digits, '-' and '_'"},
      {"a/b", "A Vault id may contain only letters, digits, '-' and '_'"},
      {"é", "A Vault id may contain only letters, digits, '-' and '_'"},
  };
  for (const auto& [text, detail] : refusals) {
    auto checked = check_identifier("Vault id", text);
    ASSERT_FALSE(checked.has_value()) << text;
    EXPECT_EQ(checked.error().code, VaultErrorCode::PathInvalid);
    EXPECT_EQ(checked.error().detail, detail);
    // Identifier refusals carry no path member.
    EXPECT_FALSE(checked.error().path.has_value());
  }
  // The label is placed into each message as given after "A".
  EXPECT_EQ(check_identifier("operation id", "").error().detail, "A operation id cannot be empty");
}

TEST(PathComparisonTest, ComparesWholeComponents) {
  // Containment compares whole components, so rootless is outside root even though it shares the
  // prefix, and a path counts as inside itself.
  EXPECT_TRUE(is_inside("/v/root", "/v/root"));
  EXPECT_TRUE(is_inside("/v/root", "/v/root/a/b"));
  EXPECT_TRUE(is_inside("/v/root/", "/v/root/a"));
  EXPECT_FALSE(is_inside("/v/root", "/v/rootless/a"));
  EXPECT_FALSE(is_inside("/v/root/a", "/v/root"));
  EXPECT_TRUE(is_inside("/", "/anything"));
  // same_path ignores a trailing slash and doubled slashes but keeps case.
  EXPECT_TRUE(same_path("/v/root", "/v/root/"));
  EXPECT_TRUE(same_path("/v//root", "/v/root"));
  EXPECT_FALSE(same_path("/v/root", "/v/Root"));
}

class ResolveTest : public ::testing::Test {
 protected:
  // outside is a second temporary folder holding a file the links below point at. Members are
  // built in declaration order, so temp exists before root is computed from it.
  TempDir outside;
  TempDir temp;
  std::string root = temp / "vault";
  void SetUp() override {
    testing::make_dirs(root + "/Notes/Ideas");
    testing::make_dirs(root + "/Other");
    testing::write_text(root + "/Notes/a.md", "a");
    testing::write_text(outside.path() + "/secret.md", "s");
  }
};

TEST_F(ResolveTest, ResolvesExistingItemsInsideTheRoot) {
  // The result is the full path under the root with slashes, whatever separator the input used.
  EXPECT_EQ(resolve_existing(root, "Notes/a.md"), root + "/Notes/a.md");
  EXPECT_EQ(resolve_existing(root, "Notes\\Ideas"), root + "/Notes/Ideas");
  auto missing = resolve_existing(root, "Notes/none.md");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, VaultErrorCode::NotFound);
  // The filesystem error is wrapped with a fixed prefix, and the Vault path stays as given.
  EXPECT_EQ(missing.error().detail->rfind("while resolving a Vault path: ", 0), 0u);
  EXPECT_EQ(missing.error().path, "Notes/none.md");
}

TEST_F(ResolveTest, FollowsLinksOnlyWhileTheyStayInsideTheRoot) {
  // Three links: one to the outside folder, one to a folder inside the root, and one to a single
  // file outside.
  testing::make_symlink(outside.path(), root + "/Escape");
  testing::make_symlink(root + "/Other", root + "/Shortcut");
  testing::make_symlink(outside.path() + "/secret.md", root + "/secret-link.md");

  // A link that stays inside resolves to its target, both for an existing item and for the parent
  // of a new one.
  EXPECT_EQ(resolve_existing(root, "Shortcut"), root + "/Other");
  EXPECT_EQ(resolve_new(root, "Shortcut/new.md"), root + "/Other/new.md");

  // The outside is refused whether a link is passed through, named itself, or points at a file.
  for (const char* text : {"Escape/secret.md", "Escape", "secret-link.md"}) {
    auto escaped = resolve_existing(root, text);
    ASSERT_FALSE(escaped.has_value()) << text;
    EXPECT_EQ(escaped.error().code, VaultErrorCode::PathEscapesVault);
    EXPECT_EQ(escaped.error().detail, "The resolved target is outside the Vault");
  }
  // Even with Sub missing below the escaping link, the new item is refused because its parent
  // resolves outside.
  auto escaped_new = resolve_new(root, "Escape/Sub/new.md");
  ASSERT_FALSE(escaped_new.has_value());
  EXPECT_EQ(escaped_new.error().code, VaultErrorCode::PathEscapesVault);
  EXPECT_EQ(escaped_new.error().detail, "The resolved parent is outside the Vault");
}

TEST_F(ResolveTest, ResolvesNewItemsBelowMissingParentsWithoutCreatingThem) {
  // Missing parents are allowed and are not created as a side effect.
  EXPECT_EQ(resolve_new(root, "New/Sub/doc.md"), root + "/New/Sub/doc.md");
  EXPECT_FALSE(testing::exists(root + "/New"));
  EXPECT_EQ(resolve_new(root, "doc.md"), root + "/doc.md");
  EXPECT_EQ(resolve_new(root, "Notes/a.md"), root + "/Notes/a.md") << "an existing item is fine";
  // resolve_new refuses traversal just as parsing does.
  EXPECT_EQ(resolve_new(root, "Notes/../x").error().code, VaultErrorCode::PathEscapesVault);
}

TEST_F(ResolveTest, ARootThatVanishedCannotBeResolvedInto) {
  // A root that no longer exists gives the parent-outside refusal rather than NotFound.
  auto resolved = resolve_new(root + "/Gone", "doc.md");
  ASSERT_FALSE(resolved.has_value());
  EXPECT_EQ(resolved.error().detail, "The resolved parent is outside the Vault");
}

TEST(ResolveChosenRootTest, TurnsAChosenFolderIntoItsCanonicalRoot) {
  TempDir temp;
  testing::make_dirs(temp / "Real");
  testing::make_symlink(temp / "Real", temp / "Alias");
  testing::write_text(temp / "file.md", "x");

  // A folder chosen through a link, or with a trailing slash, resolves to the real folder without
  // the slash.
  EXPECT_EQ(resolve_chosen_root(temp / "Alias"), temp / "Real");
  EXPECT_EQ(resolve_chosen_root(temp / "Real/"), temp / "Real");

  // Text made only of whitespace counts as no selection, and a relative path is invalid. A missing
  // folder wraps the filesystem error, and a file is refused as not a folder. Only detail prefixes
  // are compared because the filesystem part varies.
  struct Case {
    std::string text;
    VaultErrorCode code;
    std::string detail_prefix;
  } refusals[] = {
      {"", VaultErrorCode::VaultUnavailable, "No folder was selected"},
      {" \t\u3000", VaultErrorCode::VaultUnavailable, "No folder was selected"},
      {"relative/folder", VaultErrorCode::PathInvalid,
       "A Vault root must be an absolute path chosen through the picker"},
      {temp / "missing", VaultErrorCode::NotFound, "while resolving the selected folder: "},
      {temp / "file.md", VaultErrorCode::VaultUnavailable, "The selected path is not a folder"},
  };
  for (const auto& c : refusals) {
    auto resolved = resolve_chosen_root(c.text);
    ASSERT_FALSE(resolved.has_value()) << c.text;
    EXPECT_EQ(resolved.error().code, c.code) << c.text;
    EXPECT_EQ(resolved.error().detail->rfind(c.detail_prefix, 0), 0u) << *resolved.error().detail;
    // No refusal carries a path member.
    EXPECT_FALSE(resolved.error().path.has_value());
  }
}

}  // namespace
}  // namespace tavo::vault
