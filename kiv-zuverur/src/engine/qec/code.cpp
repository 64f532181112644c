/*
 * Builds the named error-correction codes, answers the "code" operation and decodes one syndrome
 * or error. A name passes through read_code_name, which splits it into word and size, and
 * build_code, which checks both and constructs the code with its layout. run_code states the
 * properties and, when asked, certifies the distance. decode_code first checks that the code
 * admits the decoder, then turns the input into one byte per check, runs the decoder and judges
 * the correction itself. Refusals worded here go through code_refusal.
 */
#include "engine/qec/code.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

#include "engine/editor/lex.hpp"
#include "engine/qec/certify.hpp"
#include "engine/qec/layout.hpp"
#include "engine/qec/notes.hpp"
#include "engine/qec/request.hpp"
#include "engine/refusal.hpp"
#include "engine/targets/importer.hpp"
#include "hash.hpp"
#include "text.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_ldpc/zuverur_distance.hpp"
#include "zuverur_ldpc/zuverur_ldpc.hpp"
#include "zuverur_match/decode.hpp"
#include "zuverur_match/matching_graph.hpp"
#include "zuverur_qec/decoders.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

// Adds the tag in one place, so the messages below are written without it.
Error code_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J009")}; }

// The largest surface and colour distance and toric size a name may ask for.
constexpr std::uint64_t kMostDistance = 15;
// A toric code of size L has 2 * L * L qubits, so the largest, 12, has 288.
constexpr std::uint64_t kMostToricSize = 12;

// A bivariate-bicycle preset: its qubit count, the shift orders l and m, the
// exponents of A = x^a0 + y^a1 + y^a2 and B = y^b0 + x^b1 + x^b2, and the
// distance the construction is known to have.
struct BbPreset {
  // Has to equal 2 * l * m: build_code finds a preset by this number, while bb_code computes the
  // qubit count from l and m. For 90 that is 2 * 15 * 3.
  std::uint64_t size;
  zuverur_ldpc::BbCode bb;
  std::uint64_t distance;
};

// The inner braces hold l, m, then the exponents a0, a1, a2, b0, b1, b2. The first row therefore
// means A = x^3 + y + y^2 and B = y^3 + x + x^2 on a 6 by 6 torus.
constexpr BbPreset kBbPresets[] = {
    {72, {6, 6, 3, 1, 2, 3, 1, 2}, 6},    {90, {15, 3, 9, 1, 2, 0, 2, 7}, 10},   {108, {9, 6, 3, 1, 2, 3, 1, 2}, 10},
    {144, {12, 6, 3, 1, 2, 3, 1, 2}, 12}, {288, {12, 12, 3, 2, 7, 3, 1, 2}, 18},
};

// Decimal digits with one leading "+" allowed, within 64 bits.
std::optional<std::uint64_t> size_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // With one "+" removed the next character must be a digit, which turns away "++5", "-5", " 5"
  // and a lone "+".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text, as in "144:2" where reading stops at the colon. The fault
  // is set when the number does not fit, from 18446744073709551616 on.
  if (fault != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Sets what all families share; symmetries, colour lattice and layout are left to the caller. The
// family is stored as a view, so it must outlive the code, which the string literals passed here
// do.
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
  Code code = base_code(std::move(name), color.css, family, distance);
  code.layout = triangle_layout(color);
  // Moved last, because the css and the layout above are both taken from this lattice.
  code.color = std::move(color);
  return code;
}

// Takes the Z-type rows (hz) as checks and the X-type rows (hx) as stabs. The css gets the
// construction's own name, such as "bb:[[144,12]]", while the code is named by its preset,
// "bb:144".
Code bb_code(const BbPreset& preset) {
  const zuverur_ldpc::BbCode& bb = preset.bb;
  // Starting from a std::size_t makes the whole product run in that type.
  const std::size_t n = std::size_t{2} * bb.l * bb.m;
  const std::string css_name = "bb:[[" + std::to_string(n) + "," + std::to_string(bb.k()) + "]]";
  Code code = base_code("bb:" + std::to_string(preset.size),
                        zuverur_qec::CssCode::from_families(css_name, n, bb.hz(), bb.hx()), "bb", preset.distance);
  // The generating translations let the distance search start from one qubit per orbit instead of
  // from every qubit.
  code.symmetries = zuverur_distance::bb_translations(bb.l, bb.m);
  code.layout = bicycle_layout(bb.l, bb.m);
  return code;
}

bool odd_distance(std::uint64_t d) { return d >= 3 && d <= kMostDistance && d % 2 == 1; }

}  // namespace

Result<Code> build_code(const CodeNaming& naming) {
  const std::string& word = naming.word;
  const bool colour = word == "color" || word == "colour";
  // The family word is judged before the size, so "gross:1" is refused for its family although a
  // size follows it.
  if (word != "surface" && word != "toric" && !colour && word != "steane" && word != "bb") {
    return code_refusal("code family " + text::excerpt(word) + ": the families are surface, toric, steane, color, bb");
  }
  // Answered before the size is looked at: "steane:9" is still the distance 3 code.
  if (word == "steane") return colour_code("steane", "steane", 3);
  if (!naming.size) {
    const char* const what = word == "toric" ? "size" : word == "bb" ? "size (72, 90, 108, 144 or 288)" : "distance";
    // Quotes the word as given, so "colour" is answered with "colour:N"; once a size is present,
    // both spellings lead to the name "color:N".
    return code_refusal(word + " needs its " + what + ", as \"" + word + ":N\"");
  }
  const std::uint64_t size = *naming.size;
  const std::string shown = std::to_string(size);
  if (word == "surface") {
    // The range is checked before anything is constructed, so a huge size costs no work.
    if (!odd_distance(size)) {
      return code_refusal("surface:" + shown + ": the rotated surface code takes an odd distance from 3 to " +
                          std::to_string(kMostDistance));
    }
    zuverur_qec::CssCode css = zuverur_qec::CssCode::surface(size);
    Code code = base_code("surface:" + shown, std::move(css), "surface", size);
    // Reads code.css, since the local css was moved from on the way into the code.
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
  for (const BbPreset& preset : kBbPresets) {
    if (preset.size == size) return bb_code(preset);
  }
  return code_refusal("bb:" + shown + ": the bivariate-bicycle presets are 72, 90, 108, 144 and 288");
}

namespace {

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
  // Hashes the two families rather than the name; the certificate of the same code carries the
  // same hash, which ties the two together.
  out["families_hash"] = hash::hex(hash::blake3(zuverur_distance::families_bytes(code.css)));
  out["layout"] = code.layout;
  Json decoders = Json::array();
  for (std::string_view name : code.decoders()) decoders.push_back(name);
  out["decoders"] = std::move(decoders);
  if (code.color) {
    Json colors = Json::array();
    for (std::uint8_t c : code.color->colors) colors.push_back(c);
    out["colors"] = std::move(colors);
  }
  return out;
}

std::string decoder_names(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Each listed index flips its byte, so an index given twice cancels.
std::vector<std::uint8_t> flipped_bytes(std::size_t size, const std::vector<std::size_t>& indices) {
  std::vector<std::uint8_t> bytes(size, 0);
  // There is no bounds check here, so indices must already be below size; read_decode_input gets
  // them from indices_below with the same limit.
  for (std::size_t i : indices) bytes[i] ^= 1;
  return bytes;
}

// The way back from bytes to indices. They come out ascending and without repeats, so an error
// given as [0, 0] is reported as [].
Json index_json(std::span<const std::uint8_t> bytes) {
  Json out = Json::array();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 0) out.push_back(i);
  }
  return out;
}

// One decoder's correction and the detail it reports.
struct CodeCorrection {
  std::vector<std::uint8_t> correction;
  Json detail;
};

Json relay_detail(const zuverur_qec::RelayBpResult& relay) {
  Json detail = Json::object();
  detail["converged"] = relay.converged;
  detail["legs"] = relay.legs;
  detail["iterations"] = relay.iterations;
  detail["messages"] = relay.messages;
  return detail;
}

Json lift_detail(const zuverur_color::ColorDecode& decoded) {
  Json matched = Json::object();
  const char* const pairs[] = {"01", "02", "12"};
  for (std::size_t i = 0; i < 3; ++i) {
    Json edges = Json::array();
    for (const auto& [a, b] : decoded.matched[i]) edges.push_back(Json::array({a, b}));
    // List i is filed under key i, so these keys must stay in the order in which the decoder fills
    // its three lists.
    matched[pairs[i]] = std::move(edges);
  }
  Json detail = Json::object();
  detail["lift"] = decoded.lift;
  detail["searched"] = decoded.searched;
  detail["matched"] = std::move(matched);
  return detail;
}

Result<CodeCorrection> search_correction(const CodeDecode& request, std::span<const std::uint8_t> syndrome) {
  const Code& code = request.code;
  const std::uint64_t bound = request.max_weight;
  const std::optional<zuverur_qec::Support> found =
      zuverur_distance::lightest_with_syndrome(code.css.checks, code.css.n, syndrome, bound);
  // With a bound of 0 the empty error is the sole candidate, so a syndrome with any violated check
  // ends here.
  if (!found) {
    return code_refusal("search: no error of weight at most " + std::to_string(bound) +
                        " has this syndrome; give a larger \"max_weight\" (up to 8)");
  }
  std::vector<std::uint8_t> correction(code.css.n, 0);
  for (std::size_t q : *found) correction[q] = 1;
  Json detail = Json::object();
  // States the bound that was really searched, which may differ from the one asked: a request for
  // 20 arrives here as 8.
  detail["max_weight"] = bound;
  detail["found"] = true;
  return CodeCorrection{std::move(correction), std::move(detail)};
}

// Needs a branch for each name that Code::decoders can list; a new decoder has to be added in both
// places. decode_code calls it after checking admission.
Result<CodeCorrection> run_code_decoder(const CodeDecode& request, std::span<const std::uint8_t> syndrome) {
  const std::string_view decoder = request.decoder;
  const Code& code = request.code;
  if (decoder == "matching") {
    auto matched = matching_correction(code, syndrome);
    if (!matched) return std::move(matched).error();
    return CodeCorrection{std::move(matched->first), std::move(matched->second)};
  }
  if (decoder == "union_find") {
    std::optional<std::vector<std::uint8_t>> correction = zuverur_qec::union_find_correct(code.css, syndrome);
    if (!correction) return code_refusal("union_find needs a matching graph");
    return CodeCorrection{std::move(*correction), Json::object()};
  }
  if (decoder == "relay_bp") {
    zuverur_qec::RelayBpResult relay = zuverur_qec::relay_bp_correct(code.css, syndrome, request.seed);
    Json detail = relay_detail(relay);
    return CodeCorrection{std::move(relay.correction), std::move(detail)};
  }
  // Code::decoders lists "color" when the lattice is present; testing it again here keeps the
  // optional from being read while empty.
  if (decoder == "color" && code.color) {
    std::optional<zuverur_color::ColorDecode> decoded = code.color->decode_lifting(syndrome);
    if (!decoded) return code_refusal("the colour decoder found no correction for this syndrome");
    Json detail = lift_detail(*decoded);
    return CodeCorrection{std::move(decoded->correction), std::move(detail)};
  }
  if (decoder == "search") return search_correction(request, syndrome);
  internal_fault("a code admits a decoder that decode_code cannot run");
}

// The syndrome to decode and, when the request gave one, the error.
struct DecodeInput {
  std::vector<std::uint8_t> syndrome;
  std::optional<std::vector<std::uint8_t>> error;
};

Result<DecodeInput> read_decode_input(const CodeDecode& request) {
  const Code& code = request.code;
  if (request.error) {
    // The error's indices are checked before the presence of a syndrome, so a request with both
    // and a bad qubit is told about the qubit.
    Result<std::vector<std::size_t>> qubits = indices_below(*request.error, code.css.n);
    if (!qubits) return std::move(qubits).error();
    if (request.syndrome) return code_refusal("give \"syndrome\" or \"error\", not both");
    std::vector<std::uint8_t> bits = flipped_bytes(code.css.n, *qubits);
    // From an error the syndrome is computed, and the error is kept so that the residual can be
    // judged after decoding.
    std::vector<std::uint8_t> seen = zuverur_qec::syndrome_of(code.css.checks, bits);
    return DecodeInput{std::move(seen), std::move(bits)};
  }
  if (!request.syndrome) {
    return code_refusal("give \"syndrome\" (the violated checks) or \"error\" (the flipped qubits)");
  }
  Result<std::vector<std::size_t>> checks = indices_below(*request.syndrome, code.css.checks.size());
  if (!checks) return std::move(checks).error();
  // With a syndrome alone the true error is unknown, so the answer will have no residual.
  return DecodeInput{flipped_bytes(code.css.checks.size(), *checks), std::nullopt};
}

Json residual_json(const Code& code, std::span<const std::uint8_t> error, std::span<const std::uint8_t> correction,
                   bool explains) {
  std::vector<std::size_t> residual;
  for (std::size_t q = 0; q < error.size(); ++q) {
    if (error[q] != correction[q]) residual.push_back(q);
  }
  // When the correction explains the syndrome, error and correction violate the same checks, so
  // their difference violates none. It is then harmless exactly when it lies in the span of the
  // stabs. "logical" is also true for a correction that does not explain the syndrome; "reading"
  // tells the two apart.
  const bool harmless = explains && code.css.stab_basis.contains(residual);
  Json out = Json::object();
  out["qubits"] = residual;
  out["logical"] = !harmless;
  out["reading"] = harmless    ? "the residual is a product of stabilizers: the logical state is unharmed"
                   : explains ? "the residual is a logical operator: the decoder made a logical error"
                              : "the correction does not explain the syndrome";
  return out;
}

}  // namespace

std::vector<std::string_view> Code::decoders() const {
  std::vector<std::size_t> checks_holding(css.n, 0);
  for (const zuverur_qec::Support& check : css.checks) {
    for (std::size_t q : check) {
      if (q < checks_holding.size()) ++checks_holding[q];
    }
  }
  // A qubit on one or two checks can be an edge, one on three cannot. With no qubits at all the
  // test holds, so an empty Code counts as matchable.
  const bool graphlike = std::all_of(checks_holding.begin(), checks_holding.end(), [](std::size_t c) { return c < 3; });
  std::vector<std::string_view> out;
  if (graphlike) out = {"matching", "union_find"};
  if (color) out.push_back("color");
  out.push_back("relay_bp");
  out.push_back("search");
  return out;
}

std::string_view Code::own_decoder() const {
  if (family == "bb") return "relay_bp";
  if (family == "color" || family == "steane") return "color";
  return "matching";
}

Result<CodeNaming> read_code_name(std::string_view raw) {
  const std::string name = targets::importer::lower_ascii(editor::lex::trim_white_space(raw));
  // Matches the whole name only, so "gross:1" goes on as the family "gross" with size 1 and is
  // refused by build_code.
  if (name == "gross") return CodeNaming{"bb", 144};
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) return CodeNaming{name, std::nullopt};
  // Everything after the first colon must be the number, so a second colon makes the name
  // unreadable.
  const std::optional<std::uint64_t> size = size_text(std::string_view(name).substr(colon + 1));
  if (!size) return code_refusal("code " + text::excerpt(name) + ": the size after ':' is a whole number");
  return CodeNaming{name.substr(0, colon), size};
}

Result<Json> run_code(const CodeRequest& request, const std::atomic<bool>* stop) {
  const Code& named = request.code;
  Json answer = Json::object();
  answer["ok"] = true;
  answer["code"] = code_json(named);
  // A certificate handed in needs the search even when certify is false, because checking it means
  // comparing it with a fresh one.
  if (!request.certify && !request.certificate) {
    add_notes(answer, request.notes);
    return answer;
  }

  Result<zuverur_distance::DistanceCertificate> certificate = certify_code(named, request.bound, stop);
  if (!certificate) return std::move(certificate).error();
  Json document = certificate->to_json();
  // Must come before the next line, which moves the document away; it also puts "check" ahead of
  // "certificate" in the answer.
  if (request.certificate) answer["check"] = check_certificate(named, *request.certificate, document);
  answer["certificate"] = std::move(document);
  add_notes(answer, request.notes);
  return answer;
}

Result<Json> code(const Json& args, const std::atomic<bool>* stop) {
  KIV_TRY(const CodeRequest read, read_code_request(args));
  return run_code(read, stop);
}

// Builds an error model with one mechanism per qubit, lets the matcher pair up the violated
// checks, and translates the chosen edges back into qubits through qubits_on.
Result<std::pair<std::vector<std::uint8_t>, Json>> matching_correction(const Code& code,
                                                                       std::span<const std::uint8_t> syndrome) {
  const zuverur_qec::CssCode& css = code.css;
  const std::uint32_t checks = static_cast<std::uint32_t>(css.checks.size());
  // These commute with the stabs and lie outside the span of the checks. An X error flips such a
  // logical when it shares an odd number of qubits with it.
  const std::vector<zuverur_qec::Support> logicals = zuverur_distance::logicals(css.checks, css.stabs, css.n);

  std::vector<std::vector<std::uint32_t>> checks_of(css.n);
  for (std::uint32_t c = 0; c < checks; ++c) {
    // Checks are visited in ascending order, so each qubit's list is ascending and the edge keys
    // below put the lower check first.
    for (std::size_t q : css.checks[c]) checks_of[q].push_back(c);
  }
  std::vector<std::uint64_t> masks(css.n, 0);
  // A mask has 64 bits, and shifting by 64 or more would be undefined, so the loop ends there.
  for (std::size_t l = 0; l < logicals.size() && l < 64; ++l) {
    for (std::size_t q : logicals[l]) masks[q] |= std::uint64_t{1} << l;
  }

  // Each qubit is a mechanism on its checks; one on one or two checks is also
  // an edge of the graph, and the first qubit on an edge stands for it.
  std::map<zuverur_match::GraphEdge, std::vector<std::size_t>> qubits_on;
  zuverur_frame::ErrorModel model;
  model.detectors = checks;
  model.observables = static_cast<std::uint32_t>(logicals.size());
  for (std::size_t q = 0; q < css.n; ++q) {
    const std::vector<std::uint32_t>& on = checks_of[q];
    // The boundary is numbered one past the last check: with 4 checks, numbered 0 to 3, a qubit on
    // check 2 alone is the edge (2, 4).
    if (on.size() == 1) qubits_on[{on[0], checks}].push_back(q);
    if (on.size() == 2) qubits_on[{on[0], on[1]}].push_back(q);
    zuverur_frame::Mechanism mechanism;
    // The same value for every qubit, so the model favours none over another.
    mechanism.probability = 0.01;
    mechanism.detectors = on;
    mechanism.observables = masks[q];
    mechanism.parts.push_back({on, masks[q]});
    model.mechanisms.push_back(std::move(mechanism));
  }
  // A qubit on three or more checks got no edge above but is still in the model, and the graph
  // builder reports it here.
  auto graph = zuverur_match::MatchingGraph::from_model(model);
  if (!graph) return code_refusal("matching: " + graph.error().debug());

  std::vector<std::uint32_t> fired;
  // A syndrome shorter than the check list is read as having no violation in the rest.
  for (std::uint32_t c = 0; c < checks && c < syndrome.size(); ++c) {
    if (syndrome[c] != 0) fired.push_back(c);
  }
  auto decoded = zuverur_match::decode_edges(*graph, fired);
  if (!decoded) return code_refusal("matching: " + decoded.error().debug());

  std::vector<std::uint8_t> correction(css.n, 0);
  Json edges = Json::array();
  for (const zuverur_match::GraphEdge& edge : decoded->edges) {
    const auto at = qubits_on.find(edge);
    if (at == qubits_on.end()) return code_refusal("matching chose an edge no qubit makes");
    // Qubits sharing an edge violate the same checks, so the first can stand for them all.
    // Flipping with xor lets an edge that appears twice cancel.
    correction[at->second.front()] ^= 1;
    edges.push_back(Json::array({edge.first, edge.second}));
  }
  Json detail = Json::object();
  detail["edges"] = std::move(edges);
  return std::make_pair(std::move(correction), std::move(detail));
}

Result<Json> decode_code(const CodeDecode& request) {
  const Code& code = request.code;
  const std::vector<std::string_view> admitted = code.decoders();
  const std::string_view decoder = request.decoder;
  // Comes before the input is read, so an unsuitable decoder is reported even when the syndrome or
  // error is also bad.
  if (std::find(admitted.begin(), admitted.end(), decoder) == admitted.end()) {
    return code_refusal("decoder " + std::string(decoder) + " does not take " + code.name + ": it takes " +
                        decoder_names(admitted));
  }
  Result<DecodeInput> input = read_decode_input(request);
  if (!input) return std::move(input).error();
  Result<CodeCorrection> chosen = run_code_decoder(request, input->syndrome);
  if (!chosen) return std::move(chosen).error();

  const std::vector<std::uint8_t>& correction = chosen->correction;
  // Recomputed from the correction for every decoder, so the answer does not rest on what a
  // decoder says of itself.
  const bool explains = zuverur_qec::syndrome_of(code.css.checks, correction) == input->syndrome;
  const auto weight = std::count_if(correction.begin(), correction.end(), [](std::uint8_t b) { return b != 0; });
  Json answer = Json::object();
  answer["decoder"] = decoder;
  answer["code"] = code.name;
  answer["syndrome"] = index_json(input->syndrome);
  answer["correction"] = index_json(correction);
  // count_if returns a signed count; the cast stores it as an unsigned JSON number.
  answer["weight"] = static_cast<std::uint64_t>(weight);
  answer["explains"] = explains;
  answer["detail"] = std::move(chosen->detail);
  if (input->error) {
    answer["error"] = index_json(*input->error);
    answer["residual"] = residual_json(code, *input->error, correction, explains);
  }
  add_notes(answer, request.notes);
  return answer;
}

}  // namespace kiv_zuverur::engine::qec
