// The codes an error-correction request can name, read from one JSON value:
// a short name ("surface:5", " GROSS ") or a small description
// ({"family": "toric", "size": 4}). Five family words name four
// constructions: the rotated surface code, the toric code, the triangular
// colour code (the Steane code is its smallest member) and five presets of
// the bivariate-bicycle codes. A code's checks cannot be given directly.
//
// Also here: the "code" operation, which states a code's properties and
// certifies its distance by exhaustive search (or checks a certificate
// handed in), and decoding one syndrome or error on a code with its
// code-capacity decoders.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"
#include "zuverur_color/color_code.hpp"
#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::engine::qec {

using Json = nlohmann::ordered_json;
// Entry q is the image of qubit q.
using Permutation = std::vector<std::size_t>;

// A code read from a request. Built once and only read afterwards.
struct Code {
  // "surface:{d}", "toric:{L}", "color:{d}", "steane" or "bb:{n}".
  std::string name;
  // The code itself; its own name is the construction's ("surface:d5",
  // "color:666:d3", "bb:[[144,12]]").
  zuverur_qec::CssCode css;
  // Permutations that map the checks onto the checks and the stabs onto the
  // stabs; only the bivariate-bicycle presets have any (their two
  // generating translations).
  std::vector<Permutation> symmetries;
  // The colour and Steane codes keep their lattice and plaquette colours.
  std::optional<zuverur_color::ColorCode> color;
  // The drawing layout: "kind", then the family's members, positions as
  // [x, y] pairs of doubles.
  Json layout;
  // "surface", "toric", "color", "steane" or "bb".
  std::string_view family;
  // The distance the construction is known to have.
  std::uint64_t nominal_distance = 0;

  // The code-capacity decoders the code admits, in a fixed order:
  // "matching" and "union_find" only when no qubit lies in three or more
  // checks, "color" only with a colour code, then "relay_bp" and "search".
  std::vector<std::string_view> decoders() const;
  // The decoder it decodes with when a request names none: relay_bp for bb,
  // color for the colour and Steane codes, matching for the others.
  std::string_view own_decoder() const;
};

// The family word and the size a code's name or description gives, before
// either is checked.
struct CodeNaming {
  std::string word;
  std::optional<std::uint64_t> size;
};

// The family and size a name gives ("surface:5", " GROSS ", "steane"):
// trimmed and lower-cased, the size after ':' in decimal digits with one
// leading "+" allowed. Refusals are tagged J009.
Result<CodeNaming> read_code_name(std::string_view name);

// The code a naming names, its family and size checked; every refusal is
// tagged J009.
Result<Code> build_code(const CodeNaming& naming);

struct CodeRequest;
struct CodeDecode;

// The "code" operation: the code with its properties, and unless certify
// is false its distance certificate "kiv.zuverur.distance/1" searched up to
// the bound. A certificate handed in is checked against its witnesses and
// against the search run again. `stop`, when given, ends the search early at
// the caller's wish; the answer is then a refusal. Every refusal is tagged
// J009.
Result<Json> run_code(const CodeRequest& request, const std::atomic<bool>* stop = nullptr);
// The request read (`read_code_request`), then answered (`run_code`).
Result<Json> code(const Json& args, const std::atomic<bool>* stop = nullptr);

// One syndrome or error of the kind the code's `checks` see, decoded on the
// code by the request's decoder: the correction, whether it explains the
// syndrome, the decoder's detail and, for an error, whether the residual
// harms the logical state. The notes of the decoder's reading, of the seed
// (relay_bp) or max_weight (search) read past or held, and of either given
// beside a decoder that does not read it, are listed in "notes". Every
// refusal is tagged J009.
Result<Json> decode_code(const CodeDecode& request);

// Minimum-weight matching on the graph whose nodes are the checks and one
// boundary node and whose edges are the qubits: the correction (one byte per
// qubit) and the detail {"edges": [[a, b], ...]}, the boundary being the
// check count. A qubit in three or more checks makes the graph unbuildable.
Result<std::pair<std::vector<std::uint8_t>, Json>> matching_correction(const Code& code,
                                                                       std::span<const std::uint8_t> syndrome);

}  // namespace kiv_zuverur::engine::qec
