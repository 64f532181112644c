#include "zuverur_frame/detections.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <variant>

#include "numeric/repro.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_frame {

namespace {

bool bit_of(const std::vector<std::uint64_t>& bits, std::uint64_t row, std::uint64_t words, std::uint64_t shot) {
  return ((bits[row * words + shot / 64] >> (shot % 64)) & 1U) != 0;
}

}  // namespace

// Named rather than file-local: the shot stream, visible to other files,
// holds a chunk between calls.
namespace chunk_frames {

// The frames of one chunk of at most 512 shots: C words per qubit, per
// measurement and per observable, all lanes carried through every operation
// while noise touches only the chunk's first `lanes` lanes.
class Chunk {
 public:
  Chunk(const Circuit& c, splitmix::SplitMix64& gen) : c_(c), gen_(gen) {}

  void run(std::size_t words, std::uint64_t lanes) {
    w_ = words;
    lanes_ = lanes;
    x_.assign(std::size_t{c_.qubits} * w_, 0);
    z_.assign(std::size_t{c_.qubits} * w_, 0);
    record_.assign(std::size_t{c_.measurements} * w_, 0);
    accumulators_.assign(c_.observables.size() * w_, 0);
    for (const Op& op : c_.ops) std::visit([this](const auto& o) { step(o); }, op.op);
  }

  // Word j of the XOR of the listed measurements' records.
  std::uint64_t parity(const std::vector<std::uint32_t>& measurements, std::size_t j) const {
    std::uint64_t word = 0;
    for (const std::uint32_t m : measurements) word ^= record_[m * w_ + j];
    return word;
  }
  std::uint64_t accumulator(std::size_t observable, std::size_t j) const { return accumulators_[observable * w_ + j]; }

 private:
  std::uint64_t* x(std::uint32_t q) { return x_.data() + std::size_t{q} * w_; }
  std::uint64_t* z(std::uint32_t q) { return z_.data() + std::size_t{q} * w_; }

  static void flip(std::uint64_t* row, std::uint64_t lane) { row[lane / 64] ^= std::uint64_t{1} << (lane % 64); }

  // Applies the Pauli of code 1 X, 2 Y, 3 Z (0 nothing) to one lane of q.
  void pauli_at(std::uint32_t q, std::uint64_t code, std::uint64_t lane) {
    if (code == 1 || code == 2) flip(x(q), lane);
    if (code == 2 || code == 3) flip(z(q), lane);
  }

  // Calls hit(lane) for each lane that an independent event of probability
  // p strikes, lanes ascending, skipping geometrically between strikes.
  template <class Hit>
  void strikes(double p, const Hit& hit) {
    if (!(p > 0.0)) return;
    if (p >= 1.0) {
      for (std::uint64_t lane = 0; lane < lanes_; ++lane) hit(lane);
      return;
    }
    if (p != last_p_) {
      last_p_ = p;
      log_keep_ = repro::ln(1.0 - p);
    }
    std::uint64_t position = 0;
    for (;;) {
      const std::uint64_t r = gen_.next();
      // When 1 - p rounds to 1 the next strike lies beyond every lane; the
      // quotient below would be -inf rather than +inf.
      if (log_keep_ == 0.0) return;
      const double u = static_cast<double>((r >> 11) + 1) * 0x1.0p-53;
      const double skip = repro::ln(u) / log_keep_;
      if (skip >= static_cast<double>(lanes_ - position)) return;
      position += static_cast<std::uint64_t>(std::floor(skip));
      hit(position);
      ++position;
      if (position >= lanes_) return;
    }
  }

  void step(const Op::Reset& o) {
    std::uint64_t* fixed = o.z_basis ? x(o.qubit) : z(o.qubit);
    std::uint64_t* random = o.z_basis ? z(o.qubit) : x(o.qubit);
    for (std::size_t j = 0; j < w_; ++j) {
      fixed[j] = 0;
      random[j] = gen_.next();
    }
  }
  void step(const Op::Measure& o) {
    std::uint64_t* read = o.z_basis ? x(o.qubit) : z(o.qubit);
    std::uint64_t* random = o.z_basis ? z(o.qubit) : x(o.qubit);
    std::uint64_t* row = record_.data() + std::size_t{o.index} * w_;
    for (std::size_t j = 0; j < w_; ++j) {
      row[j] = read[j];
      if (o.reset) read[j] = 0;
      random[j] = gen_.next();
    }
    strikes(o.flip, [row](std::uint64_t lane) { flip(row, lane); });
  }
  void step(const Op::H& o) {
    std::uint64_t *a = x(o.qubit), *b = z(o.qubit);
    for (std::size_t j = 0; j < w_; ++j) std::swap(a[j], b[j]);
  }
  void step(const Op::S& o) {
    const std::uint64_t* a = x(o.qubit);
    std::uint64_t* b = z(o.qubit);
    for (std::size_t j = 0; j < w_; ++j) b[j] ^= a[j];
  }
  void step(const Op::SqrtX& o) {
    std::uint64_t* a = x(o.qubit);
    const std::uint64_t* b = z(o.qubit);
    for (std::size_t j = 0; j < w_; ++j) a[j] ^= b[j];
  }
  void step(const Op::Cx& o) {
    std::uint64_t *xc = x(o.control), *xt = x(o.target), *zc = z(o.control), *zt = z(o.target);
    for (std::size_t j = 0; j < w_; ++j) {
      xt[j] ^= xc[j];
      zc[j] ^= zt[j];
    }
  }
  void step(const Op::Cz& o) {
    std::uint64_t *xa = x(o.a), *xb = x(o.b), *za = z(o.a), *zb = z(o.b);
    for (std::size_t j = 0; j < w_; ++j) {
      za[j] ^= xb[j];
      zb[j] ^= xa[j];
    }
  }
  void step(const Op::Swap& o) {
    std::uint64_t *xa = x(o.a), *xb = x(o.b), *za = z(o.a), *zb = z(o.b);
    for (std::size_t j = 0; j < w_; ++j) {
      std::swap(xa[j], xb[j]);
      std::swap(za[j], zb[j]);
    }
  }
  void step(const Op::PauliError& o) {
    if (o.pauli == 3) {
      strikes(o.p, [&](std::uint64_t lane) { pauli_at(o.qubit, gen_.next() % 3 + 1, lane); });
    } else {
      strikes(o.p, [&](std::uint64_t lane) { pauli_at(o.qubit, std::uint64_t{o.pauli} + 1, lane); });
    }
  }
  void step(const Op::Depolarize2& o) {
    strikes(o.p, [&](std::uint64_t lane) {
      const std::uint64_t pair = gen_.next() % 15 + 1;
      pauli_at(o.a, pair >> 2, lane);
      pauli_at(o.b, pair & 3, lane);
    });
  }
  void step(const Op::ObservablePauli& o) {
    const std::uint64_t *a = x(o.qubit), *b = z(o.qubit);
    std::uint64_t* into = accumulators_.data() + std::size_t{o.observable} * w_;
    for (std::size_t j = 0; j < w_; ++j) {
      // An X term is flipped by Z errors, a Z term by X errors, Y by either.
      into[j] ^= o.pauli == 1 ? b[j] : o.pauli == 2 ? (a[j] ^ b[j]) : a[j];
    }
  }

  const Circuit& c_;
  splitmix::SplitMix64& gen_;
  std::size_t w_ = 0;
  std::uint64_t lanes_ = 0;
  std::vector<std::uint64_t> x_, z_, record_, accumulators_;
  double last_p_ = -1.0;
  double log_keep_ = 0.0;
};

}  // namespace chunk_frames

using chunk_frames::Chunk;

namespace {

// Writes the `words` words of a chunk just run into `out` from word `start`
// of every detector's and observable's row.
void write_chunk(const Chunk& chunk, const Circuit& circuit, std::uint64_t words, std::uint64_t start,
                 Detections& out) {
  for (std::uint32_t d = 0; d < out.detector_count; ++d) {
    for (std::uint64_t j = 0; j < words; ++j) {
      out.detection_bits[d * out.words + start + j] = chunk.parity(circuit.detectors[d], j);
    }
  }
  for (std::uint32_t k = 0; k < out.observable_count; ++k) {
    for (std::uint64_t j = 0; j < words; ++j) {
      out.observable_bits[k * out.words + start + j] = chunk.accumulator(k, j) ^ chunk.parity(circuit.observables[k], j);
    }
  }
}

// The counts and zeroed rows of `shots` shots of the circuit.
void shape_for(const Circuit& circuit, std::uint64_t shots, Detections& out) {
  out.shots = shots;
  out.detector_count = static_cast<std::uint32_t>(circuit.detectors.size());
  out.observable_count = static_cast<std::uint32_t>(circuit.observables.size());
  out.words = shots / 64 + (shots % 64 != 0 ? 1 : 0);
  out.detection_bits.assign(out.detector_count * out.words, 0);
  out.observable_bits.assign(out.observable_count * out.words, 0);
}

}  // namespace

std::vector<std::uint32_t> Detections::fired(std::uint64_t shot) const {
  if (shot >= shots) internal_fault("a shot past the sampled ones");
  std::vector<std::uint32_t> out;
  for (std::uint32_t d = 0; d < detector_count; ++d) {
    if (bit_of(detection_bits, d, words, shot)) out.push_back(d);
  }
  return out;
}

void fired_lists(const Detections& events, FiredLists& out) {
  const std::uint64_t shots = events.shots, words = events.words;
  // Bits at or past the last shot carry nothing.
  const auto word_of = [&](const std::vector<std::uint64_t>& bits, std::uint64_t row, std::uint64_t j) {
    const std::uint64_t word = bits[row * words + j];
    const std::uint64_t past = 64 * (j + 1);
    return past <= shots ? word : word & ((std::uint64_t{1} << (shots % 64)) - 1);
  };
  // Counted first, so that each shot's list is placed once and filled in
  // detector order.
  out.first.assign(shots + 1, 0);
  for (std::uint32_t d = 0; d < events.detector_count; ++d) {
    for (std::uint64_t j = 0; j < words; ++j) {
      for (std::uint64_t bits = word_of(events.detection_bits, d, j); bits != 0; bits &= bits - 1) {
        ++out.first[64 * j + static_cast<std::uint64_t>(std::countr_zero(bits)) + 1];
      }
    }
  }
  for (std::uint64_t s = 0; s < shots; ++s) out.first[s + 1] += out.first[s];
  out.detectors.resize(out.first[shots]);
  for (std::uint32_t d = 0; d < events.detector_count; ++d) {
    for (std::uint64_t j = 0; j < words; ++j) {
      for (std::uint64_t bits = word_of(events.detection_bits, d, j); bits != 0; bits &= bits - 1) {
        const std::uint64_t s = 64 * j + static_cast<std::uint64_t>(std::countr_zero(bits));
        out.detectors[out.first[s]++] = d;
      }
    }
  }
  // Each start moved to the next shot's; moved back one place.
  for (std::uint64_t s = shots; s > 0; --s) out.first[s] = out.first[s - 1];
  out.first[0] = 0;
  out.flips.assign(shots, 0);
  for (std::uint32_t k = 0; k < events.observable_count && k < 64; ++k) {
    for (std::uint64_t j = 0; j < words; ++j) {
      for (std::uint64_t bits = word_of(events.observable_bits, k, j); bits != 0; bits &= bits - 1) {
        out.flips[64 * j + static_cast<std::uint64_t>(std::countr_zero(bits))] |= std::uint64_t{1} << k;
      }
    }
  }
}

bool Detections::flipped(std::uint32_t observable, std::uint64_t shot) const {
  if (shot >= shots) internal_fault("a shot past the sampled ones");
  if (observable >= observable_count) internal_fault("an observable past the circuit's");
  return bit_of(observable_bits, observable, words, shot);
}

// The generator and the frames of one stream; the frames draw from the
// generator beside them, so the pair stays in one place.
struct ShotStream::Frames {
  splitmix::SplitMix64 gen;
  Chunk chunk;
  const Circuit& circuit;
  Frames(const Circuit& c, std::uint64_t seed) : gen(seed), chunk(c, gen), circuit(c) {}
};

ShotStream::ShotStream(const Circuit& circuit, std::uint64_t shots, std::uint64_t seed)
    : frames_(std::make_unique<Frames>(circuit, seed)), shots_(shots) {}

ShotStream::~ShotStream() = default;

bool ShotStream::next(Detections& out) {
  if (handed_ >= shots_) return false;
  const std::uint64_t lanes = std::min(shots_ - handed_, 64 * kChunkWords);
  shape_for(frames_->circuit, lanes, out);
  frames_->chunk.run(out.words, lanes);
  write_chunk(frames_->chunk, frames_->circuit, out.words, 0, out);
  first_ = handed_;
  handed_ += lanes;
  return true;
}

Detections sample(const Circuit& circuit, std::uint64_t shots, std::uint64_t seed) {
  Detections out;
  shape_for(circuit, shots, out);
  splitmix::SplitMix64 gen(seed);
  Chunk chunk(circuit, gen);
  for (std::uint64_t start = 0; start < out.words;) {
    const std::uint64_t words = std::min(out.words - start, kChunkWords);
    chunk.run(words, std::min(64 * words, shots - 64 * start));
    write_chunk(chunk, circuit, words, start, out);
    start += words;
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_frame
