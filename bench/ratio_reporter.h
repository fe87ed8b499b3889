// A console reporter that also remembers each benchmark's median time, so a benchmark
// binary can print "ratio subject / baseline" lines for pairs measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tavo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain output: colour escapes would hide the ratio lines from a line-start search.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        medians_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "ratio <subject> / <baseline> [label]: X.XX" from the two medians.
  void print_ratio(const std::string& subject, const std::string& baseline,
                   const std::string& label) const {
    auto s = medians_.find(subject);
    auto b = medians_.find(baseline);
    if (s == medians_.end() || b == medians_.end() || b->second <= 0) {
      std::printf("ratio %s / %s [%s]: not measured\n", subject.c_str(), baseline.c_str(),
                  label.c_str());
      return;
    }
    std::printf("ratio %s / %s [%s]: %.2f\n", subject.c_str(), baseline.c_str(), label.c_str(),
                s->second / b->second);
  }

 private:
  std::map<std::string, double> medians_;
};

// Runs every registered benchmark with repetitions in random interleaving, so subject
// and baseline share the machine's noise, then returns the reporter for ratio lines.
inline void run_interleaved(int argc, char** argv, RatioReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace tavo::bench
