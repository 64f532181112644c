#include "engine/targets/family_pairs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/targets/layout.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

// One entry of a listed remark and how many pairs or qubits it stands for.
struct Listed {
  std::string text;
  std::size_t weight = 1;
};

// A remark that lists things: the full text with every entry, shorter ones
// with the first entries and a count of the rest, or, where none fits, its
// count alone.
struct ListRemark {
  std::string head;     // "; qubits coupled to no other: "
  std::string counted;  // "; 12 qubits coupled to no other", when no entry fits
  std::vector<Listed> entries;

  bool empty() const { return entries.empty(); }

  std::string full() const {
    if (entries.empty()) return "";
    std::string out = head;
    for (std::size_t i = 0; i < entries.size(); ++i) out += (i == 0 ? "" : ", ") + entries[i].text;
    return out;
  }

  // The longest form within `room` bytes, or the count alone.
  std::string within(std::size_t room) const {
    if (entries.empty()) return "";
    std::string all = full();
    if (all.size() <= room) return all;
    std::size_t total = 0;
    for (const Listed& e : entries) total += e.weight;
    std::string best;
    std::string text = head;
    std::size_t shown = 0;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
      text += (i == 0 ? "" : ", ") + entries[i].text;
      shown += entries[i].weight;
      const std::size_t rest = total - shown;
      std::string candidate = text + ", and " + std::to_string(rest) + " more";
      if (candidate.size() > room) break;
      best = std::move(candidate);
    }
    return best.empty() ? counted : best;
  }
};

std::string counted_noun(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string place_name(const Target& target, std::uint16_t q) {
  return target.qubits[q].label.value_or(std::to_string(q));
}

std::string pair_name(const Target& target, const Pair& pair) {
  return "(" + place_name(target, pair.first) + ", " + place_name(target, pair.second) + ")";
}

struct PairLeftOut {
  Pair pair;
  std::vector<std::string> offered;  // its two-qubit gates, each once, in name order
  bool keeps_move = false;           // a pair with a resonator, kept for its move
};

// The gate the family's two-qubit gate is costed as, with the family's own
// name for it; nothing when the target's gates make no family or nothing is
// coupled.
struct PairGate {
  std::string offered;  // the target's gate (cz, cx, ecr, zz, ms, rzz, xx, rxx)
  std::string native;   // the compiler's (cz, zz, xx)
  bool move = false;    // the family goes through resonators by move
};

std::optional<PairGate> pair_gate_of(const Target& target) {
  const auto native = layout::native_of(target);
  if (!native.ok()) return std::nullopt;
  const std::string_view two = layout::two_qubit_gate(native->basis);
  PairGate out;
  for (const layout::NativeEntry& e : native->entries) {
    if (e.gate == two && e.costed_as) {
      out.offered = *e.costed_as;
      out.native = std::string(two);
    }
    if (e.gate == "move" && e.costed_as) out.move = true;
  }
  if (out.offered.empty()) return std::nullopt;
  return out;
}

// The gates the family's two-qubit gate can be costed as on this target, in
// the order the compiler takes them: the first it takes, then the one it
// takes where the first is not listed, and so on, within the one family.
// A family through resonators is costed as its first gate alone.
std::vector<PairGate> pair_gates_of(const Target& target) {
  std::vector<PairGate> out;
  const auto first = pair_gate_of(target);
  if (!first) return out;
  out.push_back(*first);
  if (first->move) return out;
  const std::uint8_t basis = layout::native_of(target)->basis;
  Target rest = target;
  while (true) {
    std::erase_if(rest.gates, [&](const GateAt& g) { return g.qubits.size() == 2 && g.gate == out.back().offered; });
    const auto native = layout::native_of(rest);
    if (!native.ok() || native->basis != basis) break;
    const auto next = pair_gate_of(rest);
    if (!next || next->native != first->native || next->move) break;
    out.push_back(*next);
  }
  return out;
}

// Leaves the pairs that do not offer `gate` out of the target and answers
// them, in pair order.
std::vector<PairLeftOut> leave_out_pairs(Target& target, const PairGate& gate) {
  const auto index_of_pair = [&](const Pair& p) {
    return static_cast<std::size_t>(std::lower_bound(target.coupling.begin(), target.coupling.end(), p) -
                                    target.coupling.begin());
  };
  std::vector<std::vector<std::size_t>> on_pair(target.coupling.size());
  for (std::size_t i = 0; i < target.gates.size(); ++i) {
    const GateAt& g = target.gates[i];
    if (g.qubits.size() != 2) continue;
    const Pair p = std::minmax(g.qubits[0], g.qubits[1]);
    const std::size_t k = index_of_pair(p);
    if (k < target.coupling.size() && target.coupling[k] == p) on_pair[k].push_back(i);
  }

  std::vector<PairLeftOut> left;
  std::vector<bool> drop_gate(target.gates.size(), false);
  std::vector<bool> drop_pair(target.coupling.size(), false);
  for (std::size_t k = 0; k < target.coupling.size(); ++k) {
    const auto offers = [&](std::string_view name) {
      return std::any_of(on_pair[k].begin(), on_pair[k].end(),
                         [&](std::size_t i) { return target.gates[i].gate == name; });
    };
    if (offers(gate.offered)) continue;
    PairLeftOut out{target.coupling[k], {}, gate.move && offers("move")};
    for (const std::size_t i : on_pair[k]) {
      const std::string& name = target.gates[i].gate;
      if (out.keeps_move && name == "move") continue;
      drop_gate[i] = true;
      if (std::find(out.offered.begin(), out.offered.end(), name) == out.offered.end()) out.offered.push_back(name);
    }
    drop_pair[k] = !out.keeps_move;
    // A pair kept for its move and offering nothing else loses nothing.
    if (out.keeps_move && out.offered.empty()) continue;
    left.push_back(std::move(out));
  }

  std::vector<GateAt> gates;
  gates.reserve(target.gates.size());
  for (std::size_t i = 0; i < target.gates.size(); ++i) {
    if (!drop_gate[i]) gates.push_back(std::move(target.gates[i]));
  }
  target.gates = std::move(gates);
  std::vector<Pair> coupling;
  for (std::size_t k = 0; k < target.coupling.size(); ++k) {
    if (!drop_pair[k]) coupling.push_back(target.coupling[k]);
  }
  target.coupling = std::move(coupling);
  return left;
}

ListRemark left_out_remark(const Target& target, const std::vector<PairLeftOut>& left, const PairGate& gate) {
  std::string why = "as they offer no " + gate.offered;
  if (gate.offered != gate.native) why += " (the compiler's " + gate.native + ")";
  ListRemark remark{"; pairs left out of the coupling, " + why + ": ",
                    "; " + counted_noun(left.size(), "pair") + " left out of the coupling, " + why,
                    {}};
  for (const PairLeftOut& p : left) {
    std::string text = pair_name(target, p.pair) + " with ";
    if (p.offered.empty()) text += "no two-qubit gate";
    for (std::size_t i = 0; i < p.offered.size(); ++i) text += (i == 0 ? "" : " and ") + p.offered[i];
    if (p.keeps_move) text += ", which stays for its move alone";
    remark.entries.push_back({std::move(text), 1});
  }
  return remark;
}

// Qubits in runs of three or more consecutive unlabelled indices are written
// as "7 to 9".
ListRemark uncoupled_remark(const Target& target, const std::vector<std::uint16_t>& alone) {
  ListRemark remark{
      "; qubits coupled to no other: ", "; " + counted_noun(alone.size(), "qubit") + " coupled to no other", {}};
  for (std::size_t i = 0; i < alone.size();) {
    std::size_t j = i;
    const auto plain = [&](std::size_t k) { return !target.qubits[alone[k]].label.has_value(); };
    while (j + 1 < alone.size() && plain(i) && plain(j + 1) && alone[j + 1] == alone[j] + 1) ++j;
    if (j - i >= 2) {
      remark.entries.push_back({std::to_string(alone[i]) + " to " + std::to_string(alone[j]), j - i + 1});
      i = j + 1;
    } else {
      remark.entries.push_back({place_name(target, alone[i]), 1});
      ++i;
    }
  }
  return remark;
}

std::uint16_t root(std::vector<std::uint16_t>& up, std::uint16_t q) {
  while (up[q] != q) {
    up[q] = up[up[q]];
    q = up[q];
  }
  return q;
}

// The qubits of the largest connected part that the pairs offering `gate`
// join (resonators not counted).
std::size_t largest_part_offering(const Target& target, std::string_view gate) {
  std::vector<std::uint16_t> up(target.qubits.size());
  std::iota(up.begin(), up.end(), std::uint16_t{0});
  for (const GateAt& g : target.gates) {
    if (g.qubits.size() == 2 && g.gate == gate) up[root(up, g.qubits[0])] = root(up, g.qubits[1]);
  }
  std::vector<std::size_t> qubits_in(target.qubits.size(), 0);
  for (std::uint16_t q = 0; q < target.qubits.size(); ++q) {
    if (!target.qubits[q].resonator) ++qubits_in[root(up, q)];
  }
  return qubits_in.empty() ? 0 : *std::max_element(qubits_in.begin(), qubits_in.end());
}

// Of the gates the family can be costed as, the one whose pairs join the
// largest connected part; the compiler's first where none joins more.
struct Chosen {
  std::vector<PairGate> gates;  // in the compiler's order
  std::vector<std::size_t> parts;
  std::size_t index = 0;
};

Chosen choose_pair_gate(const Target& target) {
  Chosen out{pair_gates_of(target), {}, 0};
  for (const PairGate& g : out.gates) out.parts.push_back(largest_part_offering(target, g.offered));
  for (std::size_t i = 1; i < out.gates.size(); ++i) {
    if (out.parts[i] > out.parts[out.index]) out.index = i;
  }
  return out;
}

// The gates the compiler would take before the chosen one are left out of
// every pair still coupled, so that the target is costed as the chosen gate;
// answers the note's remark, "; ecr rather than cz, whose pairs join 3
// qubits" (with several: "; ecr rather than cz or cx, whose pairs join 3 and
// 2 qubits").
std::string leave_out_earlier_gates(Target& target, const Chosen& chosen) {
  if (chosen.index == 0) return "";
  std::string names;
  std::string sizes;
  for (std::size_t i = 0; i < chosen.index; ++i) {
    const std::string& name = chosen.gates[i].offered;
    names += (i == 0 ? "" : " or ") + name;
    sizes += (i == 0 ? "" : " and ") + std::to_string(chosen.parts[i]);
    std::erase_if(target.gates, [&](const GateAt& g) { return g.qubits.size() == 2 && g.gate == name; });
  }
  return "; " + chosen.gates[chosen.index].offered + " rather than " + names + ", whose pairs join " + sizes +
         " qubits";
}

// "; the device falls into {k} connected parts, the largest of {m} qubits"
// when the coupling leaves more than one part; resonators join their parts
// but are not counted as qubits.
std::string parts_remark(const Target& target) {
  std::vector<std::uint16_t> up(target.qubits.size());
  std::iota(up.begin(), up.end(), std::uint16_t{0});
  for (const auto& [a, b] : target.coupling) up[root(up, a)] = root(up, b);
  std::vector<std::size_t> qubits_in(target.qubits.size(), 0);
  std::size_t parts = 0;
  for (std::uint16_t q = 0; q < target.qubits.size(); ++q) {
    if (root(up, q) == q) ++parts;
    if (!target.qubits[q].resonator) ++qubits_in[root(up, q)];
  }
  if (parts < 2) return "";
  const std::size_t largest = *std::max_element(qubits_in.begin(), qubits_in.end());
  return "; the device falls into " + std::to_string(parts) + " connected parts, the largest of " +
         counted_noun(largest, "qubit");
}

}  // namespace

Result<Target> keep_family_pairs(Target target) {
  ListRemark left{};
  std::string costed;
  if (const Chosen chosen = choose_pair_gate(target); !chosen.gates.empty()) {
    const PairGate& gate = chosen.gates[chosen.index];
    const std::vector<PairLeftOut> pairs = leave_out_pairs(target, gate);
    costed = leave_out_earlier_gates(target, chosen);
    if (!pairs.empty()) left = left_out_remark(target, pairs, gate);
  }

  ListRemark alone{};
  std::string parts;
  if (target.qubits.size() > 1) {
    if (target.coupling.empty()) {
      parts = "; no two of its qubits are coupled";
    } else {
      std::vector<bool> coupled(target.qubits.size(), false);
      for (const auto& [a, b] : target.coupling) coupled[a] = coupled[b] = true;
      std::vector<std::uint16_t> uncoupled;
      for (std::uint16_t q = 0; q < target.qubits.size(); ++q) {
        if (!coupled[q]) uncoupled.push_back(q);
      }
      if (!uncoupled.empty()) alone = uncoupled_remark(target, uncoupled);
      parts = parts_remark(target);
    }
  }

  std::string note = target.source.note.value_or("") + costed;
  const std::size_t used = note.size() + parts.size();
  const std::size_t least = (left.empty() ? 0 : left.counted.size()) + (alone.empty() ? 0 : alone.counted.size());
  if (used + least > kMostStringBytes) {
    return Error{"the imported source note is " + std::to_string(used + least) +
                 " bytes; a target document keeps at most " + std::to_string(kMostStringBytes)};
  }
  // The qubits' list is usually the shorter: it is given whole when that
  // leaves the pairs' list at least half the room.
  const std::size_t room = kMostStringBytes - used;
  const std::size_t alone_least = alone.empty() ? 0 : alone.counted.size();
  std::size_t for_left = std::min(std::max(room - std::min(room, alone.full().size()), room / 2), room - alone_least);
  const std::string left_text = left.within(std::max(for_left, left.empty() ? 0 : left.counted.size()));
  const std::string alone_text = alone.within(room - left_text.size());
  note += left_text + alone_text + parts;
  if (note != target.source.note.value_or("")) target.source.note = std::move(note);
  KIV_CHECK(target.check());
  return target;
}

}  // namespace kiv_zuverur::engine::targets::importer
