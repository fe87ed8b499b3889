/*
 * Reads a command's arguments from its JSON object. Each reader answers with the value or with a
 * sentence naming both the argument and the command.
 */
#include "arguments.h"

namespace tavo::desktop {

const nlohmann::ordered_json* Arguments::find(std::string_view name) const {
  auto it = args_.find(std::string(name));
  // A null value counts as absent, so a required argument given as null is reported missing.
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string Arguments::missing(std::string_view name) const {
  return "The command " + command_ + " needs the argument " + std::string(name) + ".";
}

std::string Arguments::mistyped(std::string_view name, std::string_view expected) const {
  return "The argument " + std::string(name) + " of the command " + command_ + " must be " +
         std::string(expected) + ".";
}

// Unlike the other texts, no period is added here: `why` supplies its own ending.
std::string Arguments::invalid(std::string_view name, std::string_view why) const {
  return "The argument " + std::string(name) + " of the command " + command_ +
         " is not usable: " + std::string(why);
}

ArgumentResult<std::string> Arguments::text(std::string_view name) const {
  const auto* found = find(name);
  if (found == nullptr) return std::unexpected(missing(name));
  if (!found->is_string()) return std::unexpected(mistyped(name, "text"));
  return found->get<std::string>();
}

ArgumentResult<std::optional<std::string>> Arguments::optional_text(std::string_view name) const {
  const auto* found = find(name);
  // Absent or null gives an empty optional, not an error; a present value that is not a string
  // still fails.
  if (found == nullptr) return std::optional<std::string>();
  if (!found->is_string()) return std::unexpected(mistyped(name, "text"));
  return std::optional<std::string>(found->get<std::string>());
}

ArgumentResult<bool> Arguments::boolean(std::string_view name) const {
  const auto* found = find(name);
  if (found == nullptr) return std::unexpected(missing(name));
  if (!found->is_boolean()) return std::unexpected(mistyped(name, "true or false"));
  return found->get<bool>();
}

ArgumentResult<std::optional<std::uint64_t>> Arguments::optional_count(
    std::string_view name) const {
  const auto* found = find(name);
  if (found == nullptr) return std::optional<std::uint64_t>();
  // Testing unsigned first keeps a value above the int64 range from being read as signed. A
  // negative integer is refused, and so is any fraction, even 3.0.
  bool whole = found->is_number_unsigned() ||
               (found->is_number_integer() && found->get<std::int64_t>() >= 0);
  if (!whole) return std::unexpected(mistyped(name, "a whole number of at least 0"));
  return std::optional<std::uint64_t>(found->get<std::uint64_t>());
}

ArgumentResult<std::vector<std::string>> Arguments::optional_text_list(
    std::string_view name) const {
  const auto* found = find(name);
  if (found == nullptr) return std::vector<std::string>();
  if (!found->is_array()) return std::unexpected(mistyped(name, "a list of texts"));
  std::vector<std::string> texts;
  for (const auto& item : *found) {
    // One item that is not text refuses the whole list; no partial list is returned.
    if (!item.is_string()) return std::unexpected(mistyped(name, "a list of texts"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

ArgumentResult<nlohmann::ordered_json> Arguments::value(std::string_view name) const {
  const auto* found = find(name);
  if (found == nullptr) return std::unexpected(missing(name));
  // Returns a copy, so the value stays valid after the Arguments object and its JSON go away.
  return *found;
}

}  // namespace tavo::desktop
