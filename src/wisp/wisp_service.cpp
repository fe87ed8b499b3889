#include "wisp_service.h"

#include <atomic>
#include <thread>

namespace tavo::desktop {

struct WispService::Job {
  std::string run_id;  // empty for work that is not an answer
  model::CancelSignal cancel;
  std::atomic<bool> done{false};
  std::jthread thread;
};

WispService::WispService(Emitter emit) : emit_(std::move(emit)) {}

WispService::~WispService() {
  std::list<std::shared_ptr<Job>> jobs;
  {
    std::lock_guard lock(mutex_);
    jobs.swap(jobs_);
  }
  // Every transfer is woken and removed at once; each answer still sends its ending.
  for (auto& job : jobs) job->cancel.cancel();
  for (auto& job : jobs) {
    if (job->thread.joinable()) job->thread.join();
  }
}

void WispService::reap_locked() {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if ((*it)->done.load()) {
      if ((*it)->thread.joinable()) (*it)->thread.join();
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

void WispService::add(const std::shared_ptr<Job>& job,
                      std::move_only_function<void(model::CancelSignal&)> work) {
  // Started with the lock held, so the job is listed (and can be stopped) before it runs.
  job->thread = std::jthread([job, work = std::move(work)]() mutable {
    work(job->cancel);
    job->done.store(true);
  });
  jobs_.push_back(job);
}

bool WispService::start(model::AnswerPlan plan) {
  std::lock_guard lock(mutex_);
  reap_locked();
  for (const auto& job : jobs_) {
    if (job->run_id == plan.request.run_id && !job->done.load()) return false;
  }
  auto job = std::make_shared<Job>();
  job->run_id = plan.request.run_id;
  add(job, [this, plan = std::move(plan)](model::CancelSignal& cancel) {
    model::run_answer(plan, cancel, [this](nlohmann::ordered_json payload) {
      if (emit_) emit_(model::kStreamEvent, payload);
    });
  });
  return true;
}

void WispService::stop(const std::string& run_id) {
  std::lock_guard lock(mutex_);
  for (const auto& job : jobs_) {
    if (job->run_id == run_id) job->cancel.cancel();
  }
}

void WispService::launch(std::move_only_function<void(model::CancelSignal&)> work) {
  std::lock_guard lock(mutex_);
  reap_locked();
  add(std::make_shared<Job>(), std::move(work));
}

}  // namespace tavo::desktop
