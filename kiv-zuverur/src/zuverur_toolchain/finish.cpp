#include "zuverur_toolchain/finish.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace kiv_zuverur::zuverur_toolchain::native {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The one or two places a gate acts on; `b` equals `a` for a one-qubit gate.
struct Touched {
  Place a = 0;
  Place b = 0;
  bool has(Place p) const { return p == a || p == b; }
};

Touched touched(const NativeGate& gate) {
  return std::visit(Overloaded{[](const Rz& g) { return Touched{g.q, g.q}; },
                               [](const Sx& g) { return Touched{g.q, g.q}; },
                               [](const X& g) { return Touched{g.q, g.q}; },
                               [](const Prx& g) { return Touched{g.q, g.q}; },
                               [](const Gpi& g) { return Touched{g.q, g.q}; },
                               [](const Gpi2& g) { return Touched{g.q, g.q}; },
                               [](const Cz& g) { return Touched{g.a, g.b}; },
                               [](const Zz& g) { return Touched{g.a, g.b}; },
                               [](const Xx& g) { return Touched{g.a, g.b}; },
                               [](const Move& g) { return Touched{g.q, g.r}; }},
                    gate);
}

// Each cz between two qubits no pair joins, sent through the first resonator
// that joins them: one qubit moves in, the other meets it there, and it moves
// back out. The qubit that moved last into a resonator moves again where it
// can, so that the next stage finds its move back and move in side by side.
std::vector<PrimGate> through_resonators(std::span<const PrimGate> routed, const Coupling& map) {
  std::vector<std::optional<Place>> last_mover(map.resonators.size());
  std::vector<PrimGate> out;
  out.reserve(routed.size());
  for (const PrimGate& gate : routed) {
    const Cz* cz = std::get_if<Cz>(&gate);
    if (cz == nullptr || map.joined(cz->a, cz->b)) {
      out.push_back(gate);
      continue;
    }
    const Place x = cz->a;
    const Place y = cz->b;
    std::size_t at = 0;
    bool x_moves = false;
    bool y_moves = false;
    for (; at < map.resonators.size(); ++at) {
      const ResonatorLinks& entry = map.resonators[at];
      const auto mover = [&](Place p) { return std::binary_search(entry.movers.begin(), entry.movers.end(), p); };
      x_moves = mover(x) && map.joined(entry.resonator_place, y);
      y_moves = mover(y) && map.joined(entry.resonator_place, x);
      if (x_moves || y_moves) break;
    }
    if (at == map.resonators.size()) internal_fault("routing writes a cz only on a pair the map reaches");
    const Place r = map.resonators[at].resonator_place;
    std::optional<Place>& record = last_mover[at];
    const bool take_y = !x_moves || (record != x && y_moves && record == y);
    const Place mover = take_y ? y : x;
    const Place other = take_y ? x : y;
    record = mover;
    out.push_back(Move{mover, r});
    out.push_back(Cz{other, r});
    out.push_back(Move{mover, r});
  }
  return out;
}

// Family 3 writes every cz as prx (¼, ¼) on both qubits, xx, prx (¼, ¾) on
// both: a prx directly followed on its place by the same rotation about the
// opposite axis undoes it, so consecutive cz's lose the pairs between them.
std::vector<NativeGate> without_inverse_prx_pairs(const std::vector<NativeGate>& gates, std::size_t places) {
  std::vector<std::vector<std::size_t>> kept_on(places);
  std::vector<bool> dropped(gates.size(), false);
  for (std::size_t i = 0; i < gates.size(); ++i) {
    if (const Prx* prx = std::get_if<Prx>(&gates[i])) {
      std::vector<std::size_t>& stack = kept_on[prx->q];
      if (!stack.empty()) {
        const Prx* before = std::get_if<Prx>(&gates[stack.back()]);
        if (before != nullptr && before->theta == prx->theta && before->phi + kHalfTurn == prx->phi) {
          dropped[i] = true;
          dropped[stack.back()] = true;
          stack.pop_back();
          continue;
        }
      }
      stack.push_back(i);
      continue;
    }
    const Touched on = touched(gates[i]);
    kept_on[on.a].push_back(i);
    if (on.b != on.a) kept_on[on.b].push_back(i);
  }
  std::vector<NativeGate> out;
  out.reserve(gates.size());
  for (std::size_t i = 0; i < gates.size(); ++i) {
    if (!dropped[i]) out.push_back(gates[i]);
  }
  return out;
}

// A qubit's state sitting in a resonator.
struct Held {
  Place resonator = 0;
  Place qubit = 0;
};
// A move that brought a state back out of a resonator, and where it stands.
struct Undone {
  Place resonator = 0;
  Place qubit = 0;
  std::size_t index = 0;
};

// A move back out of a resonator followed, with nothing on either place in
// between, by a move of the same qubit into the same resonator: both go, so
// consecutive cz's through one resonator keep the state there.
std::vector<NativeGate> without_returning_moves(const std::vector<NativeGate>& gates) {
  std::vector<Held> held;
  std::vector<Undone> undone;
  std::vector<bool> dropped(gates.size(), false);
  for (std::size_t i = 0; i < gates.size(); ++i) {
    const Move* move = std::get_if<Move>(&gates[i]);
    if (move != nullptr) {
      const bool resonator_held =
          std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.resonator == move->r; });
      const auto back = std::find_if(undone.begin(), undone.end(), [&](const Undone& u) {
        return u.resonator == move->r && u.qubit == move->q;
      });
      if (!resonator_held && back != undone.end()) {
        dropped[i] = true;
        dropped[back->index] = true;
        undone.erase(back);
        held.push_back(Held{move->r, move->q});
        continue;
      }
    }
    const Touched on = touched(gates[i]);
    std::erase_if(undone, [&](const Undone& u) { return on.has(u.resonator) || on.has(u.qubit); });
    if (move == nullptr) continue;
    const auto in = std::find_if(held.begin(), held.end(), [&](const Held& h) {
      return h.resonator == move->r && h.qubit == move->q;
    });
    if (in != held.end()) {
      held.erase(in);
      undone.push_back(Undone{move->r, move->q, i});
    } else {
      held.push_back(Held{move->r, move->q});
    }
  }
  std::vector<NativeGate> out;
  out.reserve(gates.size());
  for (std::size_t i = 0; i < gates.size(); ++i) {
    if (!dropped[i]) out.push_back(gates[i]);
  }
  return out;
}

}  // namespace

Result<Unit, NativeError> family_fits(std::uint8_t basis, const Coupling& coupling) {
  if (family_uses_resonators(basis) || coupling.resonators.empty()) return Unit{};
  return NativeError{NativeError::Coupling{
      "a computational resonator takes only move and cz, so only programs in rz sx x cz or prx cz are compiled "
      "through one; a zz or an xx on it would need rotations it does not take"}};
}

Converted to_basis(std::span<const PrimGate> gates, std::uint8_t basis, std::size_t places) {
  if (!family_name(basis)) internal_fault("a native family numbered " + std::to_string(basis));
  Converted out;
  out.gates.reserve(gates.size());
  std::vector<Dyadic> pending(places);
  const auto at = [&](Place p) -> Dyadic& {
    if (p >= places) internal_fault("a gate on place " + std::to_string(p) + " of " + std::to_string(places));
    return pending[p];
  };
  // rzsxxcz writes the held rotation before a gate that does not commute
  // with it; the other families turn the gate's axis back by it instead.
  const auto flush = [&](Place q) {
    Dyadic& f = at(q);
    if (f.is_zero()) return;
    out.gates.push_back(Rz{q, f});
    f = Dyadic{};
  };
  // sx and x: a quarter and a half turn about X.
  const auto about_x = [&](const auto& g, bool quarter) {
    if (basis == kRzSxXCz) {
      flush(g.q);
      out.gates.push_back(g);
      return;
    }
    const Dyadic axis = -at(g.q);
    if (basis == kGpiZz) {
      out.gates.push_back(quarter ? NativeGate{Gpi2{g.q, axis}} : NativeGate{Gpi{g.q, axis}});
    } else {
      out.gates.push_back(Prx{g.q, quarter ? kQuarterTurn : kHalfTurn, axis});
    }
  };
  for (const PrimGate& gate : gates) {
    std::visit(Overloaded{
                   [&](const Rz& g) { at(g.q) = at(g.q) + g.theta; },
                   [&](const Sx& g) { about_x(g, true); },
                   [&](const X& g) { about_x(g, false); },
                   [&](const Cz& g) {
                     // Every expansion of cz is diagonal, so the held rotations
                     // pass through it unchanged.
                     Dyadic& fa = at(g.a);
                     Dyadic& fb = at(g.b);
                     if (basis == kGpiZz) {
                       out.gates.push_back(Zz{g.a, g.b, kQuarterTurn});
                     } else if (basis == kPrxRzXx) {
                       out.gates.push_back(Prx{g.a, kQuarterTurn, kQuarterTurn});
                       out.gates.push_back(Prx{g.b, kQuarterTurn, kQuarterTurn});
                       out.gates.push_back(Xx{g.a, g.b, kQuarterTurn});
                       out.gates.push_back(Prx{g.a, kQuarterTurn, kThreeQuarterTurns});
                       out.gates.push_back(Prx{g.b, kQuarterTurn, kThreeQuarterTurns});
                     } else {
                       out.gates.push_back(g);
                       return;
                     }
                     fa = fa + kThreeQuarterTurns;
                     fb = fb + kThreeQuarterTurns;
                   },
                   [&](const Move& g) {
                     at(g.q);
                     at(g.r);
                     out.gates.push_back(g);
                   },
               },
               gate);
  }
  for (std::size_t p = 0; p < places; ++p) {
    if (pending[p].is_zero()) continue;
    const auto place = static_cast<Place>(p);
    if (basis == kRzSxXCz) {
      out.gates.push_back(Rz{place, pending[p]});
    } else {
      out.owed.push_back(Owed{place, pending[p]});
    }
  }
  return out;
}

Converted finish(std::span<const PrimGate> routed, std::uint8_t basis, const Coupling& coupling,
                 std::size_t places) {
  if (coupling.resonators.empty()) {
    Converted out = to_basis(routed, basis, places);
    if (basis == kPrxRzXx) out.gates = without_inverse_prx_pairs(out.gates, places);
    return out;
  }
  const std::vector<PrimGate> expanded = through_resonators(routed, coupling);
  Converted out = to_basis(expanded, basis, places);
  out.gates = without_returning_moves(out.gates);
  return out;
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
