// Codes and checks the distance tests share: the bivariate bicycle code of
// 72 qubits as the code request builds it, and whether a support commutes
// with a family.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuverur_ldpc/zuverur_distance.hpp"
#include "zuverur_ldpc/zuverur_ldpc.hpp"
#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::zuverur_distance {

// Whether the support shares an even number of qubits with every support of
// the family.
inline bool commutes_with(const Family& family, const Support& support) {
  std::vector<std::uint8_t> flips(1 + (support.empty() ? 0 : *std::max_element(support.begin(), support.end())), 0);
  std::size_t widest = flips.size();
  for (const Support& s : family) {
    for (std::size_t q : s) widest = std::max(widest, q + 1);
  }
  flips.resize(widest, 0);
  for (std::size_t q : support) flips[q] ^= 1U;
  const std::vector<std::uint8_t> syndrome = zuverur_qec::syndrome_of(family, flips);
  return std::all_of(syndrome.begin(), syndrome.end(), [](std::uint8_t b) { return b == 0; });
}

// The size-72 bivariate bicycle preset as the code request builds it.
inline zuverur_qec::CssCode bb72() {
  const zuverur_ldpc::BbCode bb{6, 6, 3, 1, 2, 3, 1, 2};
  return zuverur_qec::CssCode::from_families("bb:[[72,12]]", 72, bb.hz(), bb.hx());
}

}  // namespace kiv_zuverur::zuverur_distance
