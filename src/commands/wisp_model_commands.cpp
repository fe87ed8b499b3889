/*
 * Registers the Wisp model commands on a dispatcher. The settings and key commands run as Task
 * work: each reads or writes the model settings under the app data folder and returns an
 * Outcome<Json>, which add_command turns into a resolve or a {code, message} rejection. Answer
 * start and stop, model list and model test all reach one WispService through a ServiceSlot made
 * at registration and captured by shared pointer in each of their lambdas. The service is made on
 * the first get and sends its events through the program's emit. List and test check their
 * arguments on the calling thread, then hand the responder to launched work that answers later.
 */
#include "wisp_model_commands.h"

#include <memory>
#include <mutex>

#include "app/setup_hook.h"
#include "chat/model_listing.h"
#include "messages/model_messages.h"
#include "settings/model_keys.h"
#include "settings/model_settings.h"
#include "wisp/wisp_service.h"

namespace tavo::desktop {
namespace {

namespace messages = model::messages;

// Pairs a stable code with a sentence; refusal_json turns it into the {code, message} object that
// every rejection in this file carries.
struct Refusal {
  std::string code;
  std::string message;
};

// Either a command's value or its refusal; every command body returns one, so add_command can
// answer them all the same way.
template <class T>
using Outcome = std::expected<T, Refusal>;

Json refusal_json(const Refusal& refusal) {
  return Json{{"code", refusal.code}, {"message", refusal.message}};
}

Refusal invalid_settings(std::string_view sentence) {
  return Refusal{"invalid_settings", std::string(sentence)};
}

// Keeps the failure's sentence as it is and turns only its cause into a code.
Refusal from_failure(const model::ChatFailure& failure) {
  return Refusal{std::string(model::cause_code(failure.cause)), failure.sentence};
}

// The service lives as long as these commands (so as long as the dispatcher): made on first
// use with the program's handle, stopped and waited for when the commands go.
class ServiceSlot {
 public:
  // The lock keeps two first calls from both constructing the service. The emitter captures the
  // app passed on the first call by reference, so that app must outlive the service; the app
  // passed on later calls is ignored.
  WispService& get(AppHandle& app) {
    std::lock_guard lock(mutex_);
    if (!service_) {
      service_ = std::make_unique<WispService>(
          [&app](std::string_view event, const Json& payload) { app.emit(event, payload); });
    }
    return *service_;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<WispService> service_;
};

// Each settings command and start_answer fails with settings_unavailable when the state has no
// AppDataDirectory.
Outcome<std::string> data_dir(CommandContext& context) {
  if (auto* directory = context.state.find<AppDataDirectory>()) return directory->path;
  return std::unexpected(
      Refusal{"settings_unavailable", messages::settings_not_saved("there is no data folder.")});
}

// Gives an empty string for a non-object, a missing name or a non-string value, so callers cannot
// tell a missing field from a wrongly typed one.
std::string text_at(const Json& object, std::string_view name) {
  if (!object.is_object()) return {};
  auto found = object.find(std::string(name));
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json settings_view(const model::ModelSettings& settings) {
  // Stays "none" when the saved service address does not parse; otherwise it names the place where
  // the key for that address is kept.
  std::string_view key = "none";
  if (auto address = model::parse_address(settings.service.address, model::Route::Service)) {
    key = model::key_place_name(model::key_place(*address));
  }
  return Json{
      {"mode", model::mode_name(settings.mode)},
      {"thisComputer",
       {{"address", settings.this_computer.address}, {"model", settings.this_computer.model}}},
      {"service",
       {{"address", settings.service.address}, {"model", settings.service.model}, {"key", key}}}};
}

// The address of the saved service route, which keys are kept for.
Outcome<model::ModelAddress> saved_service_address(const std::string& directory) {
  // The settings are loaded from disk on each call, so a key can be kept or cleared only for a
  // service address that is already saved and parses.
  auto address = model::parse_address(model::load_model_settings(directory).service.address,
                                      model::Route::Service);
  if (!address) return std::unexpected(invalid_settings(messages::kKeyNeedsAddress));
  return *address;
}

Outcome<model::Endpoint> endpoint_from(const Json& args) {
  // The route is read first because parse_address needs it to judge the address.
  auto route = model::route_from_name(text_at(args, "route"));
  if (!route) return std::unexpected(invalid_settings(messages::kMode));
  auto address = model::parse_address(text_at(args, "address"), *route);
  if (!address) return std::unexpected(invalid_settings(address.error()));
  return model::Endpoint{*route, *address};
}

// Answers a command with what `work` returns, or its refusal.
template <class Work>
void add_command(Dispatcher& dispatcher, const char* name, ExecutionClass execution, Work work) {
  dispatcher.add(name, execution,
                 [work](const Json& args, CommandContext& context, Responder& responder) {
                   // Work runs on whatever thread the dispatcher picks for the command's
                   // ExecutionClass, and the responder is answered exactly once, either rejected
                   // or resolved.
                   Outcome<Json> result = work(args, context);
                   if (!result) {
                     responder.reject(refusal_json(result.error()));
                   } else {
                     responder.resolve(std::move(*result));
                   }
                 });
}

Outcome<Json> read_settings(const Json&, CommandContext& context) {
  auto directory = data_dir(context);
  if (!directory) return std::unexpected(directory.error());
  return settings_view(model::load_model_settings(*directory));
}

Outcome<Json> write_settings(const Json& args, CommandContext& context) {
  auto directory = data_dir(context);
  if (!directory) return std::unexpected(directory.error());
  // The mode is checked before anything else is read, so a bad mode is refused even if the
  // addresses are good.
  auto mode = model::mode_from_name(text_at(args, "mode"));
  if (!mode) return std::unexpected(invalid_settings(messages::kMode));
  // A missing thisComputer or service object reads as null Json, and text_at turns its fields into
  // empty strings.
  const Json& local = args.contains("thisComputer") ? args["thisComputer"] : Json();
  const Json& service = args.contains("service") ? args["service"] : Json();
  const model::ModelSettings wanted{*mode,
                                    {text_at(local, "address"), text_at(local, "model")},
                                    {text_at(service, "address"), text_at(service, "model")}};
  // normalise_settings decides validity. The view returned is built from the normalised settings,
  // not from the request, so the caller sees what was saved.
  auto settings = model::normalise_settings(wanted);
  if (!settings) return std::unexpected(invalid_settings(settings.error()));
  if (auto saved = model::save_model_settings(*directory, *settings); !saved) {
    return std::unexpected(
        Refusal{"settings_not_saved", messages::settings_not_saved(saved.error())});
  }
  return settings_view(*settings);
}

Outcome<Json> write_key(const Json& args, CommandContext& context) {
  auto directory = data_dir(context);
  if (!directory) return std::unexpected(directory.error());
  // Only "keyring" and "this_run" are accepted; anything else, including an absent field, is
  // refused before the key itself is looked at.
  const std::string keep = text_at(args, "keep");
  if (keep != "keyring" && keep != "this_run") {
    return std::unexpected(invalid_settings(messages::kKeyInvalid));
  }
  const std::string key = text_at(args, "key");
  if (!model::key_is_acceptable(key))
    return std::unexpected(invalid_settings(messages::kKeyInvalid));
  // The key is filed under the saved service address, not one from this request, so the settings
  // must be saved before a key is written.
  auto address = saved_service_address(*directory);
  if (!address) return std::unexpected(address.error());
  const auto place = keep == "keyring" ? model::KeyPlace::Keyring : model::KeyPlace::ThisRun;
  if (auto kept = model::keep_key(*address, key, place); !kept) {
    return std::unexpected(
        Refusal{"keyring_unavailable", std::string(messages::kKeyringUnavailable)});
  }
  // The settings are reloaded so the view's key field shows where the key is now kept.
  return settings_view(model::load_model_settings(*directory));
}

Outcome<Json> clear_key(const Json&, CommandContext& context) {
  auto directory = data_dir(context);
  if (!directory) return std::unexpected(directory.error());
  // When the saved address does not parse, nothing is forgotten but the view is still resolved;
  // the command refuses only when the data folder is missing.
  if (auto address = saved_service_address(*directory)) model::forget_key(*address);
  return settings_view(model::load_model_settings(*directory));
}

Refusal request_refusal(model::RequestProblem problem) {
  // Oversize gets its own code; every other request problem maps to invalid_request.
  if (problem == model::RequestProblem::Oversize) {
    return Refusal{"oversize_request", std::string(messages::kOversizeRequest)};
  }
  return Refusal{"invalid_request", std::string(messages::kInvalidRequest)};
}

Outcome<Json> start_answer(const Json& args, CommandContext& context, ServiceSlot& slot) {
  // Everything is checked before a byte is sent.
  auto request = model::check_request(args.contains("request") ? args["request"] : Json());
  if (!request) return std::unexpected(request_refusal(request.error().problem));
  auto chat = model::chat_messages(request->items);
  if (!chat) return std::unexpected(request_refusal(chat.error()));
  auto directory = data_dir(context);
  if (!directory) return std::unexpected(directory.error());
  // The settings are read from disk at each start, so a run uses whatever was saved at that
  // moment. A mode without a route, or a route whose address does not parse, is refused as
  // no_model.
  const model::ModelSettings settings = model::load_model_settings(*directory);
  auto route = model::route_of(settings.mode);
  if (!route) return std::unexpected(Refusal{"no_model", std::string(messages::kNoModel)});
  const model::RouteSettings& chosen = settings.route_settings(*route);
  auto address = model::parse_address(chosen.address, *route);
  if (!address) return std::unexpected(Refusal{"no_model", std::string(messages::kNoModel)});

  // The started reply copies the run id before the request is moved into the plan below.
  Json started{{"runId", request->run_id},
               {"model", chosen.model},
               {"route", model::route_name(*route)},
               {"host", address->host}};
  model::AnswerPlan plan{std::move(*request), model::Endpoint{*route, *address}, chosen.model,
                         std::move(*chat)};
  // When start returns false, the refusal carries the invalid_request code with the
  // run-already-going sentence.
  if (!slot.get(context.app).start(std::move(plan))) {
    return std::unexpected(Refusal{"invalid_request", std::string(messages::kRunAlreadyGoing)});
  }
  return started;
}

}  // namespace

void register_wisp_model_commands(Dispatcher& dispatcher) {
  // One slot is shared by the four service lambdas and lives as long as the last copy of them.
  auto slot = std::make_shared<ServiceSlot>();

  // The keyring may take up to its deadline to answer: never on the window's thread.
  add_command(dispatcher, "wisp_model_settings_read", ExecutionClass::Task, read_settings);
  add_command(dispatcher, "wisp_model_settings_write", ExecutionClass::Task, write_settings);
  add_command(dispatcher, "wisp_model_key_write", ExecutionClass::Task, write_key);
  add_command(dispatcher, "wisp_model_key_clear", ExecutionClass::Task, clear_key);

  // Starting reads one small file and hands the answer to its own thread; stopping only
  // wakes that thread. Both stay on the calling thread so an answer starts without a queue.
  add_command(dispatcher, "wisp_answer_start", ExecutionClass::Immediate,
              [slot](const Json& args, CommandContext& context) {
                return start_answer(args, context, *slot);
              });
  add_command(dispatcher, "wisp_answer_stop", ExecutionClass::Immediate,
              [slot](const Json& args, CommandContext& context) -> Outcome<Json> {
                // A missing or non-string runId is refused; any string is passed to stop, and the
                // command resolves null whatever stop does with it.
                const Json& run_id = args.contains("runId") ? args["runId"] : Json();
                if (!run_id.is_string()) {
                  return std::unexpected(
                      Refusal{"invalid_request", std::string(messages::kInvalidRequest)});
                }
                // get makes the service if none exists yet, even when the call is only to stop a
                // run.
                slot->get(context.app).stop(run_id.get<std::string>());
                return Json(nullptr);
              });

  // A list or a test may wait on a slow server for a while: each gets a thread of its own
  // (stopped when the program closes) instead of holding one of the shared pool's.
  dispatcher.add("wisp_model_list", ExecutionClass::Immediate,
                 [slot](const Json& args, CommandContext& context, Responder& responder) {
                   // A bad endpoint is rejected at once on the calling thread, and nothing is
                   // launched.
                   auto endpoint = endpoint_from(args);
                   if (!endpoint) {
                     responder.reject(refusal_json(endpoint.error()));
                     return;
                   }
                   // The responder is moved into the launched work, and this lambda returns
                   // without answering; the work answers once list_models returns, and the cancel
                   // signal it receives is passed on to list_models.
                   slot->get(context.app)
                       .launch([endpoint = *endpoint, responder = std::move(responder)](
                                   model::CancelSignal& cancel) mutable {
                         auto models = model::list_models(endpoint, cancel);
                         if (!models) {
                           responder.reject(refusal_json(from_failure(models.error())));
                         } else {
                           responder.resolve(Json{{"models", *models}});
                         }
                       });
                 });
  dispatcher.add(
      "wisp_model_test", ExecutionClass::Immediate,
      [slot](const Json& args, CommandContext& context, Responder& responder) {
        auto endpoint = endpoint_from(args);
        if (!endpoint) {
          responder.reject(refusal_json(endpoint.error()));
          return;
        }
        // The model name is checked only after the endpoint, and its failure is reported as
        // invalid_settings.
        auto name = model::check_model_name(text_at(args, "model"));
        if (!name) {
          responder.reject(refusal_json(invalid_settings(name.error())));
          return;
        }
        slot->get(context.app)
            .launch([endpoint = *endpoint, name = *name,
                     responder = std::move(responder)](model::CancelSignal& cancel) mutable {
              auto ready = model::test_model(endpoint, name, cancel);
              if (!ready) {
                responder.reject(refusal_json(from_failure(ready.error())));
              } else {
                responder.resolve(Json{{"sentence", *ready}});
              }
            });
      });
}

}  // namespace tavo::desktop
