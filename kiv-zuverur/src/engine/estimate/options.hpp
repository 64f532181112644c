// The settings of a resource-estimate request: the failure budget, the
// physical qubit, the calibration, the largest slowdown, the export and the
// clock. Read once at the edge; the first failing setting decides the
// refusal, and every refusal ends [QE08].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/estimate/calibration.hpp"
#include "json.hpp"
#include "result.hpp"
#include "zuverur_resource/zuverur_resource.hpp"

namespace kiv_zuverur::engine::estimate {

enum class Export : std::uint8_t { none, counts, routine };

struct Options {
  // The qubit as the request names it: a reference qubit's name, or an
  // object's "name" ("custom" when it gives none).
  std::string qubit_name;
  // The qubit the model sees; its name is the label receipts record.
  zuverur_resource::QubitParams qubit;
  double budget = 0.001;
  std::uint64_t max_slowdown = 256;
  calibration::Calibration calibration{calibration::Calibration::Choice::exact_matching};
  Export exported = Export::none;
};

// The clock an estimate runs on, as the physical model reads it.
using Clock = zuverur_resource::Clock;

struct Settings {
  Options options;
  Clock clock;
  // The clock's reaction time in µs as the request wrote it; none on the
  // steps clock.
  std::optional<double> reaction_us;
  // The request's "name" when it is a text: the routine export's name.
  std::optional<std::string> name;
  // A note for each member that runs as something other than it says
  // ("qubit.name 5 is not a string: custom used").
  std::vector<std::string> passed_over;
};

// The options and the clock of a request, checked in order: the request an
// object, "budget", "qubit", "calibration", "max_slowdown", "export", the
// clock, and a reaction time no shorter than a measurement on the qubit.
Result<Settings> read_settings(const json::Json& request);

// The request's clock; a request that is not an object has the steps clock.
Result<Clock> clock_of(const json::Json& request);

// The one computation an estimate prices, as the request gives it.
struct Computation {
  enum class Road : std::uint8_t { qasm, counts, routine };
  Road road = Road::qasm;
  // The program's text, or the logical-counts or routine document as
  // written, held by the record itself.
  json::Json value;
};

// The request's computation: refused [QE08] when it gives none of "qasm",
// "counts" and "routine", more than one, or a "qasm" that is no text.
Result<Computation> computation_of(const json::Json& request);

// An estimate's request read whole where it arrives: its settings as
// `read_settings` reads them, then its computation as `computation_of`
// does. Nothing later reads the request itself.
struct Request {
  Settings settings;
  Computation computation;
};
Result<Request> read_request(const json::Json& request);

}  // namespace kiv_zuverur::engine::estimate
