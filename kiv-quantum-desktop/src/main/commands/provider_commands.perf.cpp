// What `provider_jobs` costs against the ledger it lists, on both sides of
// the bound it lists at once on the quick lane (kProviderJobsAtOnce):
// at the bound the answer must come well within a second. Records of done
// jobs whose sealed results list their shots' outcomes, many small ones or one
// large one; the ledger is a temporary folder named by
// KIV_ZUVERUR_PROVIDER_JOBS. And what `providers_list` costs, and how long its
// answer is, when one entry's name is megabytes long: with a name of
// 2,000,000 bytes the answer is 1.8 KB and takes 36 ms of CPU (release build),
// reading the list's 2 MB included; with names of 63 bytes, 1.7 KB in 0.1 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "job/ledger.hpp"
#include "main/commands/provider_commands.hpp"

namespace kiv_zuverur_desktop {
namespace {

namespace ledger = kiv_zuverur_qpu::ledger;

// A ledger folder of its own for one benchmark, removed after it.
class PlantedLedger {
 public:
  PlantedLedger() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-jobs-perf-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    setenv("KIV_ZUVERUR_PROVIDER_JOBS", folder_.c_str(), 1);
  }
  PlantedLedger(const PlantedLedger&) = delete;
  PlantedLedger& operator=(const PlantedLedger&) = delete;
  ~PlantedLedger() {
    unsetenv("KIV_ZUVERUR_PROVIDER_JOBS");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A done job whose record holds about `bytes` bytes, its sealed result a
  // list of the shots' outcomes.
  void done_job(std::size_t index, std::size_t bytes) const {
    char handle[24];
    std::snprintf(handle, sizeof handle, "pj-%016zx", index);
    nlohmann::ordered_json memory = nlohmann::ordered_json::array();
    for (std::size_t k = 0; memory.size() * 16 < bytes; ++k) memory.push_back(k % 2 == 0 ? "0x0101" : "0x1010");
    ledger::Ticket ticket{{{"format", ledger::kRecordFormat},
                           {"handle", handle},
                           {"provider", "lab"},
                           {"state", "done"},
                           {"submitted_ms", 1000 + index},
                           {"shots", 1000},
                           {"sealed", {{"status", "done"}, {"memory", std::move(memory)}}}}};
    if (!ledger::Ledger(folder_).put(ticket).ok()) std::abort();
  }

  std::uintmax_t bytes() const { return ledger::Ledger(folder_).extent(SIZE_MAX).bytes; }

 private:
  std::filesystem::path folder_;
};

void run_listing(benchmark::State& state, const PlantedLedger& planted, std::size_t records) {
  std::size_t answer = 0;
  for (auto _ : state) {
    answer = provider_jobs().size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["ledger_bytes"] = static_cast<double>(planted.bytes());
}

void BM_ProviderJobsOfManySmallRecords(benchmark::State& state) {
  const PlantedLedger planted;
  const auto records = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < records; ++i) planted.done_job(i, 2'000);
  run_listing(state, planted, records);
}
BENCHMARK(BM_ProviderJobsOfManySmallRecords)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_ProviderJobsOfOneLargeRecord(benchmark::State& state) {
  const PlantedLedger planted;
  planted.done_job(0, static_cast<std::size_t>(state.range(0)));
  run_listing(state, planted, 1);
}
BENCHMARK(BM_ProviderJobsOfOneLargeRecord)
    ->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20)->Arg(60 << 20)
    ->Unit(benchmark::kMillisecond);

// The provider list with one entry whose name is `state.range(0)` bytes long
// beside ten usable ones and an entry of an unknown kind: the list answer
// names the long one cut, so its size does not grow with the name.
void BM_ProvidersListWithALongName(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kiv-list-perf-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path list = folder / "zuverur-providers.json";
  std::string entries = R"({"name":")" + std::string(static_cast<std::size_t>(state.range(0)), 'n') +
                        R"(","kind":"process","command":["/opt/a"]},{"name":"annealer","kind":"quantum-annealer"})";
  for (int i = 0; i < 10; ++i) {
    entries += R"(,{"name":"lab-)" + std::to_string(i) + R"(","kind":"process","command":["/opt/lab","--token=T"]})";
  }
  if (FILE* file = std::fopen(list.c_str(), "w")) {
    std::fputs((R"({"version":1,"providers":[)" + entries + "]}").c_str(), file);
    std::fclose(file);
  }
  setenv("KIV_ZUVERUR_PROVIDERS", list.c_str(), 1);
  std::size_t answer = 0;
  for (auto _ : state) {
    answer = providers_list().size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(answer);
  unsetenv("KIV_ZUVERUR_PROVIDERS");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ProvidersListWithALongName)->Arg(63)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
