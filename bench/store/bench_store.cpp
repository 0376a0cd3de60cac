// The store's paths on the game's thread: a read, a write of the value already held, and a
// changed write (one committed transaction, no fsync). Runs on a fresh data dir under the
// system temp dir (set TMPDIR to measure another disk).

#include "platform/store/store.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A store with the game's order of keys, removed afterwards.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (fs::temp_directory_path() / "sd-bench-store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    store_ = sd::Store::Open(dir_);
    for (int i = 0; i < 64; ++i) keys_.push_back("Purchased Shirt" + std::to_string(i));
    for (size_t i = 0; i < keys_.size(); ++i) store_->SetInt(keys_[i], static_cast<int>(i));
  }
  ~BenchStore() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  sd::Store& Store() { return *store_; }
  const std::string& Key(size_t i) const { return keys_[i % keys_.size()]; }

 private:
  fs::path dir_;
  std::unique_ptr<sd::Store> store_;
  std::vector<std::string> keys_;
};

void BM_StoreGetInt(benchmark::State& state) {
  BenchStore b;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.Store().GetInt(b.Key(i++)));
}
BENCHMARK(BM_StoreGetInt)->Unit(benchmark::kNanosecond);

void BM_StoreSetIntUnchanged(benchmark::State& state) {
  BenchStore b;
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ % 64;
    b.Store().SetInt(b.Key(k), static_cast<int>(k));
  }
}
BENCHMARK(BM_StoreSetIntUnchanged)->Unit(benchmark::kNanosecond);

void BM_StoreSetIntChanged(benchmark::State& state) {
  BenchStore b;
  std::vector<double> micros;
  micros.reserve(1 << 20);
  int value = 1000;
  size_t i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    b.Store().SetInt(b.Key(i++), ++value);
    const auto end = std::chrono::steady_clock::now();
    if (micros.size() < micros.capacity()) {
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  if (micros.empty()) return;
  double sum = 0;
  for (double m : micros) sum += m;
  std::sort(micros.begin(), micros.end());
  state.counters["mean_us"] = sum / static_cast<double>(micros.size());
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
// Long enough to include the background syncs that follow the writes.
BENCHMARK(BM_StoreSetIntChanged)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
