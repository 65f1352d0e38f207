#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/main_queue.h"
#include "support/serial_queue.h"

namespace nivora::bench {

// A serial queue and main queue in one that run every task at once on the calling thread, so the
// real analyzer and feature-print service can be timed without thread hand-offs.
class InlineQueue final : public SerialQueue, public MainQueue {
 public:
  void async(Task task) override { task(); }
  void post(Task task) override { task(); }
  void postAfter(Duration, Task task) override { task(); }
};

// Median wall time of `work` in milliseconds over `runs` runs, after one warm-up run.
inline double medianMilliseconds(int runs, const std::function<void()>& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// OpenBLAS's thread count, when OpenBLAS is the BLAS in use.
inline bool setBlasThreads(int count) {
  using Setter = void (*)(int);
  auto setter = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
  if (!setter) return false;
  setter(count);
  return true;
}

inline std::string blasDescription() {
  using Getter = char* (*)();
  auto config = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "openblas_get_config"));
  return config ? std::string("OpenBLAS ") + config() : "not OpenBLAS (the reference BLAS is about ten times slower)";
}

inline std::filesystem::path folder(const char* variable, const char* builtIn) {
  if (const char* overridden = std::getenv(variable); overridden && *overridden) return overridden;
  return builtIn;
}

}  // namespace nivora::bench
