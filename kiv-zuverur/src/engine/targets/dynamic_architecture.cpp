/*
 * Turns a parsed JSON architecture into a device target. Qubits and then resonators are numbered
 * into one range of places, and each gate's loci are resolved through that numbering into gate
 * entries and coupled pairs. The place table therefore has to be complete before the gates are
 * read. The first malformed part ends the import with an error, while loci on three or more places
 * are only noted by gate name before everything goes to assemble.
 */
#include "engine/targets/dynamic_architecture.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/targets/importer.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

// An absent member answers an empty list, not an error, so resonators are optional; one element
// that is not a string refuses the whole list.
Result<std::vector<std::string>> names_of(const Json& document, std::string_view member) {
  std::vector<std::string> names;
  const Json* listed = json::member(document, member);
  if (!listed) return names;
  const auto refused = Error{std::string(member) + " lists names"};
  if (!listed->is_array()) return refused;
  for (const Json& e : *listed) {
    if (!e.is_string()) return refused;
    names.push_back(e.get<std::string>());
  }
  return names;
}

}  // namespace

Result<Target> dynamic_architecture(const Json& document) {
  KIV_TRY(const std::vector<std::string> qubit_names, names_of(document, "qubits"));
  KIV_TRY(const std::vector<std::string> resonator_names, names_of(document, "computational_resonators"));
  const std::size_t q = qubit_names.size();
  const std::size_t r = resonator_names.size();
  // Checked before numbering, so the 16-bit cast below cannot wrap while kMostQubits stays within
  // that range.
  if (q == 0 || q + r > kMostQubits) {
    return Error{std::to_string(q) + " qubits and " + std::to_string(r) + " resonators; a target has 1 to " +
                 std::to_string(kMostQubits) + " places, a qubit among them"};
  }
  std::map<std::string, std::uint16_t, std::less<>> place_of;
  std::vector<Qubit> qubits(q + r);
  for (std::size_t i = 0; i < q + r; ++i) {
    // With three qubits and one resonator, i = 3 takes resonator_names[0], so resonators follow
    // the last qubit.
    const std::string& name = i < q ? qubit_names[i] : resonator_names[i - q];
    // Both lists share one map because a locus gives a bare name, which must lead to a single
    // place.
    if (!place_of.emplace(name, static_cast<std::uint16_t>(i)).second) {
      return Error{"a name is listed twice among the qubits and resonators"};
    }
    qubits[i].label = name;
    qubits[i].resonator = i >= q;
  }

  const Json& gate_map = json::member_or_null(document, "gates");
  if (!gate_map.is_object()) return Error{"gates maps each gate to its implementations"};
  std::vector<GateAt> gates;
  // Spans all implementations of a gate, so a locus repeated under a second one adds no entry. The
  // key keeps the order of places: {0, 3} and {3, 0} are two entries.
  std::set<std::pair<std::string, std::vector<std::uint16_t>>> entered;
  std::vector<Pair> coupling;
  // Gates on three or more places are left out, and named; the places they
  // leave coupled to no other are named with every such place when the
  // target is assembled.
  std::vector<std::string> wide;
  for (const auto& [written, value] : gate_map.items()) {
    const std::string name = lower_ascii(written);
    // Decided on the lowercased name before the value is looked at, so a skipped gate may hold a
    // value of any shape.
    if (skipped(name)) continue;
    const Json& implementations = json::member_or_null(value, "implementations");
    if (!implementations.is_object()) {
      return Error{"gates." + written + ".implementations maps each implementation to its loci"};
    }
    for (const auto& [implementation, how] : implementations.items()) {
      const Json& loci = json::member_or_null(how, "loci");
      if (!loci.is_array()) {
        return Error{"gates." + written + ".implementations." + implementation + ".loci lists where it runs"};
      }
      for (const Json& locus : loci) {
        const std::string shown = "gates." + written + ": the locus " + json::dump(locus);
        if (!locus.is_array()) return Error{shown + " is a list of names"};
        std::vector<std::uint16_t> places;
        for (const Json& e : locus) {
          // An element that is not a string shares the end iterator with an unknown name, and so
          // the same refusal.
          const auto found = e.is_string() ? place_of.find(e.get_ref<const std::string&>()) : place_of.end();
          if (found == place_of.end()) return Error{shown + " names a place not listed"};
          places.push_back(found->second);
        }
        if (places.empty()) continue;
        // Comes after the names are resolved, so an unknown name is refused in a wide locus too.
        if (places.size() > 2) {
          if (std::find(wide.begin(), wide.end(), name) == wide.end()) wide.push_back(name);
          continue;
        }
        if (entered.contains({name, places})) continue;
        if (places.size() == 2) {
          if (places[0] == places[1]) return Error{shown + " names one place twice"};
          // Smaller place first, so both directions give one pair. Several gates may push the same
          // pair here.
          coupling.emplace_back(std::min(places[0], places[1]), std::max(places[0], places[1]));
        }
        // Has to precede the next line, which moves places away.
        entered.emplace(name, places);
        gates.push_back({name, std::move(places), std::nullopt, std::nullopt});
      }
    }
  }

  std::string note =
      "the dynamic quantum architecture of a phased-X circuit service: its qubits and computational "
      "resonators by name, and where each gate runs; it states no errors" +
      left_out_remarks(wide, {});
  Source source{"dynamic-architecture", std::move(note)};
  Calibration calibration;
  if (const auto id = json::string_member(document, "calibration_set_id")) {
    calibration.id = std::string(*id);
  } else {
    // Without a stated id, the calibration is identified by the document's content.
    calibration.id = content_id(document);
  }
  std::string target_name(json::string_member(document, "name").value_or("imported"));
  return assemble(std::move(target_name), std::move(source), std::move(calibration), std::move(qubits),
                  std::move(gates), std::move(coupling));
}

}  // namespace kiv_zuverur::engine::targets::importer
