#include "engine/dynamic.hpp"

#include <algorithm>

#include "engine/refusal.hpp"

namespace kiv_zuverur::engine::dynamic {

std::uint32_t width(const std::vector<qasm::Instr>& steps, std::uint32_t bits) {
  std::uint64_t most = bits;
  for (const qasm::Instr& step : steps) {
    if (const auto* m = std::get_if<qasm::instr::Measure>(&step)) most = std::max<std::uint64_t>(most, std::uint64_t{m->bit} + 1);
    if (const auto* b = std::get_if<qasm::instr::Branch>(&step)) {
      for (std::uint32_t bit : b->bits) most = std::max<std::uint64_t>(most, std::uint64_t{bit} + 1);
    }
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(most, UINT32_MAX));
}

Walk::Walk(const std::vector<qasm::Instr>& steps, std::uint32_t bits, std::uint64_t seed, std::uint64_t states)
    : steps_(&steps), bits_(bits), seed_(seed), states_(states) {}

namespace {

Error no_walk() {
  return Error{refusal::tag(
      "this build has no walk over mid-circuit measurements, resets and branches: give a program that measures only "
      "at its end",
      "J011")};
}

}  // namespace

Result<Sampled> Walk::sample(Engine&, std::vector<std::uint8_t>, std::uint64_t) const {
  // least form: the walk over programs with steps is not built yet; every
  // sampling is refused.
  return no_walk();
}

Result<Weighed> expectations(Engine&, const std::vector<qasm::Instr>&, std::uint32_t,
                             const std::vector<std::vector<std::pair<std::uint32_t, char>>>&, std::uint64_t) {
  // least form: the branch-weighed expectation values are not built yet.
  return no_walk();
}

}  // namespace kiv_zuverur::engine::dynamic
