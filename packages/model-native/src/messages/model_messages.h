// Every sentence the model client shows the writer: the failures of an answer, a model list
// or a connection test, the notes on a stream, the settings refusals and the key store's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavo::model::messages {

// Answers and connection tests.
std::string unreachable(std::string_view host);
inline constexpr std::string_view kRefusedKey = "The model service refused the API key.";
std::string model_not_found(std::string_view model);
// `seconds` absent: the server did not say when.
std::string busy(std::int64_t seconds);
inline constexpr std::string_view kBusyNoTime = "The model service is busy; try again in a moment.";
inline constexpr std::string_view kTooLong =
    "The question and its sources are too long for this model.";
std::string refused_question(long status);
std::string server_failed(long status);
inline constexpr std::string_view kTimedOut = "The model took too long to answer, so Wisp stopped.";
std::string not_compatible(std::string_view host);
std::string no_key(std::string_view host);
std::string ready(std::string_view model, std::string_view host);

// Notes carried on the stream.
std::string connection_broke(std::string_view host);
inline constexpr std::string_view kUnreadable =
    "The model sent something TAVO could not read, so the answer stops there.";

// The key store.
inline constexpr std::string_view kKeyringUnavailable =
    "The desktop's keyring is not available, so TAVO cannot keep the key. You can use it for "
    "this run only.";
inline constexpr std::string_view kKeyInvalid =
    "Enter the API key: one line of text without control characters.";
inline constexpr std::string_view kKeyNeedsAddress =
    "Save the model service's address before its API key.";

// Settings refusals, each naming the field.
inline constexpr std::string_view kThisComputerAddress =
    "The address of the model on this computer must begin with http:// or https:// and name "
    "127.0.0.1, [::1] or localhost.";
inline constexpr std::string_view kServiceAddress =
    "The model service's address must begin with https:// (http:// only for this computer).";
inline constexpr std::string_view kAddressUserInfo =
    "The address cannot hold a user name or password; the API key is entered on its own.";
inline constexpr std::string_view kAddressExtras =
    "The address cannot hold a query (“?”) or a fragment (“#”).";
inline constexpr std::string_view kModelName =
    "The model name must be 1 to 256 characters, without control characters.";
inline constexpr std::string_view kMode =
    "Choose where Wisp's answers come from: written in advance, this computer or a service.";
std::string settings_not_saved(std::string_view detail);

// Starting an answer.
inline constexpr std::string_view kNoModel =
    "Wisp is set to answers written in advance. Choose a model in Settings to ask one.";
inline constexpr std::string_view kInvalidRequest =
    "TAVO could not send this question: it is not a request Wisp can make.";
inline constexpr std::string_view kOversizeRequest =
    "The question and its sources are too big to send. Shorten them and ask again.";
inline constexpr std::string_view kRunAlreadyGoing = "An answer with this run id is under way.";

}  // namespace tavo::model::messages
