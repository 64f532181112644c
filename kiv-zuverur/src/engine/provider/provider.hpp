// Provider jobs as the engine sees them before any provider is asked: the
// reading of a provider-job request, the check that a sealed result is a
// sound provider result for its request, and what a provider's provenance
// word says about the class of its counts.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/program.hpp"
#include "numeric/quantum.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::provider {

using Json = nlohmann::ordered_json;

// The most shots a provider job may ask for, and the shots of one that
// names none.
inline constexpr std::uint64_t kMostShots = 1000000;
inline constexpr std::uint64_t kDefaultShots = 1024;

// How a provider's counts came about, written in a result as its label.
struct CountsSource {
  enum class Value : std::uint8_t {
    Shots = 0,          // "shots": one record per shot, counted here
    VendorCounts = 1,   // "vendor_counts": the provider's own counts
    Probabilities = 2,  // "probabilities": counts rebuilt from the probabilities it gave
  };
  Value value = Value::Shots;

  std::string_view label() const;
  // The source a label names; none for any other text (case counts).
  static std::optional<CountsSource> from_label(std::string_view label);
  bool operator==(const CountsSource&) const = default;
};

// A checked provider-job request.
struct Request {
  std::string provider;          // the request's own "provider", else (none named) the caller's name
  qasm::Program program;         // read with no inputs bound
  quantum::Circuit circuit;      // the program as the bit-exact circuit of dyadic angles
  std::uint64_t shots = kDefaultShots;
  std::optional<std::uint64_t> seed;
};

// Reads a provider-job request, refusing everything a device cannot honour
// (expectation values, amplitudes, noise, an engine method or its options,
// measurements before the end, angles that are not dyadic multiples of
// 2 pi) before any provider is contacted. `name` is the provider the caller
// already knows, used when the request names none; a "provider" that is not
// a text is refused [J003] rather than run as the caller's. Every other
// refusal is one plain message; the program reader's keep their Q codes.
Result<Request> read_named(const Json& request, std::optional<std::string_view> name);

// A new provider-job request checked against the members its readers take
// ("provider", "qasm", "observables", "amplitudes", "noise", "method",
// "options", "shots", "seed" and the planning's "contract"): a member of any
// other name, a misspelt "shotz" among them, is refused [J003] naming it
// before a device is asked to run what the request did not say. A request
// stored in a job's ledger is read again as it was kept.
Status read_members(const Json& request);

// What the provider job check finds: its problem codes, each at most once,
// and for a provider result the record of what it recomputed.
struct Checked {
  std::vector<std::string> problems;
  std::optional<Json> record;
};

// Checks a job result (without its "receipt") against its request. A result
// whose "method" is not "provider" gets no record, and the code
// "provider_class" when its accuracy class claims a provider's ("measured"
// or "simulated"). Never fails.
Checked check(const Json& request, const Json& result);

// The accuracy class of a provider's counts by its provenance word:
// "measured" for exactly "silicon"; "simulated" for "simulator" or
// "emulator", alone or before a colon and a name; none for anything else
// (other words, other letter case, the empty text).
std::optional<std::string_view> class_of_provenance(std::string_view provenance);

}  // namespace kiv_zuverur::engine::provider
