// What one frame of the idle main menu costs: the real game scene on headless services (the
// advert stand-in, the settings store in a scratch folder), after a few frames of warm-up so the
// first frame's start-up work and the adverts' first answers are out of the way.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/runner/runtime.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "bench-menu-frame-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void BM_MenuFrame(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  ScratchFolder folder;
  {
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    app::Runtime runtime(std::move(options));
    for (int i = 0; i < 120; ++i) runtime.Frame();  // two seconds: menu up, banner loaded

    for (auto _ : state) runtime.Frame();
  }
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_MenuFrame)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
