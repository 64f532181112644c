#include "qpu.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <cstdlib>
#include <thread>
#include <utility>

#include <sodium.h>

#include "domain_tags.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "os.hpp"
#include "overloaded.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu {

namespace {

constexpr std::string_view kEllipsis = kRedacted;

// Credentials this short would match too much of any message.
constexpr std::size_t kLeastRedactedBytes = 4;
// A cut-off head of a credential this long or longer is removed as well.
constexpr std::size_t kRedactedHeadBytes = 16;

std::size_t utf8_length_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t n = 1;
  if (lead >= 0xF0) {
    n = 4;
  } else if (lead >= 0xE0) {
    n = 3;
  } else if (lead >= 0xC0) {
    n = 2;
  }
  return std::min(n, text.size() - at);
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that the text at `at` spells, and how many of its bytes spell
// it: a percent escape ("%2D", "%2d") stands for the byte it encodes, any
// other byte for itself.
std::pair<char, std::size_t> spelled_byte(std::string_view text, std::size_t at) {
  if (text[at] == '%' && at + 2 < text.size()) {
    const int high = hex_value(text[at + 1]);
    const int low = hex_value(text[at + 2]);
    if (high >= 0 && low >= 0) return {static_cast<char>(high * 16 + low), 3};
  }
  return {text[at], 1};
}

struct Spelled {
  std::size_t credential_bytes;  // how much of the credential, from its start
  std::size_t text_bytes;        // in how much of the text
};

// How far the text from `at` spells the credential, byte by byte, each byte
// as itself or percent-encoded (a blank also as the "+" of a form's
// encoding), ASCII letters in either case: a credential comes back from a
// service URL-encoded, lower-cased or both, and is the same credential.
Spelled spelled_at(std::string_view credential, std::string_view text, std::size_t at) {
  std::size_t i = 0;
  std::size_t t = at;
  while (i < credential.size() && t < text.size()) {
    const auto [escaped, length] = spelled_byte(text, t);
    if (length == 3 && folded(escaped) == folded(credential[i])) {
      t += 3;
    } else if (text[t] == '+' && credential[i] == ' ') {
      t += 1;
    } else if (folded(text[t]) == folded(credential[i])) {
      t += 1;
    } else {
      break;
    }
    ++i;
  }
  return {i, t - at};
}

// Every spelling of the whole credential, and, when `heads` holds, of a
// cut-off head of 16 bytes or more (as far as the text agrees with the
// credential, in whole characters), becomes "…", left to right without
// overlap. The text is written anew only when it held one.
void redact_form(std::string_view credential, std::string& text, bool heads) {
  const std::string_view message = text;
  std::string out;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < message.size();) {
    const char first = message[at];
    if (first != '%' && first != '+' && folded(first) != folded(credential.front())) {
      ++at;
      continue;
    }
    Spelled found = spelled_at(credential, message, at);
    if (found.credential_bytes < credential.size()) {
      std::size_t whole = found.credential_bytes;
      while (whole > 0 && is_continuation(static_cast<unsigned char>(credential[whole]))) --whole;
      if (!heads || whole < kRedactedHeadBytes) {
        ++at;
        continue;
      }
      found = spelled_at(credential.substr(0, whole), message, at);
    }
    out.append(message.substr(kept, at - kept));
    out.append(kEllipsis);
    at += found.text_bytes;
    kept = at;
  }
  if (out.empty()) return;
  out.append(message.substr(kept));
  text = std::move(out);
}

// The JSON string's inside, without its quotes.
std::string json_escaped(std::string_view text, bool ensure_ascii) {
  const std::string dumped = Json(std::string(text)).dump(-1, ' ', ensure_ascii, Json::error_handler_t::replace);
  return dumped.substr(1, dumped.size() - 2);
}

// The forms in which a credential may travel inside a message: as it is and
// inside a JSON string; each is also found URL-encoded or in another letter
// case (`spelled_at`).
std::vector<std::string> forms_of(std::string_view credential) {
  std::vector<std::string> forms = {std::string(credential)};
  for (std::string form : {json_escaped(credential, false), json_escaped(credential, true)}) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  }
  return forms;
}

// The two base64 alphabets: the standard one and the one made for addresses
// and file names; both are written with or without "=" padding.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// A run of base64 this short could stand in any text by chance.
constexpr std::size_t kLeastBase64Characters = 6;

// `bytes` in base64 without padding, in the standard alphabet or in the one
// for addresses (`url`).
std::string base64(std::string_view bytes, bool url) {
  const int variant = url ? sodium_base64_VARIANT_URLSAFE_NO_PADDING : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.pop_back();  // the terminating NUL
  return out;
}

// The base64 characters that a credential alone decides wherever it stands
// in an encoded text: encoded after 0, 1 or 2 bytes of anything (a user
// name and its colon, for one), only the characters whose six bits all come
// from the credential are its own. Those runs, for each of the three
// offsets, in both alphabets, and the credential's own whole encoding.
std::vector<std::string> base64_forms(std::string_view credential) {
  std::vector<std::string> forms;
  const auto add = [&](std::string form) {
    if (form.size() < kLeastBase64Characters) return;
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
  };
  for (const bool url : {false, true}) {
    add(base64(credential, url));
    for (std::size_t offset = 0; offset < 3; ++offset) {
      const std::string encoded = base64(std::string(offset, '\0') + std::string(credential), url);
      const std::size_t first = (8 * offset + 5) / 6;
      const std::size_t end = 8 * (offset + credential.size()) / 6;
      if (end > first) add(encoded.substr(first, end - first));
    }
  }
  return forms;
}

// The characters of both base64 alphabets and the "=" of padding, by byte.
constexpr std::array<bool, 256> kBase64Characters = [] {
  std::array<bool, 256> table{};
  for (const char c : kBase64) table[static_cast<unsigned char>(c)] = true;
  for (const char c : kBase64Url) table[static_cast<unsigned char>(c)] = true;
  table['='] = true;
  return table;
}();

bool is_base64_character(char c) { return kBase64Characters[static_cast<unsigned char>(c)]; }

// The base64 character (of either alphabet, or the "=" of padding) that the
// text at `at` spells, and how many of its bytes spell it: itself, percent-
// encoded ("%2B", "%2f", "%3D") or, for "/", JSON-escaped ("\/"); none
// when it spells none.
std::pair<char, std::size_t> base64_at(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (is_base64_character(c)) return {c, 1};
  if (c == '\\' && at + 1 < text.size() && text[at + 1] == '/') return {'/', 2};
  if (c == '%') {
    const auto [byte, length] = spelled_byte(text, at);
    if (length == 3 && is_base64_character(byte)) return {byte, 3};
  }
  return {'\0', 0};
}

// Every run of base64 in the message that holds one of `forms` becomes
// "…" whole: what stands around the credential's own characters in such a
// run carries bits of it too, and the rest is no text a person reads. A run
// is read as written unless an escape stands in it; one shorter than every
// form is passed over. The text is written anew only when it held one.
void redact_base64(const std::vector<std::string>& forms, std::string& text) {
  const std::string_view message = text;
  // Without an escape, a run that holds a form holds it as written: a text
  // that holds none, as most do, is passed over in a few quick searches.
  const bool escapes = message.find('%') != std::string_view::npos || message.find("\\/") != std::string_view::npos;
  const auto written = [&](const std::string& form) { return message.find(form) != std::string_view::npos; };
  if (forms.empty() || (!escapes && std::none_of(forms.begin(), forms.end(), written))) return;
  std::size_t shortest = forms.front().size();
  for (const std::string& form : forms) shortest = std::min(shortest, form.size());
  std::string out;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < message.size();) {
    const char c = message[at];
    if (c == '=' || (!is_base64_character(c) && c != '%' && c != '\\')) {
      ++at;
      continue;
    }
    if (const auto [first, length] = base64_at(message, at); length == 0 || first == '=') {
      ++at;
      continue;
    }
    // The run: base64 characters, then the padding that may end it.
    const std::size_t start = at;
    std::size_t characters = 0;
    bool escaped = false;
    bool padding = false;
    while (at < message.size()) {
      // Most of a run is plain characters before any padding.
      if (!padding && message[at] != '=' && is_base64_character(message[at])) {
        ++characters;
        ++at;
        continue;
      }
      const auto [spelled, length] = base64_at(message, at);
      if (length == 0 || (padding && spelled != '=')) break;
      padding = spelled == '=';
      escaped = escaped || length > 1;
      ++characters;
      at += length;
    }
    if (characters < shortest) continue;
    std::string unescaped;
    if (escaped) {
      for (std::size_t k = start; k < at;) {
        const auto [spelled, length] = base64_at(message, k);
        unescaped += spelled;
        k += length;
      }
    }
    const std::string_view run = escaped ? std::string_view(unescaped) : message.substr(start, at - start);
    const bool holds = std::any_of(forms.begin(), forms.end(),
                                   [&](const std::string& form) { return run.find(form) != std::string_view::npos; });
    if (holds) {
      out.append(message.substr(kept, start - kept));
      out.append(kEllipsis);
      kept = at;
    }
  }
  if (out.empty()) return;
  out.append(message.substr(kept));
  text = std::move(out);
}

// `text` with every trace of `credential` removed (`Secret::redact`).
void redact_in_place(std::string_view credential, std::string& text) {
  if (credential.size() < kLeastRedactedBytes) return;
  // A head is a trace only when its 16 bytes end between two characters.
  const bool heads = credential.size() >= kRedactedHeadBytes &&
                     (credential.size() == kRedactedHeadBytes ||
                      !is_continuation(static_cast<unsigned char>(credential[kRedactedHeadBytes])));
  // The encoded forms first: a credential spelled out plainly inside a run of
  // base64 would otherwise split the run and leave the rest of it.
  redact_base64(base64_forms(credential), text);
  for (const std::string& form : forms_of(credential)) redact_form(form, text, heads);
}

}  // namespace

std::string QpuError::message() const {
  return std::visit(Overloaded{
                        [](const Configuration& e) { return "configuration: " + e.text; },
                        [](const Transport& e) { return "transport: " + e.text; },
                        [](const HttpStatus& e) { return "HTTP " + std::to_string(e.status) + ": " + e.body; },
                        [](const Unexpected& e) { return "unexpected answer: " + e.text; },
                        [](const Compile& e) { return "compiling for the device: " + e.error.message(); },
                        [](const Job& e) { return "job " + e.id + " " + e.state + ": " + e.reason; },
                        [](const Timeout& e) { return "job " + e.id + " did not finish in time"; },
                        [](const Counts& e) { return "counts: " + e.text; },
                        [](const Answered& e) { return "the provider answered " + e.code + ": " + e.message; },
                        [](const Unsupported& e) { return "unsupported: " + e.text; },
                    },
                    value);
}

std::string provenance_text(const Provenance& provenance) {
  return std::visit(Overloaded{
                        [](const kiv_zuverur::zuverur_fabric::Silicon&) { return std::string("silicon"); },
                        [](const kiv_zuverur::zuverur_fabric::Emulator& e) { return "emulator:" + e.name; },
                        [](const kiv_zuverur::zuverur_fabric::Simulator& s) { return "simulator:" + s.name; },
                    },
                    provenance);
}

namespace {

std::string_view family_text(std::uint8_t basis) {
  return kiv_zuverur::zuverur_toolchain::native::family_name(basis).value_or("");
}

// Each coupled pair once, lower qubit first, in ascending order.
std::vector<std::pair<std::uint16_t, std::uint16_t>> coupled_pairs(const Coupling& coupling) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  for (std::size_t a = 0; a < coupling.neighbours.size(); ++a) {
    for (const std::uint16_t b : coupling.neighbours[a]) {
      if (a < b) pairs.emplace_back(static_cast<std::uint16_t>(a), b);
    }
  }
  return pairs;
}

}  // namespace

Details Details::of(std::string_view protocol, const Device& device) {
  Json description = Json::object();
  description["device"] = device.name;
  description["qubits"] = device.coupling.places();
  description["basis"] = family_text(device.basis);
  Json connectivity = Json::array();
  for (const auto& [a, b] : coupled_pairs(device.coupling)) connectivity.push_back(Json::array({a, b}));
  description["connectivity"] = std::move(connectivity);
  description["provenance"] = provenance_text(device.provenance);
  if (!device.coupling.resonators.empty()) {
    Json resonators = Json::array();
    Json moves = Json::array();
    for (const auto& resonator : device.coupling.resonators) {
      resonators.push_back(resonator.resonator_place);
      for (const std::uint16_t q : resonator.movers) moves.push_back(Json::array({q, resonator.resonator_place}));
    }
    description["resonators"] = std::move(resonators);
    description["moves"] = std::move(moves);
  }
  return Details{
      .protocol = std::string(protocol),
      .calibration = std::nullopt,
      .billing = Billing{Billing::Unknown{"the service states its prices in the person's account, not through this protocol"}},
      .device = std::move(description),
      .free_tier = std::nullopt,
  };
}

QpuResult<std::optional<Estimate>> Provider::estimate(const NativeProgram&, std::uint64_t) {
  return std::optional<Estimate>{};
}

QpuResult<std::string> Provider::submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                               std::optional<std::uint64_t>) {
  return submit(program, shots);
}

QpuResult<Unit> Provider::cancel(std::string_view) {
  return QpuError{QpuError::Unsupported{"this client cannot cancel a job"}};
}

bool Provider::can_cancel() { return false; }

QpuResult<std::optional<Json>> Provider::execution(const NativeProgram&) { return std::optional<Json>{}; }

QpuResult<std::optional<QubitNames>> Provider::qubit_names(const NativeProgram&) {
  return std::optional<QubitNames>{};
}

std::optional<QpuResult<Json>> Provider::open_describe() { return std::nullopt; }

QpuResult<Json> Provider::open_call(std::string_view, Json) {
  return QpuError{QpuError::Unsupported{"this client speaks no open-protocol message"}};
}

QpuResult<Secret> Secret::from_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value != nullptr && kiv_zuverur_cli::os::valid_utf8(value)) {
    const std::string_view trimmed = kiv_zuverur_cli::os::trim_white(value);
    if (!trimmed.empty()) return Secret{std::string(trimmed)};
  }
  return QpuError{QpuError::Configuration{std::string(name) + " is not set"}};
}

std::string Secret::redact(std::string_view credential, std::string_view message) {
  std::string text(message);
  redact_in_place(credential, text);
  return text;
}

std::string redact_all(std::string_view text, const std::vector<Secret>& secrets) {
  std::string out(text);
  for (const Secret& secret : secrets) redact_in_place(secret.text, out);
  return out;
}

Json redact_json(const Json& value, const std::vector<Secret>& secrets) {
  if (secrets.empty()) return value;
  if (value.is_string()) return redact_all(value.get_ref<const std::string&>(), secrets);
  if (value.is_array()) {
    Json list = Json::array();
    for (const Json& element : value) list.push_back(redact_json(element, secrets));
    return list;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (const auto& [name, member] : value.items()) object[redact_all(name, secrets)] = redact_json(member, secrets);
    return object;
  }
  return value;
}

QpuError redact_error(QpuError error, const std::vector<Secret>& secrets) {
  const auto hide = [&](std::string& text) { text = redact_all(text, secrets); };
  std::visit(Overloaded{
                 [&](QpuError::Configuration& e) { hide(e.text); },
                 [&](QpuError::Transport& e) { hide(e.text); },
                 [&](QpuError::HttpStatus& e) { hide(e.body); },
                 [&](QpuError::Unexpected& e) { hide(e.text); },
                 [](QpuError::Compile&) {},
                 [&](QpuError::Job& e) {
                   hide(e.id);
                   hide(e.state);
                   hide(e.reason);
                 },
                 [&](QpuError::Timeout& e) { hide(e.id); },
                 [&](QpuError::Counts& e) { hide(e.text); },
                 [&](QpuError::Answered& e) {
                   hide(e.code);
                   hide(e.message);
                 },
                 [&](QpuError::Unsupported& e) { hide(e.text); },
             },
             error.value);
  return error;
}

namespace {

QpuError unexpected(std::string text) { return QpuError{QpuError::Unexpected{std::move(text)}}; }

// Doubles compared in their IEEE total order, as signed integers.
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

std::uint64_t saturating_whole(double value) {
  if (!(value >= 0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

std::string first_characters(std::string_view text, std::size_t most) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
    if (characters == most) return std::string(text.substr(0, i));
    ++characters;
  }
  return std::string(text);
}

QpuResult<Json> json_ok(const transport::Response& response) {
  if (response.status < 200 || response.status > 299) {
    return QpuError{
        QpuError::HttpStatus{response.status, first_characters(kiv_zuverur_cli::os::lossy(response.body))}};
  }
  auto value = kiv_zuverur::json::read(response.body);
  if (!value.ok()) return unexpected("not JSON: " + value.error().message);
  return std::move(value).value();
}

QpuResult<const Json*> field(const Json& value, std::string_view name) {
  if (value.is_object()) {
    if (const auto found = value.find(name); found != value.end()) return &*found;
  }
  return unexpected("no `" + std::string(name) + "`");
}

QpuResult<std::string_view> field_str(const Json& value, std::string_view name) {
  auto member = field(value, name);
  if (!member.ok()) return std::move(member).error();
  if (!member.value()->is_string()) return unexpected("`" + std::string(name) + "` is not a string");
  return std::string_view(member.value()->get_ref<const std::string&>());
}

std::vector<std::uint64_t> counts_from_probabilities(const std::vector<double>& probabilities, std::uint64_t shots) {
  double total = 0;
  for (const double p : probabilities) total += p;
  if (!(total > 0)) return std::vector<std::uint64_t>(probabilities.size(), 0);

  const auto shots_double = static_cast<double>(shots);
  std::vector<std::uint64_t> counts(probabilities.size());
  std::vector<double> fractions(probabilities.size());
  std::uint64_t assigned = 0;
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    const double scaled = (probabilities[i] / total) * shots_double;
    const double whole = std::floor(scaled);
    counts[i] = saturating_whole(whole);
    fractions[i] = scaled - whole;
    assigned += counts[i];
  }
  std::vector<std::size_t> order(probabilities.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_key(fractions[a]) > total_order_key(fractions[b]);
  });
  const std::uint64_t remaining = shots - std::min(assigned, shots);
  for (std::size_t k = 0; k < order.size() && k < remaining; ++k) ++counts[order[k]];
  return counts;
}

std::set<std::uint16_t> program_qubits(const NativeProgram& program) {
  std::set<std::uint16_t> qubits(program.layout.begin(), program.layout.end());
  qubits.insert(program.final_layout.begin(), program.final_layout.end());
  namespace native = kiv_zuverur::zuverur_toolchain::native;
  for (const auto& gate : program.gates) {
    std::visit(Overloaded{
                   [&](const native::Cz& g) { qubits.insert({g.a, g.b}); },
                   [&](const native::Zz& g) { qubits.insert({g.a, g.b}); },
                   [&](const native::Xx& g) { qubits.insert({g.a, g.b}); },
                   [&](const native::Move& g) { qubits.insert({g.q, g.r}); },
                   [&](const auto& g) { qubits.insert(g.q); },
               },
               gate);
  }
  return qubits;
}

std::string member_label(const Device& device) {
  kiv_zuverur::hash::Blake3Hasher hasher;
  hasher.update(std::span<const std::uint8_t>(kiv_zuverur::domain_tags::kQpuMember));
  hasher.update(device.name);
  hasher.update_u8(0);
  hasher.update(family_text(device.basis));
  const auto u16 = [&](std::uint16_t v) {
    hasher.update_u8(static_cast<std::uint8_t>(v >> 8));
    hasher.update_u8(static_cast<std::uint8_t>(v & 0xFF));
  };
  u16(static_cast<std::uint16_t>(device.coupling.places()));
  for (const auto& [a, b] : coupled_pairs(device.coupling)) {
    u16(a);
    u16(b);
  }
  for (const auto& resonator : device.coupling.resonators) {
    hasher.update(std::string_view("resonator"));
    u16(resonator.resonator_place);
    for (const std::uint16_t q : resonator.movers) u16(q);
  }
  hasher.update(provenance_text(device.provenance));
  const kiv_zuverur::hash::Digest digest = hasher.finish();

  std::string slug;
  for (std::size_t i = 0; i < device.name.size();) {
    const auto c = static_cast<unsigned char>(device.name[i]);
    if (c < 0x80) {
      const bool digit = c >= '0' && c <= '9';
      const bool lower = c >= 'a' && c <= 'z';
      const bool upper = c >= 'A' && c <= 'Z';
      slug.push_back(digit || lower ? static_cast<char>(c) : upper ? static_cast<char>(c - 'A' + 'a') : '-');
      ++i;
    } else {
      slug.push_back('-');
      i += utf8_length_at(device.name, i);
    }
  }
  return "remote/qpu-" + slug + "-" + kiv_zuverur::hash::hex(std::span<const std::uint8_t>(digest.data(), 6));
}

QpuResult<QpuSampler> QpuSampler::create(Provider& provider) {
  auto device = provider.device();
  if (!device.ok()) return std::move(device).error();
  QpuSampler sampler;
  sampler.method = member_label(device.value());
  sampler.device = std::move(device).value();
  sampler.provider = &provider;
  sampler.sleep = [](std::chrono::nanoseconds pause) { std::this_thread::sleep_for(pause); };
  return sampler;
}

}  // namespace kiv_zuverur_qpu
