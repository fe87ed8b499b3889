/*
 * Looks a command up by name, runs its handler at once or on one of two pools, and carries the
 * single answer back through a Responder. Delivering moves the one-shot sink out, so any later
 * resolve, reject or destructor finds it answered and sends nothing.
 */
#include "dispatcher.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace tavo::desktop {

Responder::Responder(Sink sink) : sink_(std::move(sink)) {}

// A moved-from optional still holds a (moved-from) sink; the source must become empty or its
// destructor would answer a second time.
Responder::Responder(Responder&& other) noexcept : sink_(std::move(other.sink_)) {
  other.sink_.reset();
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // A responder overwritten while still unanswered first sends the unanswered rejection, so the
    // call it held is not left waiting.
    abandon();
    sink_ = std::move(other.sink_);
    other.sink_.reset();
  }
  return *this;
}

Responder::~Responder() { abandon(); }

bool Responder::resolve(Json value) { return deliver(Answer{true, std::move(value)}); }

bool Responder::reject(Json error) { return deliver(Answer{false, std::move(error)}); }

bool Responder::deliver(Answer answer) {
  if (!sink_.has_value()) return false;
  // The sink is taken out and the optional emptied before the call, so a resolve or reject made
  // from inside the sink returns false instead of answering twice.
  Sink sink = std::move(*sink_);
  sink_.reset();
  sink(std::move(answer));
  return true;
}

void Responder::abandon() {
  if (sink_.has_value()) deliver(Answer{false, Json(std::string(kUnansweredText))});
}

std::string arguments_not_object_text(std::string_view command) {
  return "The arguments of " + std::string(command) + " must be a JSON object.";
}

Dispatcher::Dispatcher(AppHandle& app, ManagedState& state) : context_{app, state} {}

void Dispatcher::add(std::string name, ExecutionClass execution, CommandHandler handler) {
  // name is copied into the map key rather than moved, so it is still readable for the message
  // below.
  if (!commands_.emplace(name, Command{execution, std::move(handler)}).second) {
    std::fprintf(stderr, "TAVO: command %s is registered twice\n", name.c_str());
    std::abort();
  }
}

bool Dispatcher::knows(std::string_view name) const { return commands_.contains(name); }

bool Dispatcher::dispatch(std::string_view name, Json args, Responder& responder) {
  auto it = commands_.find(name);
  if (it == commands_.end()) return false;
  // A call sent with null arguments is treated as an empty object, so a command without arguments
  // needs no special case.
  if (args.is_null()) args = Json::object();
  if (!args.is_object()) {
    responder.reject(arguments_not_object_text(name));
    return true;
  }
  const std::string& key = it->first;
  const Command& command = it->second;
  switch (command.execution) {
    case ExecutionClass::Immediate:
      run(key, command, std::move(args), std::move(responder));
      break;
    case ExecutionClass::Task:
    case ExecutionClass::Worker: {
      TaskPool& pool = command.execution == ExecutionClass::Task ? tasks_ : blocking_;
      // key and command are captured by reference; std::map nodes do not move when other entries
      // are added, and the pools are destroyed before the map.
      pool.submit([this, &key, &command, args = std::move(args),
                   responder = std::move(responder)]() mutable {
        run(key, command, std::move(args), std::move(responder));
      });
      break;
    }
  }
  return true;
}

void Dispatcher::run(const std::string& name, const Command& command, Json args,
                     Responder responder) {
  // Handlers report failures as values; this only keeps a library exception (a JSON type
  // error, an allocation failure) from escaping a thread and taking the process down.
  try {
    command.handler(args, context_, responder);
  } catch (const std::exception& fault) {
    responder.reject("The command " + name + " failed: " + fault.what());
  }
}

}  // namespace tavo::desktop
