/*
 * Pins the error vocabulary shared with callers: the sixteen wire codes and their order, how
 * system error numbers map to codes, the detail text built from a system error, and the JSON form,
 * in which absent fields are omitted.
 */
#include "error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace tavo::vault {
namespace {

TEST(VaultErrorTest, WireCodesAreTheSixteenInDeclarationOrder) {
  const char* expected[] = {"permission_denied",    "read_only_filesystem", "disk_full",
                            "path_invalid",         "path_escapes_vault",   "not_found",
                            "already_exists",       "external_modification",
                            "identity_collision",   "vault_unavailable",    "vault_locked",
                            "replace_failed",       "verification_failed",  "recovery_required",
                            "unsupported_filesystem", "unknown_io"};
  // Casting each index to the enum assumes the codes are numbered from zero in declaration order.
  // Each code must also round-trip through its wire text.
  for (std::size_t i = 0; i < kVaultErrorCodeCount; ++i) {
    auto code = static_cast<VaultErrorCode>(i);
    EXPECT_EQ(wire_code(code), expected[i]);
    EXPECT_EQ(code_from_wire(expected[i]), code);
  }
  EXPECT_EQ(debug_name(VaultErrorCode::UnsupportedFilesystem), "UnsupportedFilesystem");
  // Wire lookup is exact: a different letter case or an unknown name gives no code.
  EXPECT_FALSE(code_from_wire("Not_Found").has_value());
  EXPECT_FALSE(code_from_wire("sharing_violation").has_value());
}

TEST(VaultErrorTest, SystemErrorsMapToKinds) {
  // ENOENT and ENOTDIR both mean not found, EPERM joins EACCES, and EDQUOT joins ENOSPC. Anything
  // unlisted, zero included, falls to UnknownIo.
  struct Case {
    int number;
    VaultErrorCode code;
  } cases[] = {
      {ENOENT, VaultErrorCode::NotFound},          {ENOTDIR, VaultErrorCode::NotFound},
      {EACCES, VaultErrorCode::PermissionDenied},  {EPERM, VaultErrorCode::PermissionDenied},
      {EEXIST, VaultErrorCode::AlreadyExists},     {EROFS, VaultErrorCode::ReadOnlyFilesystem},
      {ENOSPC, VaultErrorCode::DiskFull},          {EDQUOT, VaultErrorCode::DiskFull},
      {ETXTBSY, VaultErrorCode::UnknownIo},        {EIO, VaultErrorCode::UnknownIo},
      {0, VaultErrorCode::UnknownIo},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VaultError::from_system(SystemError{c.number, {}}, "while x").code, c.code)
        << c.number;
  }
}

TEST(VaultErrorTest, SystemTextIsContextColonSystemMessageAndNumber) {
  VaultError error = VaultError::from_system(SystemError{EACCES, {}}, "while listing a folder")
                         .with_path("Notes");
  EXPECT_EQ(error.code, VaultErrorCode::PermissionDenied);
  // The detail is the context, a colon and a space, strerror's message, and then the number in
  // brackets after "os error".
  EXPECT_EQ(*error.detail, std::string("while listing a folder: ") + std::strerror(EACCES) +
                               " (os error " + std::to_string(EACCES) + ")");
  // JSON keys come in the order code, detail, path, with the path supplied by with_path.
  EXPECT_EQ(to_json(error).dump(),
            R"({"code":"permission_denied","detail":")" + *error.detail + R"(","path":"Notes"})");

  VaultError unmapped = VaultError::from_system(SystemError{EIO, {}}, "while reading a document");
  EXPECT_EQ(unmapped.code, VaultErrorCode::UnknownIo);
  EXPECT_EQ(unmapped.detail->rfind("while reading a document: ", 0), 0u);
  EXPECT_FALSE(unmapped.path.has_value());
}

TEST(VaultErrorTest, AbsentFieldsAreLeftOutNeverNull) {
  // A missing detail or path is left out of the object rather than written as null. invalid gives
  // path_invalid with only a detail.
  EXPECT_EQ(to_json(VaultError{VaultErrorCode::NotFound, std::nullopt, std::nullopt}).dump(),
            R"({"code":"not_found"})");
  EXPECT_EQ(to_json(VaultError{VaultErrorCode::VaultLocked, std::nullopt, "abc"}).dump(),
            R"({"code":"vault_locked","path":"abc"})");
  EXPECT_EQ(to_json(VaultError::invalid("bad")).dump(),
            R"({"code":"path_invalid","detail":"bad"})");
}

}  // namespace
}  // namespace tavo::vault
