// The command dispatcher: selects a command by exact name, runs it in its execution class
// and answers through a responder that delivers exactly one answer, whatever the transport.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/managed_state.h"
#include "app_handle.h"
#include "task_pool.h"

namespace tavo::desktop {

using Json = nlohmann::ordered_json;

// One answer: a resolved JSON value, or a rejection carrying the command's failure value
// (a record or a text).
struct Answer {
  bool ok = true;
  Json value;

  bool operator==(const Answer&) const = default;
};

// Text of the rejection a responder sends when it is destroyed unanswered, so a caller is
// never left waiting on a command that lost its answer.
inline constexpr std::string_view kUnansweredText = "The command ended without an answer.";

// Carries the answer of one call back to its transport. Move-only; the first resolve or
// reject is delivered, later ones are ignored and report false.
class Responder {
 public:
  using Sink = std::move_only_function<void(Answer)>;

  explicit Responder(Sink sink);
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  bool resolve(Json value);
  bool reject(Json error);
  bool answered() const { return !sink_.has_value(); }

 private:
  bool deliver(Answer answer);
  void abandon();

  std::optional<Sink> sink_;
};

enum class ExecutionClass {
  // Runs to completion on the thread that delivered the call.
  Immediate,
  // Runs on the background task pool (waits on dialogs, the network, timers).
  Task,
  // Runs on the pool reserved for blocking Vault work.
  Worker,
};

// What a command may reach besides its JSON arguments.
struct CommandContext {
  AppHandle& app;
  ManagedState& state;
};

// The handler answers through the responder, or moves it into work that answers later.
using CommandHandler =
    std::function<void(const Json& args, CommandContext& context, Responder& responder)>;

class Dispatcher {
 public:
  Dispatcher(AppHandle& app, ManagedState& state);

  // One registration per command; registering a name twice is a programming error.
  void add(std::string name, ExecutionClass execution, CommandHandler handler);
  bool knows(std::string_view name) const;

  // Runs the named command. An unknown name is not answered here: the responder is left
  // untouched and false is returned so the transport can report the name as not found.
  bool dispatch(std::string_view name, Json args, Responder& responder);

 private:
  struct Command {
    ExecutionClass execution;
    CommandHandler handler;
  };

  void run(const std::string& name, const Command& command, Json args, Responder responder);

  CommandContext context_;
  std::map<std::string, Command, std::less<>> commands_;
  // Declared last: destroyed first, so no job outlives the table or the context.
  TaskPool tasks_{2};
  TaskPool blocking_{4};
};

// Rejection text for a command called with something other than a JSON object.
std::string arguments_not_object_text(std::string_view command);

}  // namespace tavo::desktop
