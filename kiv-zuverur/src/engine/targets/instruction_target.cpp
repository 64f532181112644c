/*
 * Turns an instruction-properties document into a device target. `records_of` flattens both shapes
 * of `instructions`, object and list, into records, so the steps after it need not know which was
 * given. The records and the stated figures settle the qubit count, which is checked before the
 * qubits are made; then each record becomes a readout, a gate entry, a name in the note, or
 * nothing. Times arrive in seconds and frequencies in hertz, and `assemble` builds and checks the
 * result.
 */
#include "engine/targets/instruction_target.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "engine/targets/importer.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

struct Record {
  std::string name;  // lower-cased
  std::vector<std::uint64_t> qubits;
  std::optional<double> seconds;
  std::optional<double> error;
};

// A tuple's qubit index; numbers past the largest index saturate, which the
// qubit count then refuses.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  const auto digits = decimal_digits(text);
  if (!digits) return std::nullopt;
  // Leading zeros are already gone, so ten digits are at most 9999999999, which fits 64 bits;
  // longer text is never handed to `stoull`, which would throw once the value overflows.
  if (digits->size() > 10) return std::numeric_limits<std::uint32_t>::max();
  return std::stoull(*digits);
}

Record record_of(std::string name, std::vector<std::uint64_t> qubits, const Json& figures) {
  return Record{lower_ascii(name), std::move(qubits), num(json::member_or_null(figures, "duration")),
                num(json::member_or_null(figures, "error"))};
}

Result<std::vector<Record>> records_of(const Json& document) {
  std::vector<Record> records;
  const Json* instructions = json::member(document, "instructions");
  if (!instructions) return records;
  if (instructions->is_array()) {
    for (std::size_t i = 0; i < instructions->size(); ++i) {
      const Json& e = (*instructions)[i];
      const auto name = json::string_member(e, "name");
      if (!name) return Error{"instructions[" + std::to_string(i) + "] has a name"};
      std::vector<std::uint64_t> qubits;
      if (const Json& on = json::member_or_null(e, "qargs"); on.is_array()) {
        for (const Json& q : on) {
          // Entries that are not non-negative integers are dropped: [0, -1, "2"] gives qubit 0
          // alone.
          if (const auto index = index_of(q)) qubits.push_back(*index);
        }
      }
      records.push_back(record_of(std::string(*name), std::move(qubits), e));
    }
    return records;
  }
  if (!instructions->is_object()) return Error{"instructions is an object of instructions, or a list"};
  for (const auto& [name, tuples] : instructions->items()) {
    if (tuples.is_null()) continue;
    if (!tuples.is_object()) return Error{"instructions." + name + " maps tuples of qubits to their properties"};
    for (const auto& [tuple, figures] : tuples.items()) {
      auto qubits = qargs(tuple);
      if (!qubits.ok()) {
        return Error{"instructions." + name + ": " + quoted_plain(tuple) + " is not a tuple of qubits"};
      }
      // A tuple mapped to null still makes a record, without figures, so the gate is offered
      // there; a null in place of all the tuples makes none.
      records.push_back(record_of(name, std::move(qubits).value(), figures.is_object() ? figures : Json()));
    }
  }
  return records;
}

std::size_t count_of(const Json& document, const std::vector<Record>& records) {
  std::uint64_t n = 0;
  for (const Record& r : records) {
    for (const std::uint64_t q : r.qubits) n = std::max(n, q + 1);
  }
  const Json& stated = json::member_or_null(document, "num_qubits");
  const Json& properties = json::member_or_null(document, "qubit_properties");
  // A stated count is taken only when it covers the records: with 4 as the highest index, 27
  // stands but 3 gives way to 5. The length of `qubit_properties` is looked at only when no usable
  // count is stated, and it never lowers the result.
  if (const auto count = index_of(stated)) {
    if (*count >= n) n = *count;
  } else if (properties.is_array() && properties.size() >= n) {
    n = properties.size();
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Stops at the shorter of the two lists, and a null entry leaves its qubit as it was without
// shifting the ones after it. A t1 of 0.0001229 s becomes 122.9 us.
void read_qubit_properties(const Json& properties, std::vector<Qubit>& qubits) {
  if (!properties.is_array()) return;
  for (std::size_t i = 0; i < qubits.size() && i < properties.size(); ++i) {
    const Json& p = properties[i];
    if (!p.is_object()) continue;
    if (const auto t1 = num(json::member_or_null(p, "t1"))) qubits[i].t1_us = *t1 * 1000000.0;
    if (const auto t2 = num(json::member_or_null(p, "t2"))) qubits[i].t2_us = *t2 * 1000000.0;
    if (const auto f = num(json::member_or_null(p, "frequency"))) qubits[i].frequency_ghz = *f / 1000000000.0;
  }
}

std::optional<double> nanoseconds(const std::optional<double>& seconds) {
  if (!seconds) return std::nullopt;
  return *seconds * 1000000000.0;
}

}  // namespace

Result<std::vector<std::uint64_t>> qargs(std::string_view tuple) {
  while (!tuple.empty() && (tuple.front() == '[' || tuple.front() == '(')) tuple.remove_prefix(1);
  while (!tuple.empty() && (tuple.back() == ']' || tuple.back() == ')')) tuple.remove_suffix(1);
  tuple = trimmed(tuple);
  std::vector<std::uint64_t> qubits;
  std::size_t start = 0;
  // With "0, 1" the pieces are "0", an empty one between comma and blank, and "1"; empty ones are
  // dropped, which also allows the trailing comma of "(0,1,)". `start` may equal the size, where
  // `substr` gives an empty piece, but must not pass it.
  while (start <= tuple.size()) {
    std::size_t end = tuple.find_first_of(", ", start);
    if (end == std::string_view::npos) end = tuple.size();
    const std::string_view piece = trimmed(tuple.substr(start, end - start));
    if (!piece.empty()) {
      const auto q = unsigned_decimal(piece);
      if (!q) return Error{"not a tuple of qubits"};
      qubits.push_back(*q);
    }
    start = end + 1;
  }
  return qubits;
}

Result<Target> instruction_target(const Json& document) {
  KIV_TRY(const std::vector<Record> records, records_of(document));
  const std::size_t n = count_of(document, records);
  // Has to come before the vector is sized: a saturated index would otherwise ask for over four
  // billion qubits.
  KIV_CHECK(qubit_count_fits(n));
  std::vector<Qubit> qubits(n);
  read_qubit_properties(json::member_or_null(document, "qubit_properties"), qubits);

  std::vector<GateAt> gates;
  std::vector<Pair> coupling;
  // Names of gates on three or more qubits: a target offers gates on one
  // qubit or a coupled pair, and says which it left out.
  std::vector<std::string> wide;
  for (const Record& r : records) {
    if (r.qubits.empty()) continue;
    if (r.name == "measure") {
      if (r.qubits.size() != 1) continue;
      Qubit& q = qubits[r.qubits[0]];
      if (r.error) {
        KIV_TRY(const double p, prob("measure error", *r.error));
        q.readout = Readout{p, p};
      }
      q.measure_ns = nanoseconds(r.seconds);
      continue;
    }
    // `skipped` also holds for measure, so the branch above must stay ahead of this one or the
    // readout figures would be lost.
    if (skipped(r.name)) continue;
    if (r.qubits.size() > 2) {
      if (std::find(wide.begin(), wide.end(), r.name) == wide.end()) wide.push_back(r.name);
      continue;
    }
    if (r.qubits.size() == 2) {
      // The pair is put in rising order for the coupling only; the gate entry pushed below keeps
      // the stated order, so cz on (1, 0) gives the pair {0, 1} and a gate on {1, 0}.
      const auto [a, b] = std::minmax(r.qubits[0], r.qubits[1]);
      if (a == b) {
        return Error{r.name + " on (" + std::to_string(r.qubits[0]) + ", " + std::to_string(r.qubits[1]) +
                     "): two different qubits"};
      }
      coupling.emplace_back(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
    }
    std::optional<double> error;
    if (r.error) {
      KIV_TRY(error, prob("an instruction's error", *r.error));
    }
    std::vector<std::uint16_t> on;
    for (const std::uint64_t q : r.qubits) on.push_back(static_cast<std::uint16_t>(q));
    gates.push_back({r.name, std::move(on), error, nanoseconds(r.seconds)});
  }
  // Waits for all the gates, since the one-qubit entry that keeps a place from being marked may
  // come after its move.
  mark_resonators(qubits, gates);

  std::string name = "imported";
  // When `member` finds a name that is not text, the target stays "imported" and the description
  // is not tried.
  if (const Json* stated = json::member(document, "name")) {
    if (stated->is_string()) name = stated->get<std::string>();
  } else if (const auto description = json::string_member(document, "description")) {
    name = std::string(*description);
  }
  Source source{"instruction-target",
                "an instruction-properties target; a measurement's error is taken as a symmetric readout error" +
                    left_out_remarks(wide, {})};
  Calibration calibration{content_id(document), std::nullopt};
  return assemble(std::move(name), std::move(source), std::move(calibration), std::move(qubits), std::move(gates),
                  std::move(coupling));
}

}  // namespace kiv_zuverur::engine::targets::importer
