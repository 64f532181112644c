// The cohort analysis at its bound: 1,000 sealed records (each with one
// ownership answer, the primary measure) under a protocol of two conditions
// and 1,000,000 resamples, the most a protocol asks for. Every record's seal
// is verified and every record measured once; the comparison then draws
// 10^9 positions, its cost. The records are sealed once, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/study/cohort.hpp"
#include "engine/study/protocol.hpp"
#include "engine/study/record.hpp"
#include "json.hpp"
#include "signing/sig.hpp"
#include "signing/zuverur_receipt.hpp"

namespace {

using kiv_zuverur::engine::study::Json;
namespace study = kiv_zuverur::engine::study;

kiv_zuverur::sig::SigningKey key_of(std::uint32_t number) {
  std::array<std::uint8_t, 32> seed{};
  for (std::size_t i = 0; i < 4; ++i) seed[i] = static_cast<std::uint8_t>(number >> (8 * i));
  seed[31] = 1;
  return kiv_zuverur::sig::SigningKey::from_seed(seed);
}

Json sealed_protocol() {
  const Json document = kiv_zuverur::json::parse(R"({"study": "cohort at its bound", "hypotheses": ["B owns more"],
    "primary": "ownership", "conditions": [{"name": "A"}, {"name": "B"}], "control": "A",
    "analysis": {"resamples": 1000000, "seed": 11, "level": 0.95}})")
                              .value();
  return study::seal_protocol(document, key_of(0xffffffff)).value();
}

// Participant i answers every item with 1 + (i·7919 mod 601) ÷ 100, and a
// quarter point more (within 7) in condition B.
Json sealed_records(const Json& sealed) {
  const study::Opened opened = study::open_protocol(sealed).value();
  Json records = Json::array();
  for (std::uint32_t i = 0; i < study::kMostRecords; ++i) {
    const kiv_zuverur::sig::SigningKey key = key_of(i);
    const std::string participant = kiv_zuverur::zuverur_receipt::did_key(key.public_key());
    const Json condition = study::assign(opened.protocol, opened.digest, participant)["condition"];
    double answer = 1 + static_cast<double>((i * 7919u) % 601u) / 100;
    if (condition == "B") answer = std::min(7.0, answer + 0.25);
    const Json record = {{"protocol", opened.digest},
                         {"condition", condition},
                         {"ownership", Json::array({Json{{"items", Json::array({answer, answer, answer, answer, answer})}}})}};
    records.push_back(study::seal_record(record, key).value());
  }
  return records;
}

void BM_CohortAtItsBound(benchmark::State& state) {
  const Json sealed = sealed_protocol();
  const Json records = sealed_records(sealed);
  Json answer;
  for (auto _ : state) {
    answer = study::cohort(sealed, records).value();
    benchmark::DoNotOptimize(answer);
  }
  const Json& primary = answer["conditions"][1]["primary"];
  state.counters["included"] = answer["included"].get<double>();
  state.counters["difference"] = primary["difference"].get<double>();
  state.counters["low"] = primary["low"].get<double>();
  state.counters["high"] = primary["high"].get<double>();
}
BENCHMARK(BM_CohortAtItsBound)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
