/*
 * Certifies the distance of a code and checks certificates handed in from outside. certify_code
 * first proves what the search takes for granted, that the two families commute and that each
 * listed symmetry maps the code to itself, and only then starts the search. check_certificate
 * tests a handed-in certificate in two independent ways: its witnesses are checked directly
 * against the code, and its document is compared with one computed by the caller. Supports are
 * packed into 64-bit words so that overlap parities are read bit by bit.
 */
#include "engine/qec/certify.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/refusal.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;
using zuverur_qec::Family;
using zuverur_qec::Support;

Error certify_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J009")}; }

bool has_qubit(const std::vector<std::uint64_t>& words, std::size_t q) {
  // Qubit 70, for example, is bit 6 of word 1. The caller must keep q below the packed size, as no
  // range test is made here.
  return ((words[q / 64] >> (q % 64)) & 1U) != 0;
}

// Every check shares an even number of qubits with every stab.
bool families_commute(const zuverur_qec::CssCode& css) {
  std::vector<std::vector<std::uint64_t>> stabs;
  stabs.reserve(css.stabs.size());
  for (const Support& stab : css.stabs) stabs.push_back(zuverur_distance::packed(css.n, stab));
  for (const Support& check : css.checks) {
    for (const std::vector<std::uint64_t>& stab : stabs) {
      bool odd = false;
      // Only the parity of the overlap matters: sharing qubits 1 and 2 flips the flag twice and
      // passes, while sharing one qubit makes the pair anticommute.
      for (std::size_t q : check) odd ^= has_qubit(stab, q);
      if (odd) return false;
    }
  }
  return true;
}

// The right length, every image in range and no image hit twice together make the map one-to-one
// and onto. For n = 3, {0, 0, 1} is rejected at its second entry.
bool is_permutation_of(const Permutation& image, std::size_t n) {
  if (image.size() != n) return false;
  std::vector<bool> hit(n, false);
  for (std::size_t q : image) {
    if (q >= n || hit[q]) return false;
    hit[q] = true;
  }
  return true;
}

// The image of every support, sorted, is a support of the family.
bool keeps_family(const Permutation& image, const Family& family) {
  // The lookup compares whole vectors, so the family's supports must themselves be sorted, as the
  // moved ones are. Testing one direction is enough: a permutation sends distinct supports to
  // distinct supports, so a finite family mapped into itself is mapped onto itself.
  const std::set<Support> supports(family.begin(), family.end());
  for (const Support& support : family) {
    Support moved;
    moved.reserve(support.size());
    for (std::size_t q : support) moved.push_back(image[q]);
    std::sort(moved.begin(), moved.end());
    if (supports.count(moved) == 0) return false;
  }
  return true;
}

Status symmetries_keep_code(const Code& code) {
  const zuverur_qec::CssCode& css = code.css;
  for (std::size_t i = 0; i < code.symmetries.size(); ++i) {
    const Permutation& image = code.symmetries[i];
    // This test has to come first, because keeps_family uses the entries of image without checking
    // their length or range.
    if (!is_permutation_of(image, css.n)) {
      return certify_refusal("symmetry " + std::to_string(i) + " is not a permutation of the " + std::to_string(css.n) +
                             " qubits");
    }
    if (!keeps_family(image, css.checks) || !keeps_family(image, css.stabs)) {
      return certify_refusal("symmetry " + std::to_string(i) + " does not map the code to itself");
    }
  }
  return success();
}

// Whether the sector's witness in a handed-in certificate is a logical of its
// stated weight: every support of `satisfy` meets it evenly and some logical
// of the opposite type meets it oddly. A sector without a witness must state
// no distance.
bool witness_holds(const SectorWitness& witness, const Family& satisfy, const Family& other, std::size_t n) {
  if (!witness.listed) return !witness.stated;
  const std::vector<std::size_t> qubits(witness.qubits.begin(), witness.qubits.end());
  // The stated distance must be present and equal to the number of listed qubits, with repeats
  // counted.
  if (witness.distance != std::optional<std::uint64_t>(qubits.size())) return false;
  // Out-of-range qubits are turned away before packing, where q selects a word and a bit.
  if (std::any_of(qubits.begin(), qubits.end(), [n](std::size_t q) { return q >= n; })) return false;
  // A qubit named twice cancels out.
  const std::vector<std::uint64_t> marked = zuverur_distance::packed(n, qubits);
  const auto meets_oddly = [&](const Support& support) {
    bool odd = false;
    for (std::size_t q : support) odd ^= has_qubit(marked, q);
    return odd;
  };
  if (std::any_of(satisfy.begin(), satisfy.end(), meets_oddly)) return false;
  const std::vector<Support> logicals = zuverur_distance::logicals(satisfy, other, n);
  // A product of stabilizers meets every logical of the opposite type evenly, so a single odd
  // meeting shows that the witness acts on the logical state.
  return std::any_of(logicals.begin(), logicals.end(), meets_oddly);
}

bool same_number(const Json& a, const Json& b) {
  if (a.is_number_float() || b.is_number_float()) {
    // An integer never equals a float here, so 1 and 1.0 count as different.
    return a.is_number_float() && b.is_number_float() && a.get<double>() == b.get<double>();
  }
  // Both integers, each held signed or unsigned.
  const bool a_negative = a.is_number_integer() && !a.is_number_unsigned() && a.get<std::int64_t>() < 0;
  const bool b_negative = b.is_number_integer() && !b.is_number_unsigned() && b.get<std::int64_t>() < 0;
  // Negative values are settled before the unsigned comparison, where -1 would otherwise turn into
  // 2^64 - 1 and match that number.
  if (a_negative || b_negative) return a_negative && b_negative && a.get<std::int64_t>() == b.get<std::int64_t>();
  return a.get<std::uint64_t>() == b.get<std::uint64_t>();
}

}  // namespace

bool same_document(const Json& a, const Json& b) {
  // Numbers go first because the library gives signed and unsigned integers different types, and
  // the type test below would call a 5 held in each form unequal.
  if (a.is_number() || b.is_number()) return a.is_number() && b.is_number() && same_number(a, b);
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    // With equal sizes and unique keys, finding each member of a in b shows that the key sets are
    // the same. Members are looked up by key, so their order does not matter, while array elements
    // must agree position by position.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      const auto found = b.find(key);
      if (found == b.end() || !same_document(value, *found)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_document(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

Result<zuverur_distance::DistanceCertificate> certify_code(const Code& code, std::size_t bound,
                                                           const std::atomic<bool>* stop) {
  if (!families_commute(code.css)) return certify_refusal("the two families do not commute: not a code");
  if (Status kept = symmetries_keep_code(code); !kept) return std::move(kept).error();
  zuverur_distance::DistanceCertificate certificate = zuverur_distance::certify(code.css, code.symmetries, bound, stop);
  // A stopped search is refused as a whole, so a partial certificate is never returned as a
  // result.
  if (certificate.stopped()) return certify_refusal("the distance search was stopped before it ended");
  return certificate;
}

Json check_certificate(const Code& code, const HandedCertificate& handed, const Json& computed) {
  const zuverur_qec::CssCode& css = code.css;
  // The two sectors swap roles: the x witness must meet every check evenly, the z witness every
  // stab.
  const bool witnesses =
      witness_holds(handed.x, css.checks, css.stabs, css.n) && witness_holds(handed.z, css.stabs, css.checks, css.n);
  const bool reproduced = same_document(computed, handed.document);
  Json out = Json::object();
  out["verified"] = witnesses && reproduced;
  out["witnesses"] = witnesses;
  out["search_reproduced"] = reproduced;
  // A failed witness is reported first, even when the search result differs too; the two flags
  // above still show both outcomes.
  out["why"] = !witnesses    ? "a witness is not a logical of its stated weight"
               : !reproduced ? "the search, run again, does not give this certificate"
                             : "each witness is a logical of its stated weight, and the search, run again, gives the "
                               "certificate node for node";
  return out;
}

}  // namespace kiv_zuverur::engine::qec
