// `tavo-host`: the program's dispatcher and managed state without a window, spoken to over
// standard input and output, one JSON object per line. For tests and tooling.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>

#include "app/app_data_dir.h"
#include "commands/dispatcher.h"
#include "headless_services.h"

namespace tavo::desktop {

class StdioHost final : public AppHandle {
 public:
  StdioHost(const DataHomeEnvironment& env, std::FILE* out);
  ~StdioHost() override;

  // Reads calls until the end of input, then waits for the calls in flight. Returns the
  // exit code.
  int serve(std::istream& in);

  const AppConfig& config() const override { return kAppConfig; }
  void emit(std::string_view event, const Json& payload) override;
  bool request_exit(int code) override;
  void end_now(int code) override;

 private:
  void write_line(const Json& line);
  void handle_line(const std::string& text);

  std::FILE* out_;
  std::mutex output_mutex_;
  std::mutex flight_mutex_;
  std::condition_variable all_answered_;
  std::size_t in_flight_ = 0;
  ManagedState state_;
  std::optional<Dispatcher> dispatcher_;
};

}  // namespace tavo::desktop
