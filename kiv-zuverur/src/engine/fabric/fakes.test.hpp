// Stand-ins for accelerator members, which no back end of this build
// provides: members whose runners replay launches with the engine's own
// kernel (or fail as told), and a site whose host, discovery and registries
// a test chooses and whose registry uses it can count.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fabric/measured.hpp"
#include "engine/fabric/members.hpp"
#include "numeric/gates.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_fabric/sv64.hpp"

namespace kiv_zuverur::engine::fabric::fabric_fakes {

using imp::Accelerator;
using imp::Amplitudes;

// A statevector member that holds `capacity` qubits and replays what it is
// given bit for bit as the CPU would; with `fails` set, every run answers
// that message instead.
inline Accelerator replaying_member(std::string id, std::string key, std::uint32_t capacity,
                                    std::optional<std::string> fails = std::nullopt) {
  Accelerator member;
  member.certificate = zuverur_fabric::Certificate::reference("kiv.zuverur.sv/run", id);
  member.certificate.implementation = "fake-" + key;
  member.certificate.generator = "fake corpus";
  member.certificate.cases = 1000;
  member.certificate.corpus.fill(0xab);
  member.run_wide = std::string("no run-wide kernel on " + key);
  member.id = std::move(id);
  member.key = std::move(key);
  member.runner.capacity = [capacity] { return capacity; };
  member.runner.run_part = [fails](Amplitudes part,
                                   const std::vector<zuverur_fabric::sv64::Launch>& launches) -> Result<Amplitudes> {
    if (fails) return Error{*fails};
    zuverur_fabric::sv64::replay(part.re, part.im, launches);
    return part;
  };
  member.runner.run_whole = [fails](std::uint32_t qubits,
                                    const std::vector<zuverur_fabric::sv64::Launch>& launches) -> Result<Amplitudes> {
    if (fails) return Error{*fails};
    Amplitudes state{std::vector<double>(std::size_t{1} << qubits), std::vector<double>(std::size_t{1} << qubits)};
    state.re[0] = 1.0;
    zuverur_fabric::sv64::replay(state.re, state.im, launches);
    return state;
  };
  return member;
}

// A member's run-wide certificate that makes it `wide_exact`.
inline zuverur_fabric::Certificate exact_wide_certificate(const Accelerator& member) {
  zuverur_fabric::Certificate wide = zuverur_fabric::Certificate::reference("kiv.zuverur.sv/run-wide", member.id);
  wide.implementation = member.certificate.implementation;
  wide.generator = "fake wide corpus";
  wide.cases = 64;
  return wide;
}

// A site of the test's choosing. `members_asked` counts the looks at the
// statevector registry, which on a real site is what discovers it.
struct FakeSite {
  std::string host = "cpu-x86_64-000000000000";
  bool discovered = false;
  imp::Registry members;
  imp::SpdRegistry spd;
  std::shared_ptr<int> members_asked = std::make_shared<int>(0);
  std::shared_ptr<int> spd_asked = std::make_shared<int>(0);

  // The site reads this object, which must outlive it.
  imp::Site site() const {
    return imp::Site{host, [this] { return discovered; },
                     [this]() -> const imp::Registry& {
                       ++*members_asked;
                       return members;
                     },
                     [this]() -> const imp::SpdRegistry& {
                       ++*spd_asked;
                       return spd;
                     }};
  }
};

// The measured host 2, discovered or not, with its two members as the
// measured table names them (the HIP member first), each holding 30 qubits.
inline FakeSite host_two_site(bool discovered) {
  FakeSite fake;
  fake.host = std::string(fabric_measured::hosts()[1].host);
  fake.discovered = discovered;
  const auto rules = fabric_measured::rules();
  fake.members.members.push_back(replaying_member(rules.at(0).member, rules.at(0).key, 30));
  fake.members.members.push_back(replaying_member(rules.at(1).member, rules.at(1).key, 30));
  return fake;
}

// CX gates taking turns on qubits (0, 1) and (2, 3): none fuses with the
// next at width 3, so each is a launch of its own.
inline std::vector<gates::Gate> unfused_cx_chain(std::size_t count) {
  std::vector<gates::Gate> list;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t first = i % 2 == 0 ? 0 : 2;
    gates::Gate cx{{first, first + 1}, std::vector<linalg::C>(16)};
    for (const std::size_t at : {0, 5, 11, 14}) cx.matrix[at] = linalg::C{1, 0};
    list.push_back(std::move(cx));
  }
  return list;
}

}  // namespace kiv_zuverur::engine::fabric::fabric_fakes
