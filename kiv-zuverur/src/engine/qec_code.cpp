/*
 * Turns the name or description of a quantum code into its checks, layout and decoder list, and on
 * request certifies its distance. Reading has two stages: the text or object is first reduced to a
 * family word and an optional size, and `build` then checks both and constructs the code.
 * `read_code` joins the stages, and `code` wraps them for the operation's arguments, adding the
 * search bound and the certificate. Refusals travel as `Result` errors tagged J009, and the first
 * one met ends the work.
 */
#include "engine/qec_code.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/editor/lex.hpp"
#include "engine/qec_certify.hpp"
#include "engine/qec_layout.hpp"
#include "engine/refusal.hpp"
#include "engine/targets/importer.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "text.hpp"
#include "zuverur_distance.hpp"
#include "zuverur_ldpc.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

// An `Error` converts to whichever `Result` the caller returns, so one helper serves all the
// refusals made here.
Error code_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J009")}; }

const char* const kNeitherNameNorObject =
    "give \"code\": a name like \"surface:5\", \"toric:4\", \"steane\", \"color:7\", \"bb:144\" or \"gross\"";
const char* const kNoCodeArgument = "give \"code\": a name like \"surface:5\"";
const char* const kBadBound = "\"bound\" is the heaviest support to search, 1 to 24";

// The largest surface and colour distance and toric size a name may ask for.
constexpr std::uint64_t kMostDistance = 15;
constexpr std::uint64_t kMostToricSize = 12;
// The text of `kBadBound` spells out this 24 by hand, so the two have to change together.
constexpr std::uint64_t kMostBound = 24;

// A bivariate-bicycle preset: its qubit count, the shift orders l and m, the
// exponents of A = x^a0 + y^a1 + y^a2 and B = y^b0 + x^b1 + x^b2, and the
// distance the construction is known to have.
struct BbPreset {
  // The number a request gives after "bb:". It must equal 2·l·m, since the code is named by this
  // value while its qubit count is computed from l and m.
  std::uint64_t size;
  zuverur_ldpc::BbCode bb;
  std::uint64_t distance;
};

// The inner braces read l, m, then the exponents of A, then those of B. For 72 that is l = m = 6,
// A = x^3 + y + y^2 and B = y^3 + x + x^2, on 2·6·6 = 72 qubits; the last number is the distance.
constexpr BbPreset kBbPresets[] = {
    {72, {6, 6, 3, 1, 2, 3, 1, 2}, 6},    {90, {15, 3, 9, 1, 2, 0, 2, 7}, 10},   {108, {9, 6, 3, 1, 2, 3, 1, 2}, 10},
    {144, {12, 6, 3, 1, 2, 3, 1, 2}, 12}, {288, {12, 12, 3, 2, 7, 3, 1, 2}, 18},
};

// The family word and the size a value names, before either is checked.
struct Naming {
  // Already in lower case, as `build` compares it exactly.
  std::string word;
  // Empty when the name has no ':' or the object has no size member. That is an error for the
  // families that need a size, but not for "steane".
  std::optional<std::uint64_t> size;
};

// Decimal digits with one leading "+" allowed, within 64 bits.
std::optional<std::uint64_t> size_text(std::string_view text) {
  // `std::from_chars` does not take a plus sign, so one is removed first. "++5" still fails,
  // because the next character is not a digit.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left after the digits, as in "5x", and values past 64 bits are both refused, not cut
  // short.
  if (fault != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<Naming> read_name(std::string_view raw) {
  // Trimming and lowering make " Surface:5 " the same as "surface:5". Space inside the name stays,
  // so "surface: 5" is refused for its size.
  const std::string name = targets::importer::lower_ascii(editor::lex::trim_white_space(raw));
  // An alias for the 144-qubit preset. It is recognised in names alone; an object whose family is
  // "gross" reaches `build` as an unknown family.
  if (name == "gross") return Naming{"bb", 144};
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return Naming{name, std::nullopt};
  const std::optional<std::uint64_t> size = size_text(std::string_view(name).substr(colon + 1));
  if (!size) return code_refusal("code " + text::excerpt(name) + ": the size after ':' is a whole number");
  return Naming{name.substr(0, colon), size};
}

Result<Naming> read_description(const Json& object) {
  const std::optional<std::string_view> family = json::string_member(object, "family");
  if (!family) {
    return code_refusal("a code is a name like \"surface:5\" or {\"family\", \"distance\" | \"size\" | \"n\"}");
  }
  Naming naming{targets::importer::lower_ascii(*family), std::nullopt};
  // The first key present in this order wins and the rest are not read. The key does not change
  // the meaning of the number: {"family": "surface", "n": 5} asks for distance 5, not for 5
  // qubits.
  for (const char* key : {"distance", "size", "n"}) {
    const Json* size = json::member(object, key);
    if (size == nullptr) continue;
    naming.size = targets::importer::index_of(*size);
    if (!naming.size) return code_refusal("a code's size is a whole number");
    break;
  }
  return naming;
}

// Fills the fields that all families share. The layout, and the symmetries and colour structure
// where a family has them, are left to the caller.
Code base_code(std::string name, zuverur_qec::CssCode css, std::string_view family, std::uint64_t nominal) {
  Code code;
  code.name = std::move(name);
  code.css = std::move(css);
  code.family = family;
  code.nominal_distance = nominal;
  return code;
}

Code colour_code(std::string name, std::string_view family, std::uint64_t distance) {
  zuverur_color::ColorCode color = zuverur_color::ColorCode::triangular(distance);
  // The checks are copied out of `color` here and the layout is drawn from it next, so `color` can
  // be moved into the code last. Moving it earlier would leave the layout reading an emptied
  // object.
  Code code = base_code(std::move(name), color.css, family, distance);
  code.layout = triangle_layout(color);
  code.color = std::move(color);
  return code;
}

Code bb_code(const BbPreset& preset) {
  const zuverur_ldpc::BbCode& bb = preset.bb;
  // The two blocks of l·m qubits give n = 2·l·m, for instance 2·12·6 = 144. Starting from
  // `std::size_t{2}` keeps the product in that width.
  const std::size_t n = std::size_t{2} * bb.l * bb.m;
  const std::string css_name = "bb:[[" + std::to_string(n) + "," + std::to_string(bb.k()) + "]]";
  // `hz` goes in before `hx` because the Z-type family becomes `checks` and the X-type one
  // `stabs`, as the "sectors" text in `code_json` states. Swapping them would exchange the two
  // error types.
  Code code = base_code("bb:" + std::to_string(preset.size),
                        zuverur_qec::CssCode::from_families(css_name, n, bb.hz(), bb.hx()), "bb", preset.distance);
  code.symmetries = zuverur_distance::bb_translations(bb.l, bb.m);
  code.layout = bicycle_layout(bb.l, bb.m);
  return code;
}

bool odd_distance(std::uint64_t d) { return d >= 3 && d <= kMostDistance && d % 2 == 1; }

Result<Code> build(const Naming& naming) {
  const std::string& word = naming.word;
  const bool colour = word == "color" || word == "colour";
  if (word != "surface" && word != "toric" && !colour && word != "steane" && word != "bb") {
    return code_refusal("code family " + text::excerpt(word) + ": the families are surface, toric, steane, color, bb");
  }
  // This comes before the size test, so "steane" needs no size and one that is given, as in
  // "steane:9", is ignored. The code is built as the triangular colour code of distance 3.
  if (word == "steane") return colour_code("steane", "steane", 3);
  if (!naming.size) {
    const char* const what = word == "toric" ? "size" : word == "bb" ? "size (72, 90, 108, 144 or 288)" : "distance";
    return code_refusal(word + " needs its " + what + ", as \"" + word + ":N\"");
  }
  const std::uint64_t size = *naming.size;
  const std::string shown = std::to_string(size);
  if (word == "surface") {
    if (!odd_distance(size)) {
      return code_refusal("surface:" + shown + ": the rotated surface code takes an odd distance from 3 to " +
                          std::to_string(kMostDistance));
    }
    zuverur_qec::CssCode css = zuverur_qec::CssCode::surface(size);
    Code code = base_code("surface:" + shown, std::move(css), "surface", size);
    // The layout reads `code.css`, because the local `css` was moved from in the line above.
    code.layout = grid_layout(size, code.css);
    return code;
  }
  if (colour) {
    if (!odd_distance(size)) {
      return code_refusal("color:" + shown + ": the triangular colour code takes an odd distance from 3 to " +
                          std::to_string(kMostDistance));
    }
    return colour_code("color:" + shown, "color", size);
  }
  if (word == "toric") {
    if (size < 2 || size > kMostToricSize) {
      return code_refusal("toric:" + shown + ": the toric code takes a size from 2 to " +
                          std::to_string(kMostToricSize));
    }
    Code code = base_code("toric:" + shown, zuverur_qec::CssCode::toric(size), "toric", size);
    code.layout = torus_layout(size);
    return code;
  }
  // A preset is matched by exact size, so a number between two presets is refused and not rounded
  // to a neighbour.
  for (const BbPreset& preset : kBbPresets) {
    if (preset.size == size) return bb_code(preset);
  }
  return code_refusal("bb:" + shown + ": the bivariate-bicycle presets are 72, 90, 108, 144 and 288");
}

// The code object of the "code" operation.
Json code_json(const Code& code) {
  Json out = Json::object();
  out["name"] = code.name;
  out["family"] = code.family;
  out["n"] = code.css.n;
  out["k"] = code.css.k;
  out["nominal_distance"] = code.nominal_distance;
  out["checks"] = code.css.checks;
  out["stabs"] = code.css.stabs;
  out["sectors"] = "checks are Z-type and see X errors; stabs are X-type and see Z errors";
  // The hash is taken over `code.css` alone, so a change to the layout or the decoder list leaves
  // it as it was.
  out["families_hash"] = hash::hex(hash::blake3(zuverur_distance::families_bytes(code.css)));
  out["layout"] = code.layout;
  Json decoders = Json::array();
  for (std::string_view name : code.decoders()) decoders.push_back(name);
  out["decoders"] = std::move(decoders);
  // "colors" appears for the codes built by `colour_code`, Steane included, and is absent for the
  // others.
  if (code.color) {
    Json colors = Json::array();
    for (std::uint8_t c : code.color->colors) colors.push_back(c);
    out["colors"] = std::move(colors);
  }
  return out;
}

// "bound": absent or null gives the nominal distance.
Result<std::size_t> read_bound(const Json& args, std::uint64_t nominal) {
  const Json& given = json::member_or_null(args, "bound");
  // The nominal distance skips the range check below. It stays within 24 anyway: names allow at
  // most 15, or 12 for the toric code, and the largest preset has 18.
  if (given.is_null()) return static_cast<std::size_t>(nominal);
  const std::optional<std::uint64_t> bound = targets::importer::index_of(given);
  if (!bound || *bound < 1 || *bound > kMostBound) return code_refusal(kBadBound);
  return static_cast<std::size_t>(*bound);
}

}  // namespace

std::vector<std::string_view> Code::decoders() const {
  // Counts, for each qubit, the Z-type checks that contain it, which are the ones an X error there
  // would flip.
  std::vector<std::size_t> checks_holding(css.n, 0);
  for (const zuverur_qec::Support& check : css.checks) {
    for (std::size_t q : check) {
      if (q < checks_holding.size()) ++checks_holding[q];
    }
  }
  // An error that flips at most two checks can be drawn as an edge of a graph, which matching and
  // union-find need. One qubit in three checks, like the middle qubit of the Steane code, is
  // enough to rule both out.
  const bool graphlike = std::all_of(checks_holding.begin(), checks_holding.end(), [](std::size_t c) { return c < 3; });
  std::vector<std::string_view> out;
  if (graphlike) out = {"matching", "union_find"};
  if (color) out.push_back("color");
  out.push_back("relay_bp");
  out.push_back("search");
  return out;
}

Result<Code> read_code(const Json& value) {
  // The arms of the conditional must share one type, hence the explicit `Result<Naming>` around
  // the refusal.
  Result<Naming> naming = value.is_string()   ? read_name(value.get_ref<const std::string&>())
                          : value.is_object() ? read_description(value)
                                              : Result<Naming>(code_refusal(kNeitherNameNorObject));
  if (!naming) return std::move(naming).error();
  return build(*naming);
}

Result<Json> code(const Json& args, const std::atomic<bool>* stop) {
  const Json* given = json::member(args, "code");
  if (given == nullptr) return code_refusal(kNoCodeArgument);
  Result<Code> read = read_code(*given);
  if (!read) return std::move(read).error();
  const Code& named = *read;
  const bool certify = json::bool_member(args, "certify").value_or(true);
  // The bound is read even when no certificate is wanted, so a bad "bound" is refused with
  // "certify" false as well.
  const Result<std::size_t> bound = read_bound(args, named.nominal_distance);
  if (!bound) return bound.error();

  Json answer = Json::object();
  answer["ok"] = true;
  answer["code"] = code_json(named);
  const Json* handed = json::member(args, "certificate");
  // A certificate handed in overrides "certify": false, because checking it takes a freshly
  // computed one to compare with.
  if (!certify && handed == nullptr) return answer;

  Result<zuverur_distance::DistanceCertificate> certificate = certify_code(named, *bound, stop);
  if (!certificate) return std::move(certificate).error();
  Json document = certificate->to_json();
  // The check has to come before the next line, which moves `document` into the answer and leaves
  // nothing to compare against.
  if (handed != nullptr) answer["check"] = check_certificate(named, *handed, document);
  answer["certificate"] = std::move(document);
  return answer;
}

}  // namespace kiv_zuverur::engine::qec
