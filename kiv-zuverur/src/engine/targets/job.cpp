/*
 * Resolves a request's target, prepares its program to run on that target, and turns the results
 * of such a run into text and figures. In the preparation each step feeds the next: target,
 * program form, lowered circuit, placement, noise; the first step that fails ends it with its
 * refusal. Reading an outcome word and writing the record both work on the finished preparation.
 * The distance between two distributions stands apart and needs neither target nor program.
 */
#include "engine/targets/job.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/request/job_request.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/targets/library.hpp"
#include "json.hpp"
#include "qasm/dyadic.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::targets::job {

// A string is only ever a name and an object only ever a document. Every other kind of value, null
// included, falls through to the last refusal, which is how a request without a target is turned
// down.
Result<Target> target_of(const Json& value) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (auto target = library::get(name)) return std::move(*target);
    return Error{
        "no built-in target named " + text::quoted(name) + "; the built-in targets are " + library::names_text() +
        ". A target of your own goes in the job as its document (the window's device section puts the document "
        "of one you keep there itself)"};
  }
  if (value.is_object()) return Target::from_json(value);
  return Error{"\"target\" is a target document (kiv.zuverur.target/1) or a built-in target's name"};
}

Result<Prepared> prepare(const Json& request) {
  const catalog::JobRequest typed(request);
  return prepare_request(typed);
}

Result<Prepared> prepare_request(const catalog::JobRequest& request) {
  // The target comes first, so a request naming no usable target hears about
  // that before anything else it got wrong.
  const Json* named = request.given().target;
  KIV_TRY(Target target, target_of(named != nullptr ? *named : Json(nullptr)));
  if (request.has_noise()) {
    return Error{
        "a job with a target takes its noise from the target's calibration: give \"noise\" or \"target\", not both"};
  }
  // The device runs standard gates only, so many-controlled gates are written
  // out here; the channel uses a "noise" member would switch on cannot exist.
  const catalog::FormRead& read = request.form(registry::builtins(), false);
  if (!read.ok()) return read.error();
  // A copy, because the reading is held by const reference and belongs to the request, while this
  // form is moved into the result at the end.
  catalog::Request form = read->first;
  if (!form.amplitudes.empty()) {
    return Error{"a run on a target is noisy: it answers counts and expectation values, not amplitudes"};
  }
  if (form.program.steps) {
    return Error{
        "a run on a target takes programs whose measurements all come at the end: this one measures a qubit and "
        "then acts on it, resets one after its first gate, or acts on measured bits"};
  }
  auto lowered = form.program.lower_dyadic_reported(false);
  if (!lowered.ok()) {
    return Error::wrapped(
        "a run on a target compiles the program exactly to the device's own gates, so every angle must be a dyadic "
        "multiple of 2π (2πm/2^k): ",
        lowered.error().to_error());
  }
  // This refers into `lowered`, which therefore has to outlive the placement below.
  const quantum::Circuit& circuit = lowered.value().first;
  std::vector<std::uint32_t> measured;
  measured.reserve(form.program.pairs.size());
  for (const auto& pair : form.program.pairs) measured.push_back(pair.first);
  // Two measurements of one qubit into different bits list it twice, and `unique` drops only
  // neighbouring repeats, so the sort must come first: 2, 0, 2 becomes 0, 2.
  std::sort(measured.begin(), measured.end());
  measured.erase(std::unique(measured.begin(), measured.end()), measured.end());
  KIV_TRY(layout::Placement placement, layout::place(circuit, measured, target));
  // The noise is derived while the target and the placement are still whole; the next line moves
  // both away.
  noise::DeviceNoise model = noise::derive(target, placement.native.entries, placement);
  return Prepared{std::move(form), std::move(target), std::move(placement), std::move(model)};
}

// Starts from all zeros and writes only ones, so a bit that no measurement writes stays 0. With n
// = 3, a qubit mapped to j = 2 is read at shift 0, and classical bit 0 is the last character.
std::string reads(const Prepared& run, std::uint64_t outcome, std::uint32_t n) {
  const qasm::Program& program = run.form.program;
  const std::uint32_t bits = program.bit_count;
  std::string out(bits, '0');
  const std::vector<std::uint32_t>& map = run.noise.map;
  for (const auto& [qubit, bit] : program.pairs) {
    if (bit >= bits) internal_fault("a measurement writes a classical bit the program does not declare");
    if (qubit >= map.size()) continue;
    const std::uint32_t j = map[qubit];
    // The first test keeps the unsigned n - 1 - j from wrapping; the second keeps the shift below
    // the 64 bits of the word, past which C++ leaves it undefined.
    if (j >= n || n - 1 - j >= 64) continue;
    if (((outcome >> (n - 1 - j)) & 1u) != 0) out[bits - 1 - bit] = '1';
  }
  return out;
}

Json target_json(const Prepared& run) {
  const Json document = run.target.to_json();
  Json record = Json::object();
  record["name"] = run.target.name;
  record["hash"] = run.target.hash();
  record["hash_is"] = "BLAKE3 of the target document's RFC 8785 text";
  // Both pointers reach into `document`, so it is kept as a local until their values are copied
  // into the record.
  const Json* calibration = json::member(document, "calibration");
  const Json* source = json::member(document, "source");
  if (calibration == nullptr || source == nullptr) {
    internal_fault("a target document without its calibration or source member");
  }
  record["calibration"] = *calibration;
  record["source"] = *source;
  record["placement"] = layout::placement_json(run.placement);
  record["noise"] = run.noise.summary;
  return record;
}

std::pair<double, double> distance(const Distribution& a, const Distribution& b) {
  double spread = 0.0;
  double overlap = 0.0;
  auto ia = a.begin();
  auto ib = b.begin();
  // One walk over the union in byte order, so each string is taken once and
  // the sums are made in the same order every time.
  while (ia != a.end() || ib != b.end()) {
    double x = 0.0;
    double y = 0.0;
    // The side with the smaller key advances alone and the other counts as 0; equal keys advance
    // both. Testing for an exhausted side first keeps an end iterator from being dereferenced.
    if (ib == b.end() || (ia != a.end() && ia->first < ib->first)) {
      x = (ia++)->second;
    } else if (ia == a.end() || ib->first < ia->first) {
      y = (ib++)->second;
    } else {
      x = (ia++)->second;
      y = (ib++)->second;
    }
    spread = spread + std::abs(x - y);
    overlap = overlap + std::sqrt(x * y);
  }
  // For {"00": 0.25, "11": 0.75} against {"11": 1} the spread sums to 0.5 and gives 0.25; the
  // overlap is √0.75 and its square 0.75.
  return {0.5 * spread, overlap * overlap};
}

}  // namespace kiv_zuverur::engine::targets::job
