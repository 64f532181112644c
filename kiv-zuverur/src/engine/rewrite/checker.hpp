// The proof cache of one rewriting run: whether two short gate sequences are
// the same unitary up to a global phase on the qubits they touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>

namespace kiv_zuverur::qasm {
struct Op;
}

namespace kiv_zuverur::engine::rewrite {

// The widest window a rewrite is proved on.
inline constexpr std::size_t kWidestWindow = 8;

// Built empty by each user (a simplification, a proof by rewriting, a
// listing of rewrites) and dropped when that user is done; it only grows.
// A window is keyed with its qubits renumbered by rank, so the same local
// pattern met again anywhere in a circuit costs one lookup.
class Checker {
 public:
  // A cache that forgets every answer when the next would take its answers
  // past `most_bytes`; what it forgets is proved again when asked again, so
  // only the time spent grows, never the answers.
  explicit Checker(std::uint64_t most_bytes = std::numeric_limits<std::uint64_t>::max()) : most_bytes_(most_bytes) {}
  // Whether the two sequences are proved the same unitary up to a global
  // phase on the qubits they touch. No when they touch no qubit or more than
  // kWidestWindow, or when the proof fails.
  bool same(std::span<const qasm::Op> before, std::span<const qasm::Op> after);
  // The same for gates held elsewhere, so that a window is asked about
  // without copying its gates.
  bool same(std::span<const qasm::Op* const> before, std::span<const qasm::Op* const> after);
  // Whether a·b and b·a are proved equal; gates that share no qubit always
  // commute.
  bool commute(const qasm::Op& a, const qasm::Op& b);
  // The number of distinct windows proved or refused so far.
  std::size_t size() const { return answers_.size(); }
  // The bytes its answers hold now, their keys and the map's own room.
  std::uint64_t bytes() const { return bytes_; }

 private:
  void remember(bool proved);

  std::uint64_t most_bytes_;
  std::uint64_t bytes_ = 0;
  std::unordered_map<std::string, bool> answers_;
  // The key of the window asked about last, kept to reuse its room.
  std::string key_;
};

}  // namespace kiv_zuverur::engine::rewrite
