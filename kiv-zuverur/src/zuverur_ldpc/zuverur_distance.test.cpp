/*
 * Checks the bit packing, the orbits, the sector search, the certificate and the syndrome decoder
 * against hand-worked values and against properties any right answer must have. Where several
 * answers are equally good, the tests check commutation, span membership and weight instead of one
 * fixed support. The sector search is also compared with a brute-force enumeration on small
 * irregular codes built here as hypergraph products. Loops over a flag `x` run the same checks on
 * both sectors by swapping `checks` and `stabs`. Each test builds its own codes and seeds, so none
 * depends on another having run.
 */
#include "zuverur_distance.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <random>

#include "hash.hpp"
#include "zuverur_ldpc/zuverur_distance.test.hpp"
#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace kiv_zuverur::zuverur_distance {
namespace {

using zuverur_qec::CssCode;

// One qubit checked by one check and no stabilizer: nothing is left to
// encode.
CssCode no_logical_code() { return CssCode::from_families("none", 1, {{0}}, {}); }

TEST(DistancePacked, RepeatedIdsCancelAndEmptyWidthHasOneWord) {
  // With 71 bits there are two words. The two 3s cancel, 5 sets bit 5 of word 0, and 70 = 64 + 6
  // sets bit 6 of word 1.
  const std::vector<std::size_t> ids{3, 70, 3, 5};
  EXPECT_EQ(packed(71, ids), (std::vector<std::uint64_t>{std::uint64_t{1} << 5, std::uint64_t{1} << 6}));
  EXPECT_EQ(packed(0, {}), std::vector<std::uint64_t>{0});
  // Width 64 fits exactly one word, bits 0 to 63, so id 64 is the smallest id that falls beyond
  // it.
  const std::vector<std::size_t> beyond{64};
  EXPECT_DEATH((void)packed(64, beyond), "internal: ");
}

TEST(DistanceOrbits, JoinQubitsMappedOntoEachOther) {
  // A swap of 1 and 3 and a cycle 2 -> 4 -> 2 leave 0 alone.
  const std::vector<std::vector<std::size_t>> swaps{{0, 3, 2, 1, 4}, {0, 1, 4, 3, 2}};
  // The generators act together: the first joins 1 with 3, the second 2 with 4, and 0 is fixed by
  // both.
  EXPECT_EQ(orbits(5, swaps), (std::vector<std::vector<std::size_t>>{{0}, {1, 3}, {2, 4}}));
  EXPECT_EQ(orbits(3, {}), (std::vector<std::vector<std::size_t>>{{0}, {1}, {2}}));
  // The translations of a bivariate bicycle code keep the blocks apart.
  const std::vector<std::vector<std::size_t>> blocks = orbits(72, bb_translations(6, 6));
  // 2lm = 72 qubits form two blocks of 36, ids 0 to 35 and 36 to 71. Orbits are ascending and
  // ordered by smallest member, so the ends and the size pin both blocks down.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].front(), 0u);
  EXPECT_EQ(blocks[0].back(), 35u);
  EXPECT_EQ(blocks[1].front(), 36u);
  EXPECT_EQ(blocks[1].size(), 36u);
}

// `logicals(a, b, n)` returns operators that commute with B and lie outside the span of A, the
// reverse of what `sector(a, b, ...)` looks for. Their overlaps with a candidate tell whether it
// has left the span of B.
TEST(DistanceLogicals, OnePerLogicalQubitCommutingWithTheOtherFamilyOutsideTheSpan) {
  for (const CssCode& code : {CssCode::surface(3), CssCode::surface(5), CssCode::toric(4), bb72(), no_logical_code()}) {
    for (const bool x : {true, false}) {
      const Family& a = x ? code.checks : code.stabs;
      const Family& b = x ? code.stabs : code.checks;
      const std::vector<Support> found = logicals(a, b, code.n);
      EXPECT_EQ(found.size(), code.k) << code.name;
      // Seeded with A, then grown by each logical as it is checked. A successful insert therefore
      // proves independence from A and from the earlier logicals together, which separate
      // membership tests would not.
      Span span;
      for (const Support& s : a) (void)span.insert(packed(code.n, s));
      for (const Support& l : found) {
        EXPECT_TRUE(std::is_sorted(l.begin(), l.end())) << code.name;
        EXPECT_TRUE(commutes_with(b, l)) << code.name;
        EXPECT_TRUE(span.insert(packed(code.n, l))) << code.name << ": dependent on A and the earlier ones";
      }
    }
  }
}

TEST(DistanceSector, WitnessIsALogicalOfTheFoundWeight) {
  const CssCode code = CssCode::surface(5);
  const std::vector<std::vector<std::size_t>> starts = orbits(code.n, {});
  for (const bool x : {true, false}) {
    const Family& a = x ? code.checks : code.stabs;
    const Family& b = x ? code.stabs : code.checks;
    const Sector s = sector(a, b, code.n, 5, starts);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.weight, 5u);
    // When a logical is found, the lower bound equals its weight, here 5. The shorter search below
    // reaches the same 5 as its bound plus one, 4 + 1.
    EXPECT_EQ(s.no_logical_below, 5u);
    ASSERT_EQ(s.witness.size(), 5u);
    EXPECT_TRUE(std::is_sorted(s.witness.begin(), s.witness.end()));
    EXPECT_TRUE(commutes_with(a, s.witness));
    // Commuting with A alone would also admit members of the span of B, which are not logicals;
    // this line rules them out.
    EXPECT_FALSE(zuverur_qec::Gf2Basis::from_rows(b, code.n).contains(s.witness));
    EXPECT_GT(s.nodes, 0u);
    // A bound below the distance finds nothing and says how far it ruled out.
    const Sector short_of = sector(a, b, code.n, 4, starts);
    EXPECT_FALSE(short_of.found);
    EXPECT_TRUE(short_of.witness.empty());
    EXPECT_EQ(short_of.no_logical_below, 5u);
    // A bound past any weight searches all supports without wrapping.
    EXPECT_EQ(sector(a, b, code.n, std::numeric_limits<std::size_t>::max(), starts).weight, 5u);
  }
}

// The hypergraph product of two classical parity checks h1 and h2 (rows of
// column numbers): an irregular CSS code whose checks have mixed weights.
CssCode hypergraph_product(const Family& h1, std::size_t n1, const Family& h2, std::size_t n2) {
  const std::size_t m1 = h1.size(), m2 = h2.size();
  // Qubits are numbered in two grids: n1 * n2 bit pairs first, then m1 * m2 check pairs. With n1 =
  // 7, n2 = 3, m1 = 3 and m2 = 2, the left grid is 0 to 20 and right(2, 1) = 21 + 4 + 1 = 26 is
  // the last of 27 qubits.
  const auto left = [&](std::size_t bit1, std::size_t bit2) { return bit1 * n2 + bit2; };
  const auto right = [&](std::size_t check1, std::size_t check2) { return n1 * n2 + check1 * m2 + check2; };
  Family checks, stabs;
  // The row for (c1, b2) and the row for (b1, c2) built below can meet in left(b1, b2) and
  // right(c1, c2). Both are shared exactly when c1 checks b1 and c2 checks b2, so the overlap is 0
  // or 2 and the two families commute.
  for (std::size_t c1 = 0; c1 < m1; ++c1) {
    for (std::size_t b2 = 0; b2 < n2; ++b2) {
      Support row;
      for (std::size_t b1 : h1[c1]) row.push_back(left(b1, b2));
      for (std::size_t c2 = 0; c2 < m2; ++c2) {
        if (std::count(h2[c2].begin(), h2[c2].end(), b2) != 0) row.push_back(right(c1, c2));
      }
      stabs.push_back(row);
    }
  }
  for (std::size_t b1 = 0; b1 < n1; ++b1) {
    for (std::size_t c2 = 0; c2 < m2; ++c2) {
      Support row;
      for (std::size_t b2 : h2[c2]) row.push_back(left(b1, b2));
      for (std::size_t c1 = 0; c1 < m1; ++c1) {
        if (std::count(h1[c1].begin(), h1[c1].end(), b1) != 0) row.push_back(right(c1, c2));
      }
      checks.push_back(row);
    }
  }
  return CssCode::from_families("hgp", n1 * n2 + m1 * m2, checks, stabs);
}

// The lightest support commuting with A and outside the span of B, by trying
// every support in order of weight up to `most`; 0 when there is none.
std::size_t lightest_by_trying_all(const Family& a, const Family& b, std::size_t n, std::size_t most) {
  const zuverur_qec::Gf2Basis span = zuverur_qec::Gf2Basis::from_rows(b, n);
  std::vector<std::uint64_t> rows;
  // Keeps just the first word of each row, so the enumeration is valid for n up to 64; the caller
  // asserts this.
  for (const Support& s : a) rows.push_back(packed(n, s)[0]);
  for (std::size_t w = 1; w <= most; ++w) {
    std::vector<bool> pick(n, false);
    // The picks start as w trues followed by falses, the greatest arrangement.
    // `std::prev_permutation` then walks down through each choice of w qubits once and ends the
    // loop after the smallest. w must not exceed n.
    std::fill(pick.begin(), pick.begin() + static_cast<std::ptrdiff_t>(w), true);
    do {
      std::uint64_t mask = 0;
      Support ids;
      for (std::size_t q = 0; q < n; ++q) {
        if (pick[q]) mask |= std::uint64_t{1} << q, ids.push_back(q);
      }
      const bool commutes =
          std::all_of(rows.begin(), rows.end(), [&](std::uint64_t r) { return std::popcount(r & mask) % 2 == 0; });
      // Weights are tried in increasing order, so the first hit is a lightest one. The parity test
      // runs first and spares most supports the costlier span lookup.
      if (commutes && !span.contains(ids)) return w;
    } while (std::prev_permutation(pick.begin(), pick.end()));
  }
  return 0;
}

TEST(DistanceSector, AgreesWithTryingEverySupportOnIrregularCodes) {
  // Products of the Hamming [7,4,3] checks, a repetition code and seeded
  // random checks of 6 bits: checks of several weights, so the degree bound
  // is not uniform, and distances up to 3.
  const Family hamming{{0, 2, 4, 6}, {1, 2, 5, 6}, {3, 4, 5, 6}};
  const Family repetition{{0, 1}, {1, 2}};
  struct Factors {
    Family h1;
    std::size_t n1;
    Family h2;
    std::size_t n2;
  };
  std::vector<Factors> products{{hamming, 7, hamming, 7}, {hamming, 7, repetition, 3}};
  // The fixed seed makes the random products the same on every run. A row takes each of its 6 bits
  // by one draw, so it may also come out empty.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 4; ++trial) {
    Family h[2];
    for (Family& family : h) {
      for (int c = 0; c < 3; ++c) {
        Support row;
        for (std::size_t bit = 0; bit < 6; ++bit) {
          if (rng() % 2 == 0) row.push_back(bit);
        }
        family.push_back(row);
      }
    }
    products.push_back({h[0], 6, h[1], 6});
  }
  for (const Factors& f : products) {
    const CssCode code = hypergraph_product(f.h1, f.n1, f.h2, f.n2);
    // The products have 49 + 9 = 58, 21 + 6 = 27 and 36 + 9 = 45 qubits, all within the single
    // word that the brute force uses.
    ASSERT_LE(code.n, 64u);
    for (const bool x : {true, false}) {
      const Family& a = x ? code.checks : code.stabs;
      const Family& b = x ? code.stabs : code.checks;
      // Weight 4 keeps the enumeration affordable: 58 qubits give 424,270 supports of that weight.
      const std::size_t expected = lightest_by_trying_all(a, b, code.n, 4);
      const Sector s = sector(a, b, code.n, 4, orbits(code.n, {}));
      // 0 can stand for "none found" on both sides because the enumeration starts at weight 1.
      EXPECT_EQ(s.found ? s.weight : 0, expected) << code.n << " qubits, k " << code.k << (x ? ", x" : ", z");
    }
  }
  const CssCode hamming_square = hypergraph_product(hamming, 7, hamming, 7);
  EXPECT_EQ(certify(hamming_square, {}, 4).distance, 3u);
}

TEST(DistanceSector, BrokenStartGroupsStop) {
  const CssCode code = CssCode::surface(3);
  // The outer list holds one group with no qubit in it, which differs from having no groups at
  // all.
  EXPECT_DEATH((void)sector(code.checks, code.stabs, code.n, 3, {{}}), "internal: ");
  EXPECT_DEATH((void)sector(code.checks, code.stabs, code.n, 3, {{9}}), "internal: ");
}

TEST(DistanceSector, StopFlagEndsTheSearch) {
  const CssCode code = bb72();
  const auto starts = orbits(code.n, bb_translations(6, 6));
  // The flag is set before the call and read before every node, so the search must end with zero
  // nodes visited.
  const std::atomic<bool> stop{true};
  const Sector stopped = sector(code.checks, code.stabs, code.n, 6, starts, &stop);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.found);
  EXPECT_EQ(stopped.nodes, 0u);
  EXPECT_TRUE(certify(code, bb_translations(6, 6), 6, &stop).stopped());
  // A flag never set changes nothing.
  const std::atomic<bool> go_on{false};
  const Sector whole = sector(code.checks, code.stabs, code.n, 6, starts, &go_on);
  const Sector plain = sector(code.checks, code.stabs, code.n, 6, starts);
  EXPECT_FALSE(whole.stopped);
  EXPECT_TRUE(whole.found);
  // Equal node counts and witnesses show that polling the flag changes neither the order nor the
  // extent of the search.
  EXPECT_EQ(whole.nodes, plain.nodes);
  EXPECT_EQ(whole.witness, plain.witness);
}

TEST(DistanceCertificate, SettledAndUnsettledReadings) {
  struct Case {
    CssCode code;
    std::size_t bound;
    nlohmann::ordered_json distance;
    nlohmann::ordered_json no_logical_below;
    std::string reading;
  };
  // The three cases are a distance reached within the bound, a search that ends one below it, and
  // a code with no logical. Weight 3 corrects (3 - 1) / 2 = 1 error. Without a logical the JSON
  // bound is null, while the reading prints 2^64 - 1.
  const Case cases[] = {
      {CssCode::surface(3), 3, 3, 3,
       "Every logical operator has weight at least 3, in both sectors, by exhausting every support lighter than that; "
       "the witnesses have weight 3. Every error of weight up to 1 is correctable by a minimum-weight decoder."},
      {CssCode::toric(4), 3, nullptr, 4,
       "No logical lighter than 4 exists in either sector; the search stopped at weight 3, so the distance is not "
       "settled."},
      {no_logical_code(), 2, nullptr, nullptr,
       "No logical lighter than 18446744073709551615 exists in either sector; the search stopped at weight 2, so the "
       "distance is not settled."},
  };
  for (const Case& c : cases) {
    const DistanceCertificate cert = certify(c.code, {}, c.bound);
    const nlohmann::ordered_json doc = cert.to_json();
    EXPECT_EQ(doc["format"], "kiv.zuverur.distance/1");
    EXPECT_EQ(doc["code"], c.code.name);
    EXPECT_EQ(doc["distance"], c.distance) << c.code.name;
    EXPECT_EQ(doc["bound"], c.bound);
    // With no symmetry generators each qubit is its own orbit, so the orbit count equals n.
    EXPECT_EQ(doc["orbits"], c.code.n);
    EXPECT_EQ(doc["symmetries"], 0u);
    EXPECT_EQ(doc["reading"], c.reading);
    for (const char* s : {"x", "z"}) {
      EXPECT_EQ(doc[s]["no_logical_below"], c.no_logical_below) << c.code.name << " " << s;
      // One expected value serves the whole code and each sector, which works because both sectors
      // of these codes have the same distance.
      EXPECT_EQ(doc[s]["distance"], c.distance) << c.code.name << " " << s;
      EXPECT_EQ(doc[s]["witness"].size(), c.distance.is_null() ? 0u : c.distance.get<std::size_t>());
    }
  }
}

// `ordered_json` keeps insertion order, so adding, renaming or moving a member in `to_json` makes
// this test fail.
TEST(DistanceCertificate, DocumentMembersInOrder) {
  const nlohmann::ordered_json doc = certify(CssCode::surface(3), {}, 3).to_json();
  std::vector<std::string> names;
  for (const auto& item : doc.items()) names.push_back(item.key());
  EXPECT_EQ(names, (std::vector<std::string>{"format", "code", "n", "k", "families", "distance", "x", "z", "bound",
                                             "symmetries", "orbits", "method", "reading"}));
  std::vector<std::string> sector_names;
  for (const auto& item : doc["x"].items()) sector_names.push_back(item.key());
  EXPECT_EQ(sector_names, (std::vector<std::string>{"distance", "witness", "no_logical_below", "nodes"}));
  EXPECT_EQ(doc["method"],
            "exhaustive search over connected supports, grown check by check, each logical's weight below the bound "
            "ruled out");
}

TEST(DistanceFamiliesBytes, LittleEndianLayout) {
  const CssCode code = CssCode::create("tiny", 3, {{2, 0}}, {{1}, {}});
  // Sixteen characters of tag and one version byte, 1, make the 17 bytes.
  const std::string tag("kiv.zuverur.fams\x01", 17);
  std::vector<std::uint8_t> expected(tag.begin(), tag.end());
  // n and the support counts take 8 bytes each, while support lengths and members take 4. {2, 0}
  // keeps its stored order, so a code listing the same support as {0, 2} would hash differently.
  // The empty support still writes its length.
  for (std::uint8_t b : {3, 0, 0, 0, 0, 0, 0, 0,            // n
                         1, 0, 0, 0, 0, 0, 0, 0,            // checks
                         2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,  // {2, 0} as stored
                         2, 0, 0, 0, 0, 0, 0, 0,            // stabs
                         1, 0, 0, 0, 1, 0, 0, 0,            // {1}
                         0, 0, 0, 0}) {                     // {}
    expected.push_back(b);
  }
  EXPECT_EQ(families_bytes(code), expected);
  EXPECT_EQ(certify(code, {}, 1).families, hash::hex(hash::blake3(expected)));
}

TEST(LightestWithSyndrome, SurfaceThreeCases) {
  const CssCode code = CssCode::surface(3);
  struct Case {
    std::vector<std::uint8_t> syndrome;
    std::size_t max_weight;
    std::optional<Support> answer;
  };
  // Qubit 4 is the one flip that violates checks 0 and 1 alone. A zero syndrome is answered by an
  // empty support, a success distinct from `nullopt`, which says that no error within the weight
  // limit fits.
  const Case cases[] = {
      {{1, 1, 0, 0}, 1, Support{4}},
      {{1, 1}, 1, Support{4}},             // missing bytes are 0
      {{1, 1, 0, 0, 1, 1}, 1, Support{4}},  // bytes past the checks are ignored
      {{0, 0, 0, 0}, 0, Support{}},
      {{}, 3, Support{}},
      {{1, 0, 0, 0}, 0, std::nullopt},
      {{1, 1, 0, 0}, std::numeric_limits<std::size_t>::max(), Support{4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lightest_with_syndrome(code.checks, code.n, c.syndrome, c.max_weight), c.answer)
        << testing::PrintToString(c.syndrome) << " up to " << c.max_weight;
  }
}

TEST(LightestWithSyndrome, NoHeavierThanAnyErrorWithTheSyndrome) {
  // Every error of up to two flips on the distance-5 surface code: the answer
  // has its syndrome and is never heavier.
  const CssCode code = CssCode::surface(5);
  for (std::size_t a = 0; a < code.n; ++a) {
    // Starting b at a includes the case a == b, where the two flips cancel. The syndrome is then
    // zero and the answer must be empty.
    for (std::size_t b = a; b < code.n; ++b) {
      std::vector<std::uint8_t> flips(code.n, 0);
      flips[a] ^= 1U;
      flips[b] ^= 1U;
      const std::vector<std::uint8_t> syndrome = zuverur_qec::syndrome_of(code.checks, flips);
      const std::optional<Support> found = lightest_with_syndrome(code.checks, code.n, syndrome, 2);
      // The error itself has weight at most 2, so a search up to 2 must find something.
      ASSERT_TRUE(found.has_value()) << a << " " << b;
      EXPECT_LE(found->size(), a == b ? 0u : 2u) << a << " " << b;
      std::vector<std::uint8_t> answer(code.n, 0);
      for (std::size_t q : *found) answer[q] ^= 1U;
      // The answer is compared through its syndrome and not with the flipped qubits, because
      // different errors can share one syndrome.
      EXPECT_EQ(zuverur_qec::syndrome_of(code.checks, answer), syndrome) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_distance
