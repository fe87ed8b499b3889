/*
 * Checks a Wisp request that arrives as JSON against a fixed shape, and turns its context items
 * into chat-completions messages and a streaming request body. check_request first takes the
 * request's own runId for any refusal and looks for forbidden keys. check_fields then tests each
 * top-level field and copies the few it needs into a WispRequest, and check_context fills in its
 * items. Sizes count only once everything is valid, so Invalid always outranks Oversize.
 * chat_messages sorts the items by label into sources, earlier turns and the one question, and
 * chat_body serialises those messages.
 */
#include "wisp_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <regex>
#include <tuple>

namespace tavo::model {
namespace {

using Json = nlohmann::ordered_json;

// Each of these must be present as a string that passes is_identifier; evaluationCohort is
// optional, so check_fields tests it on its own.
constexpr std::array<std::string_view, 6> kIdentifierFields{
    "runId",          "idempotencyKey",      "taskType",
    "outputSchemaId", "policyPromptVersion", "cancellationCorrelationId"};

// Only the keys a request may hold. An unknown key makes it Invalid, but presence is tested field
// by field: a missing providerContext reads as null and fails in check_context.
constexpr std::array<std::string_view, 16> kAllowedFields{"schemaVersion",
                                                          "runId",
                                                          "idempotencyKey",
                                                          "taskType",
                                                          "outputSchemaId",
                                                          "policyPromptVersion",
                                                          "cancellationCorrelationId",
                                                          "evaluationCohort",
                                                          "assistanceForm",
                                                          "locale",
                                                          "routeClass",
                                                          "providerContext",
                                                          "deadlineMs",
                                                          "maxOutputTokens",
                                                          "retentionClass",
                                                          "regionClass"};

// Matched exactly and case-sensitively by one_of, so "Question" is refused.
constexpr std::array<std::string_view, 11> kAssistanceForms{
    "clarification", "question", "explanation", "critique",     "guidance",     "alternatives",
    "example",       "proposal", "rewrite",     "continuation", "encouragement"};

// Anything that looks like an authority, a secret, a revision or a place in the file system.
constexpr std::array<std::string_view, 32> kForbiddenKeys{"permission",
                                                          "permissions",
                                                          "permissionepoch",
                                                          "grant",
                                                          "grants",
                                                          "capability",
                                                          "capabilities",
                                                          "scope",
                                                          "scopes",
                                                          "entitlement",
                                                          "entitlements",
                                                          "plan",
                                                          "plancode",
                                                          "receipt",
                                                          "receipts",
                                                          "ownerreceipt",
                                                          "revision",
                                                          "revisions",
                                                          "canonicalrevision",
                                                          "digest",
                                                          "expecteddigest",
                                                          "token",
                                                          "accesstoken",
                                                          "credential",
                                                          "credentials",
                                                          "apikey",
                                                          "secret",
                                                          "vaultid",
                                                          "vaultpath",
                                                          "documentpath",
                                                          "filepath",
                                                          "path"};

// has_forbidden_key stops descending past this depth. The top object's keys are level 1.
constexpr int kForbiddenKeyDepth = 16;
constexpr std::size_t kMaxLocaleLength = 128;
// Upper bounds are inclusive; in_range also requires at least 1.
constexpr std::int64_t kMaxDeadlineMs = 120000;
constexpr std::int64_t kMaxOutputTokens = 8192;

template <std::size_t N>
bool one_of(const Json& value, const std::array<std::string_view, N>& options) {
  // A non-string never matches; a string must equal one option byte for byte.
  return value.is_string() && std::ranges::find(options, value.get<std::string>()) != options.end();
}

// Bytes are lowered one by one, so "ApiKey" matches "apikey". Keys are compared whole, so
// "apiKeyId" matches nothing.
std::string ascii_lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Keys of the value itself are depth 1; an array is a level of its own.
bool has_forbidden_key(const Json& value, int depth = 1) {
  if (depth > kForbiddenKeyDepth) return false;
  // In {"a":[{"token":1}]}, "a" is at depth 1, the array at 2, and "token" inside it at 3.
  if (value.is_array()) {
    return std::ranges::any_of(
        value, [&](const Json& item) { return has_forbidden_key(item, depth + 1); });
  }
  if (!value.is_object()) return false;
  // Only keys are compared; a string value such as "token" is never looked at.
  for (const auto& [key, inner] : value.items()) {
    if (std::ranges::find(kForbiddenKeys, ascii_lower(key)) != kForbiddenKeys.end()) return true;
    if (has_forbidden_key(inner, depth + 1)) return true;
  }
  return false;
}

// A number the page would call a safe integer (5.0 included).
std::optional<std::int64_t> integer_of(const Json& value) {
  // 2^53−1, the largest integer a double holds exactly.
  constexpr double kSafe = 9007199254740991.0;
  if (value.is_number_integer()) {
    // A uint64 above INT64_MAX would wrap when read as int64, so large unsigned values are refused
    // before that read.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > 9007199254740991ULL) {
      return std::nullopt;
    }
    const auto number = value.get<std::int64_t>();
    if (number > 9007199254740991LL || number < -9007199254740991LL) return std::nullopt;
    return number;
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // 5.0 gives 5, while 5.5 is refused. NaN fails the trunc comparison and infinity fails the
    // size test.
    if (std::trunc(number) != number || std::fabs(number) > kSafe) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  return std::nullopt;
}

// A missing field counts as out of range, so every field checked this way is required.
bool in_range(const Json& object, const char* name, std::int64_t low, std::int64_t high) {
  auto found = object.find(name);
  if (found == object.end()) return false;
  auto number = integer_of(*found);
  return number && *number >= low && *number <= high;
}

// An absent name yields a static null, so callers can test is_string() without a presence check.
// The reference stays valid after the call returns.
const Json& member(const Json& object, std::string_view name) {
  static const Json kAbsent;
  auto found = object.find(std::string(name));
  return found == object.end() ? kAbsent : *found;
}

bool is_locale(const Json& value) {
  // Two or three letters, then subtags of 2–8 letters or digits: "en-GB" and "zh-Hant-TW" pass,
  // but "e" and "en_GB" fail. The pattern is compiled once.
  static const std::regex pattern("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$");
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return text.size() <= kMaxLocaleLength && std::regex_match(text, pattern);
}

// Invalid always wins over Oversize when both apply.
enum class Problem { None, Invalid, Oversize };

// A missing projectionVersion or items reads as null and is Invalid. Items are appended as they
// pass; if the check fails, check_request discards the partly filled request.
Problem check_context(const Json& value, std::vector<ContextItem>& items) {
  if (!value.is_object()) return Problem::Invalid;
  for (const auto& [key, inner] : value.items()) {
    if (key != "projectionVersion" && key != "items") return Problem::Invalid;
  }
  auto version = integer_of(member(value, "projectionVersion"));
  if (!version || *version < 1) return Problem::Invalid;
  const Json& list = member(value, "items");
  if (!list.is_array()) return Problem::Invalid;
  // Oversize is recorded rather than returned, so the rest is still checked. Sixty-five valid
  // items give Oversize; sixty-five with one bad label give Invalid.
  bool oversize = list.size() > kMaxItems;
  for (const Json& item : list) {
    if (!item.is_object()) return Problem::Invalid;
    for (const auto& [key, inner] : item.items()) {
      if (key != "label" && key != "text") return Problem::Invalid;
    }
    const Json& label = member(item, "label");
    const Json& text = member(item, "text");
    // The label must be an identifier, while the text may be any string, empty included.
    if (!label.is_string() || !is_identifier(label.get<std::string>()) || !text.is_string()) {
      return Problem::Invalid;
    }
    const std::string name = label.get<std::string>();
    // A duplicate label is Invalid. This also keeps the source and turn numbers in chat_messages
    // distinct.
    if (std::ranges::any_of(items, [&](const ContextItem& seen) { return seen.label == name; })) {
      return Problem::Invalid;
    }
    items.push_back({name, text.get<std::string>()});
    // A label of 65–128 characters passes is_identifier but counts as Oversize, as does text over
    // 32768 bytes.
    if (name.size() > kMaxLabelLength || items.back().text.size() > kMaxItemBytes) oversize = true;
  }
  return oversize ? Problem::Oversize : Problem::None;
}

Problem check_fields(const Json& value, WispRequest& request) {
  for (const auto& [key, inner] : value.items()) {
    if (std::ranges::find(kAllowedFields, key) == kAllowedFields.end()) return Problem::Invalid;
  }
  // integer_of also accepts 1.0 here.
  if (!in_range(value, "schemaVersion", 1, 1)) return Problem::Invalid;
  for (std::string_view field : kIdentifierFields) {
    const Json& text = member(value, field);
    if (!text.is_string() || !is_identifier(text.get<std::string>())) return Problem::Invalid;
  }
  // contains tells an explicit null apart from absence: "evaluationCohort": null is present, is
  // not a string, and is refused.
  if (value.contains("evaluationCohort")) {
    const Json& cohort = member(value, "evaluationCohort");
    if (!cohort.is_string() || !is_identifier(cohort.get<std::string>())) return Problem::Invalid;
  }
  if (!one_of(member(value, "assistanceForm"), kAssistanceForms)) return Problem::Invalid;
  if (!is_locale(member(value, "locale"))) return Problem::Invalid;
  if (!one_of(member(value, "routeClass"),
              std::array<std::string_view, 3>{"local_deterministic", "fast", "quality"})) {
    return Problem::Invalid;
  }
  if (!in_range(value, "deadlineMs", 1, kMaxDeadlineMs)) return Problem::Invalid;
  if (!in_range(value, "maxOutputTokens", 1, kMaxOutputTokens)) return Problem::Invalid;
  if (!one_of(member(value, "retentionClass"),
              std::array<std::string_view, 3>{"none", "transient", "provider_default"})) {
    return Problem::Invalid;
  }
  if (!one_of(member(value, "regionClass"),
              std::array<std::string_view, 3>{"eu", "us", "unrestricted"})) {
    return Problem::Invalid;
  }
  // These reads rely on the checks above having proven runId and outputSchemaId to be strings and
  // both numbers to be in range. The casts to int fit, since the bounds are 120000 and 8192.
  // Fields that are only validated are not copied.
  request.run_id = member(value, "runId").get<std::string>();
  request.output_schema_id = member(value, "outputSchemaId").get<std::string>();
  request.deadline_ms = static_cast<int>(*integer_of(member(value, "deadlineMs")));
  request.max_output_tokens = static_cast<int>(*integer_of(member(value, "maxOutputTokens")));
  // providerContext comes last, so its Oversize shows only when every other field is valid.
  return check_context(member(value, "providerContext"), request.items);
}

// "<prefix><n><suffix>" with n a positive whole number written without leading zeros.
std::optional<int> numbered(std::string_view label, std::string_view prefix,
                            std::string_view suffix) {
  // The size test guarantees at least one character between prefix and suffix, so digits.front()
  // exists. For example, "turn-12-you" with "turn-" and "-you" leaves "12".
  if (!label.starts_with(prefix) || !label.ends_with(suffix) ||
      label.size() <= prefix.size() + suffix.size()) {
    return std::nullopt;
  }
  const std::string_view digits =
      label.substr(prefix.size(), label.size() - prefix.size() - suffix.size());
  // "0" and "07" are both refused, so each number has one spelling.
  if (digits.front() == '0') return std::nullopt;
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Trailing non-digits or a value too large for int give nullopt.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

// Each byte is passed as unsigned char, so UTF-8 bytes above 0x7f never reach isalnum as negative
// values.
bool is_identifier(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  return std::ranges::all_of(text, [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '_' || c == ':' || c == '-';
  });
}

std::expected<WispRequest, RequestRefusal> check_request(const Json& value) {
  // The refusal carries the request's own runId whenever it is a valid identifier, even if other
  // checks fail, so the caller can match the refusal to its run.
  RequestRefusal refusal{RequestProblem::Invalid, std::string(kUncorrelatedRunId)};
  if (value.is_object()) {
    const Json& own = member(value, "runId");
    if (own.is_string() && is_identifier(own.get<std::string>())) {
      refusal.run_id = own.get<std::string>();
    }
  }
  // Forbidden keys are searched before any field check, so a request with a "token" key is refused
  // whatever else it holds.
  if (!value.is_object() || has_forbidden_key(value)) return std::unexpected(refusal);
  WispRequest request;
  const Problem problem = check_fields(value, request);
  if (problem == Problem::Invalid) return std::unexpected(refusal);
  // Compact serialisation (indent −1) with ensure_ascii off counts non-ASCII text as UTF-8 bytes.
  // Invalid UTF-8 is replaced rather than thrown, so the size can always be measured.
  if (problem == Problem::Oversize ||
      value.dump(-1, ' ', false, Json::error_handler_t::replace).size() > kMaxRequestBytes) {
    refusal.problem = RequestProblem::Oversize;
    return std::unexpected(refusal);
  }
  return request;
}

std::expected<std::vector<ChatMessage>, RequestProblem> chat_messages(
    const std::vector<ContextItem>& items) {
  // (turn number, 0 for the writer's side and 1 for Wisp's, text)
  std::vector<std::tuple<int, int, const std::string*>> turns;
  // These hold pointers into items, which must outlive this call; the messages copy the text.
  std::vector<std::pair<int, const ContextItem*>> sources;
  const ContextItem* question = nullptr;
  bool asked_with_sources = false;
  for (const ContextItem& item : items) {
    if (item.label == "request" || item.label == "message") {
      // A request may hold only one "request" or "message" item, never two.
      if (question != nullptr) return std::unexpected(RequestProblem::Invalid);
      question = &item;
      asked_with_sources = item.label == "request";
    } else if (auto source = numbered(item.label, "src-", "")) {
      sources.emplace_back(*source, &item);
    } else if (auto mine = numbered(item.label, "turn-", "-you")) {
      turns.emplace_back(*mine, 0, &item.text);
    } else if (auto wisps = numbered(item.label, "turn-", "-wisp")) {
      turns.emplace_back(*wisps, 1, &item.text);
    } else {
      return std::unexpected(RequestProblem::Invalid);
    }
  }
  // "request" needs at least one source and "message" needs none; either mismatch, or no question
  // at all, is Invalid.
  if (question == nullptr || asked_with_sources != !sources.empty()) {
    return std::unexpected(RequestProblem::Invalid);
  }
  // Tuples sort by turn number, then side, so turn-1-you, turn-2-wisp, turn-2-you become
  // turn-1-you, turn-2-you, turn-2-wisp. Gaps in the numbering are allowed.
  std::ranges::sort(turns);
  // Numbers are distinct because labels are unique and carry no leading zeros, so ordering by
  // number alone is unambiguous.
  std::ranges::sort(sources, {}, &std::pair<int, const ContextItem*>::first);

  std::vector<ChatMessage> messages;
  std::string system(kSystemInstruction);
  for (const auto& [number, source] : sources) {
    // With src-2 "B" and src-1 "A", this gives the instruction, "\n\n[src-1]\nA", then
    // "\n\n[src-2]\nB".
    system += "\n\n[" + source->label + "]\n" + source->text;
  }
  messages.push_back({"system", std::move(system)});
  for (const auto& [number, side, text] : turns) {
    messages.push_back({side == 0 ? "user" : "assistant", *text});
  }
  messages.push_back({"user", question->text});
  return messages;
}

std::string chat_body(std::string_view model, int max_tokens,
                      const std::vector<ChatMessage>& messages) {
  Json list = Json::array();
  for (const ChatMessage& message : messages) {
    list.push_back({{"role", message.role}, {"content", message.content}});
  }
  Json body = Json::object();
  body["model"] = model;
  body["stream"] = true;
  body["max_tokens"] = max_tokens;
  body["messages"] = std::move(list);
  // Same compact form and UTF-8 replacement as the size check in check_request.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavo::model
