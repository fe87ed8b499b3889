// Wisp's answers from a model inside the program: one thread per running answer (and per
// model list or connection test), each stopped at once on request, all stopped and waited
// for when the service goes, which is when the program closes.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chat/answer_run.h"

namespace tavo::desktop {

class WispService {
 public:
  // Called from the answers' threads; the program's emit is safe from any thread.
  using Emitter = std::function<void(std::string_view event, const nlohmann::ordered_json&)>;

  explicit WispService(Emitter emit);
  ~WispService();
  WispService(const WispService&) = delete;
  WispService& operator=(const WispService&) = delete;

  // Starts the answer on a thread of its own, its payloads sent as `wisp://stream`. False
  // (and nothing started) when an answer with the same run id is still going.
  bool start(model::AnswerPlan plan);
  // Stops the answer at once; it ends with a `cancelled` event. Unknown or finished run
  // ids change nothing.
  void stop(const std::string& run_id);
  // Runs other network work (a model list, a connection test) on a thread of its own,
  // with a signal that is cancelled when the service goes.
  void launch(std::move_only_function<void(model::CancelSignal&)> work);

 private:
  struct Job;
  void add(const std::shared_ptr<Job>& job,
           std::move_only_function<void(model::CancelSignal&)> work);
  // Joins the threads whose work is over; call with the lock held.
  void reap_locked();

  Emitter emit_;
  std::mutex mutex_;
  std::list<std::shared_ptr<Job>> jobs_;
};

}  // namespace tavo::desktop
