// Reads a command's named JSON arguments one at a time, in the order the command needs
// them. The first missing or mistyped argument gives the plain-text rejection that names
// the argument and the command.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavo::desktop {

template <class T>
using ArgumentResult = std::expected<T, std::string>;

class Arguments {
 public:
  Arguments(std::string_view command, const nlohmann::ordered_json& args)
      : command_(command), args_(args) {}

  ArgumentResult<std::string> text(std::string_view name) const;
  // Missing or null is "not given".
  ArgumentResult<std::optional<std::string>> optional_text(std::string_view name) const;
  // Required: a missing bool is an error, never a default.
  ArgumentResult<bool> boolean(std::string_view name) const;
  ArgumentResult<std::optional<std::uint64_t>> optional_count(std::string_view name) const;
  ArgumentResult<std::vector<std::string>> optional_text_list(std::string_view name) const;
  // Any JSON value that is present and not null (records are checked by their readers).
  ArgumentResult<nlohmann::ordered_json> value(std::string_view name) const;

  // The rejection text for an argument whose value a record reader refused.
  std::string invalid(std::string_view name, std::string_view why) const;

 private:
  const nlohmann::ordered_json* find(std::string_view name) const;
  std::string missing(std::string_view name) const;
  std::string mistyped(std::string_view name, std::string_view expected) const;

  std::string command_;
  const nlohmann::ordered_json& args_;
};

}  // namespace tavo::desktop
