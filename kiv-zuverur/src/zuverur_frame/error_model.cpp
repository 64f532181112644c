#include "zuverur_frame/error_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace kiv_zuverur::zuverur_frame {

void xor_into(Symptoms& set, const Symptoms& symptoms) {
  if (symptoms.empty()) return;
  if (set.empty()) {
    set = symptoms;
    return;
  }
  Symptoms out;
  out.reserve(set.size() + symptoms.size());
  auto a = set.begin();
  auto b = symptoms.begin();
  while (a != set.end() && b != symptoms.end()) {
    if (*a < *b) {
      out.push_back(*a++);
    } else if (*b < *a) {
      out.push_back(*b++);
    } else {
      ++a, ++b;
    }
  }
  out.insert(out.end(), a, set.end());
  out.insert(out.end(), b, symptoms.end());
  set = std::move(out);
}

namespace {

// One error before merging: the symptoms it flips, its decomposition, and
// the 1-based place of its instruction's tag (0 for none).
struct Candidate {
  Symptoms symptoms;
  double probability = 0.0;
  std::vector<Symptoms> parts;
  std::uint32_t tag = 0;
};

// One factor of a Pauli product: 1 X, 2 Y, 3 Z.
struct Term {
  std::uint32_t qubit = 0;
  std::uint8_t pauli = 0;
};

// The non-empty sensitivity sets a Pauli product touches: the X-sensitivities
// of its factors with an X component, in factor order, and the
// Z-sensitivities of those with a Z component.
struct Touched {
  std::vector<const Symptoms*> x;
  std::vector<const Symptoms*> z;
};

Touched pauli_parts(std::span<const Term> terms, const std::vector<Symptoms>& x_sensitive,
                    const std::vector<Symptoms>& z_sensitive) {
  Touched touched;
  for (const Term& t : terms) {
    if ((t.pauli == 1 || t.pauli == 2) && !x_sensitive[t.qubit].empty()) touched.x.push_back(&x_sensitive[t.qubit]);
  }
  for (const Term& t : terms) {
    if ((t.pauli == 2 || t.pauli == 3) && !z_sensitive[t.qubit].empty()) touched.z.push_back(&z_sensitive[t.qubit]);
  }
  return touched;
}

std::size_t detectors_in(const Symptoms& set, std::uint32_t detectors) {
  return static_cast<std::size_t>(std::lower_bound(set.begin(), set.end(), detectors) - set.begin());
}

// Adds the candidate of a Pauli product that touches `touched`, split into
// parts of at most two detectors where its X and Z halves allow.
void push_found(std::vector<Candidate>& candidates, const Touched& touched, std::uint32_t detectors,
                std::uint32_t tag, double probability) {
  Symptoms x, z;
  for (const Symptoms* s : touched.x) xor_into(x, *s);
  for (const Symptoms* s : touched.z) xor_into(z, *s);
  Symptoms total = x;
  xor_into(total, z);
  if (total.empty()) return;
  std::vector<Symptoms> parts;
  if (detectors_in(total, detectors) <= 2) {
    parts.push_back(total);
  } else if (detectors_in(x, detectors) <= 2 && detectors_in(z, detectors) <= 2) {
    if (!x.empty()) parts.push_back(std::move(x));
    if (!z.empty()) parts.push_back(std::move(z));
  } else {
    for (const Symptoms* s : touched.x) parts.push_back(*s);
    for (const Symptoms* s : touched.z) parts.push_back(*s);
  }
  candidates.push_back(Candidate{std::move(total), probability, std::move(parts), tag});
}

// The rate of each of several independent flips that together act as the
// depolarizing channel: three for one qubit, fifteen for two.
double one_qubit_rate(double p) { return (1.0 - std::sqrt(1.0 + p * -4.0 / 3.0)) * 0.5; }
double two_qubit_rate(double p) {
  return (1.0 - std::sqrt(std::sqrt(std::sqrt(1.0 + p * -16.0 / 15.0)))) * 0.5;
}

// Walks the operations backwards, collecting candidates; the error is the
// index of the first operation (from the end) that leaves a sensitivity
// random.
class Walk {
 public:
  explicit Walk(const Circuit& c)
      : c_(c),
        detectors_(static_cast<std::uint32_t>(c.detectors.size())),
        records_(c.measurements),
        x_(c.qubits),
        z_(c.qubits) {
    // Detectors and observables are visited in ascending symptom order, so
    // each toggle touches only the back of a record's set.
    auto toggle = [](Symptoms& set, std::uint32_t symptom) {
      if (!set.empty() && set.back() == symptom) {
        set.pop_back();
      } else {
        set.push_back(symptom);
      }
    };
    for (std::uint32_t d = 0; d < detectors_; ++d) {
      for (const std::uint32_t m : c.detectors[d]) toggle(records_[m], d);
    }
    for (std::size_t k = 0; k < c.observables.size(); ++k) {
      for (const std::uint32_t m : c.observables[k]) toggle(records_[m], detectors_ + static_cast<std::uint32_t>(k));
    }
  }

  FrameResult<std::vector<Candidate>> run() {
    for (std::size_t i = c_.ops.size(); i-- > 0;) {
      tag_ = i < c_.op_tags.size() ? c_.op_tags[i] : 0;
      if (!std::visit([this](const auto& o) { return step(o); }, c_.ops[i].op)) return FrameError::not_deterministic(i);
    }
    return std::move(candidates_);
  }

 private:
  // Whether a reset or measurement in that basis fixes everything after it.
  bool fixed(std::uint32_t q, bool z_basis) const { return (z_basis ? z_[q] : x_[q]).empty(); }

  bool step(const Op::Reset& o) {
    if (!fixed(o.qubit, o.z_basis)) return false;
    x_[o.qubit].clear();
    z_[o.qubit].clear();
    return true;
  }
  bool step(const Op::Measure& o) {
    if (o.reset && !step(Op::Reset{o.qubit, o.z_basis})) return false;
    if (!fixed(o.qubit, o.z_basis)) return false;
    const Symptoms& record = records_[o.index];
    if (o.flip > 0 && !record.empty()) candidates_.push_back(Candidate{record, o.flip, {record}, tag_});
    xor_into(o.z_basis ? x_[o.qubit] : z_[o.qubit], record);
    return true;
  }
  bool step(const Op::H& o) {
    std::swap(x_[o.qubit], z_[o.qubit]);
    return true;
  }
  bool step(const Op::S& o) {
    xor_into(x_[o.qubit], z_[o.qubit]);
    return true;
  }
  bool step(const Op::SqrtX& o) {
    xor_into(z_[o.qubit], x_[o.qubit]);
    return true;
  }
  bool step(const Op::Cx& o) {
    xor_into(x_[o.control], x_[o.target]);
    xor_into(z_[o.target], z_[o.control]);
    return true;
  }
  bool step(const Op::Cz& o) {
    xor_into(x_[o.a], z_[o.b]);
    xor_into(x_[o.b], z_[o.a]);
    return true;
  }
  bool step(const Op::Swap& o) {
    std::swap(x_[o.a], x_[o.b]);
    std::swap(z_[o.a], z_[o.b]);
    return true;
  }
  bool step(const Op::PauliError& o) {
    if (o.p == 0.0) return true;
    if (o.pauli < 3) {
      push(std::array{Term{o.qubit, static_cast<std::uint8_t>(o.pauli + 1)}}, o.p);
      return true;
    }
    const double rate = one_qubit_rate(o.p);
    for (std::uint8_t pauli = 1; pauli <= 3; ++pauli) push(std::array{Term{o.qubit, pauli}}, rate);
    return true;
  }
  bool step(const Op::Depolarize2& o) {
    if (o.p == 0.0) return true;
    const double rate = two_qubit_rate(o.p);
    for (std::uint8_t k = 1; k <= 15; ++k) {
      const auto on_a = static_cast<std::uint8_t>(k >> 2), on_b = static_cast<std::uint8_t>(k & 3);
      if (on_a == 0) {
        push(std::array{Term{o.b, on_b}}, rate);
      } else if (on_b == 0) {
        push(std::array{Term{o.a, on_a}}, rate);
      } else {
        push(std::array{Term{o.a, on_a}, Term{o.b, on_b}}, rate);
      }
    }
    return true;
  }
  bool step(const Op::ObservablePauli& o) {
    const Symptoms symptom{detectors_ + o.observable};
    if (o.pauli == 2 || o.pauli == 3) xor_into(x_[o.qubit], symptom);
    if (o.pauli == 1 || o.pauli == 2) xor_into(z_[o.qubit], symptom);
    return true;
  }

  template <std::size_t N>
  void push(const std::array<Term, N>& terms, double probability) {
    push_found(candidates_, pauli_parts(terms, x_, z_), detectors_, tag_, probability);
  }

  const Circuit& c_;
  std::uint32_t detectors_;
  std::vector<Symptoms> records_;  // per measurement: what flips when its result flips
  std::vector<Symptoms> x_;        // per qubit: what an X error here flips
  std::vector<Symptoms> z_;        // per qubit: what a Z error here flips
  std::vector<Candidate> candidates_;
  std::uint32_t tag_ = 0;
};

// Equal symptom sets of one tag become one candidate whose probability is
// that of an odd number of its independent flips.
std::vector<Candidate> merged(std::vector<Candidate> candidates) {
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.symptoms != b.symptoms) return a.symptoms < b.symptoms;
    return a.tag < b.tag;
  });
  std::vector<Candidate> out;
  for (Candidate& c : candidates) {
    if (!out.empty() && out.back().symptoms == c.symptoms && out.back().tag == c.tag) {
      const double kept = out.back().probability, fresh = c.probability;
      out.back().probability = (fresh + kept) - (kept + kept) * fresh;
    } else {
      out.push_back(std::move(c));
    }
  }
  return out;
}

Mechanism::Part part_of(const Symptoms& set, std::uint32_t detectors) {
  Mechanism::Part part;
  const std::size_t split = detectors_in(set, detectors);
  part.detectors.assign(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(split));
  for (std::size_t i = split; i < set.size(); ++i) part.observables |= std::uint64_t{1} << (set[i] - detectors);
  return part;
}

}  // namespace

FrameResult<ErrorModel> error_model(const Circuit& circuit) {
  auto candidates = Walk(circuit).run();
  if (!candidates) return std::move(candidates).error();
  ErrorModel model;
  model.detectors = static_cast<std::uint32_t>(circuit.detectors.size());
  model.observables = static_cast<std::uint32_t>(circuit.observables.size());
  if (std::any_of(circuit.coords.begin(), circuit.coords.end(), [](const auto& c) { return !c.empty(); })) {
    model.coords = circuit.coords;
  }
  for (const Candidate& c : merged(std::move(candidates).value())) {
    Mechanism::Part whole = part_of(c.symptoms, model.detectors);
    Mechanism m;
    m.probability = c.probability;
    m.detectors = std::move(whole.detectors);
    m.observables = whole.observables;
    m.parts.reserve(c.parts.size());
    for (const Symptoms& p : c.parts) m.parts.push_back(part_of(p, model.detectors));
    if (c.tag != 0) m.tag = circuit.tags[c.tag - 1];
    model.mechanisms.push_back(std::move(m));
  }
  std::stable_sort(model.mechanisms.begin(), model.mechanisms.end(), [](const Mechanism& a, const Mechanism& b) {
    if (a.detectors != b.detectors) return a.detectors < b.detectors;
    if (a.observables != b.observables) return a.observables < b.observables;
    return a.tag < b.tag;
  });
  return model;
}

}  // namespace kiv_zuverur::zuverur_frame
