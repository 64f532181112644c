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
#include "spelling.hpp"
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

// Every spelling of the whole credential (`spelling::Matcher`: escaped for
// JSON or a URL, one inside the other, in another letter case, wrapped or
// broken by invisible characters), and, when `heads` holds, of a cut-off head
// of 16 bytes or more (as far as the text agrees with the credential, in
// whole characters), becomes "…", left to right without overlap. The text is
// written anew only when it held one.
void redact_spellings(std::string_view credential, std::string& text, bool heads) {
  const std::string_view message = text;
  spelling::Matcher matcher{std::string(credential)};
  const char first = folded(credential[0]);
  const char second = folded(credential[1]);
  // Whether a spelling may begin at `at`, told cheaply: most places of a
  // text are passed over by their first byte or two.
  const auto may_begin = [&](std::size_t at) {
    const char c = message[at];
    if (spelling::is_escape_lead(c)) {
      if (folded(c) == first) return true;
      if (const auto simple = spelling::short_escape_at(message, at)) return folded(simple->bytes[0]) == first;
      spelling::Spellings read;
      spelling::spellings_at(message, at, read);
      return std::any_of(read.begin(), read.end(),
                         [&](const spelling::Spelled& s) { return folded(s.bytes[0]) == first; });
    }
    if (folded(c) != first || at + 1 == message.size()) return false;
    const char next = message[at + 1];
    return folded(next) == second || spelling::is_escape_lead(next) || spelling::may_begin_break(next);
  };
  // The bytes a spelling may begin with.
  std::array<bool, 256> leads{};
  for (const char c : {'%', '+', '\\'}) leads[static_cast<unsigned char>(c)] = true;
  leads[static_cast<unsigned char>(first)] = true;
  if (first >= 'a' && first <= 'z') leads[static_cast<unsigned char>(first - 'a' + 'A')] = true;
  std::string out;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < message.size();) {
    while (at < message.size() && !leads[static_cast<unsigned char>(message[at])]) ++at;
    if (at == message.size()) break;
    if (!may_begin(at)) {
      ++at;
      continue;
    }
    const spelling::Reach reach = matcher.from(message, at);
    std::size_t end = 0;
    if (reach.whole) {
      end = *reach.whole;
    } else if (heads && reach.agreed >= kRedactedHeadBytes) {
      end = reach.agreed_end;
    } else {
      ++at;
      continue;
    }
    out.append(message.substr(kept, at - kept));
    out.append(kEllipsis);
    at = end;
    kept = at;
  }
  if (out.empty()) return;
  out.append(message.substr(kept));
  text = std::move(out);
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

// A run of base64 characters that only a credential decides, and whether the
// character before it and the one after it carry some of its bits too.
struct Base64Form {
  std::string text;
  bool before = false;
  bool after = false;
};

// The base64 characters that a credential alone decides wherever it stands
// in an encoded text: encoded after 0, 1 or 2 bytes of anything (a user
// name and its colon, for one), only the characters whose six bits all come
// from the credential are its own. Those runs, for each of the three
// offsets, in both alphabets, and the credential's own whole encoding.
std::vector<Base64Form> base64_forms(std::string_view credential) {
  std::vector<Base64Form> forms;
  const auto add = [&](std::string text, bool before, bool after) {
    if (text.size() < kLeastBase64Characters) return;
    const auto same = std::find_if(forms.begin(), forms.end(), [&](const Base64Form& f) { return f.text == text; });
    if (same == forms.end()) {
      forms.push_back(Base64Form{std::move(text), before, after});
    } else {
      same->before = same->before || before;
      same->after = same->after || after;
    }
  };
  for (const bool url : {false, true}) {
    add(base64(credential, url), false, false);
    for (std::size_t offset = 0; offset < 3; ++offset) {
      const std::string encoded = base64(std::string(offset, '\0') + std::string(credential), url);
      const std::size_t first = (8 * offset + 5) / 6;
      const std::size_t end = 8 * (offset + credential.size()) / 6;
      if (end > first) {
        add(encoded.substr(first, end - first), 8 * offset % 6 != 0, 8 * (offset + credential.size()) % 6 != 0);
      }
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

// The bytes a run of base64 may begin with: a character of either alphabet,
// or the first byte of an escape of one.
constexpr std::array<bool, 256> kRunStarts = [] {
  std::array<bool, 256> table = kBase64Characters;
  table['='] = false;
  table['%'] = true;
  table['\\'] = true;
  return table;
}();

// The base64 character (of either alphabet, or the "=" of padding) that the
// text at `at` spells: itself, or escaped in any way `spelling` reads ("%2B",
// "\/", "\u002F", "%5C%2F"); its end, the longest escape's when several
// spell one; none when it spells none.
std::optional<spelling::Spelled> base64_at(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (is_base64_character(c)) return spelling::Spelled{at + 1, {c}, 1};
  if (c != '%' && c != '\\') return std::nullopt;
  if (const auto simple = spelling::short_escape_at(text, at)) {
    if (is_base64_character(simple->bytes[0])) return simple;
    return std::nullopt;
  }
  spelling::Spellings read;
  spelling::spellings_at(text, at, read);
  std::optional<spelling::Spelled> found;
  for (const spelling::Spelled& s : read) {
    if (s.size == 1 && s.end > at + 1 && is_base64_character(s.bytes[0]) && (!found || s.end > found->end)) found = s;
  }
  return found;
}

// One stretch of a base64 run between two breaks: where it stands in the
// text, and where its characters begin among the run's.
struct Stretch {
  std::size_t start;
  std::size_t end;
  std::size_t first;
};

// Whether a text may hold base64 that is not written out plainly: an escape,
// or a break between its characters.
bool may_hide_base64(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == '%' || c == '\\' || c == '\r' || c == '\n' || b == 0xE2 || b == 0xEF || b == 0xC2;
  });
}

// Every run of base64 in the message that holds one of `forms` becomes "…":
// what stands around the credential's own characters in such a run carries
// bits of it too, and the rest is no text a person reads. A run goes on over
// escaped characters and over breaks (a line wrapped at 76 columns, an
// invisible character); of a run broken so, the stretches that hold the
// form, or a character beside it, go, with the breaks between them. A run
// shorter than every form is passed over. The text is written anew only when
// it held one.
void redact_base64(const std::vector<Base64Form>& forms, std::string& text) {
  const std::string_view message = text;
  if (forms.empty()) return;
  const auto written = [&](const Base64Form& form) { return message.find(form.text) != std::string_view::npos; };
  // A run without an escape or a break holds a form only as written: a text
  // that holds none of them as written, and could hide none, as most texts,
  // is passed over in a few quick searches.
  const bool plain = std::any_of(forms.begin(), forms.end(), written);
  if (!plain && !may_hide_base64(message)) return;
  std::size_t shortest = forms.front().text.size();
  for (const Base64Form& form : forms) shortest = std::min(shortest, form.text.size());
  std::string out;
  std::size_t kept = 0;
  // A run's characters, written out only once an escape or a break stands
  // in it; until then they are the text's own.
  std::string run;
  std::vector<Stretch> stretches;
  for (std::size_t at = 0; at < message.size();) {
    while (at < message.size() && !kRunStarts[static_cast<unsigned char>(message[at])]) ++at;
    if (at == message.size()) break;
    if (!is_base64_character(message[at])) {
      if (const auto first = base64_at(message, at); !first || first->bytes[0] == '=') {
        ++at;
        continue;
      }
    }
    // The run: base64 characters, then the padding that may end it.
    const std::size_t start = at;
    run.clear();
    stretches.assign(1, Stretch{at, at, 0});
    bool hidden = false;
    bool padding = false;
    std::size_t characters = 0;
    const auto write_out = [&] {
      if (!hidden) run.assign(message.substr(start, at - start));
      hidden = true;
    };
    while (at < message.size()) {
      // Most of a run is plain characters before any padding.
      const std::size_t from = at;
      while (!padding && at < message.size() && message[at] != '=' && is_base64_character(message[at])) ++at;
      if (hidden) run.append(message.substr(from, at - from));
      characters += at - from;
      if (at == message.size()) break;
      if (const auto spelled = base64_at(message, at); spelled && (!padding || spelled->bytes[0] == '=')) {
        if (spelled->end > at + 1) write_out();
        padding = spelled->bytes[0] == '=';
        if (hidden) run += spelled->bytes[0];
        ++characters;
        at = spelled->end;
        continue;
      }
      // A break goes on with the run only when base64 follows it.
      const std::size_t past = spelling::past_breaks(message, at);
      const auto next = past > at && past < message.size() ? base64_at(message, past) : std::nullopt;
      if (!next || (padding && next->bytes[0] != '=')) break;
      write_out();
      stretches.back().end = at;
      stretches.push_back(Stretch{past, past, run.size()});
      at = past;
    }
    stretches.back().end = at;
    if (characters < shortest || (!plain && !hidden)) continue;
    const std::string_view decoded = hidden ? std::string_view(run) : message.substr(start, at - start);
    // The characters of the run that go: each form found, and the character
    // on either side of it that shares bits with its first or last.
    std::vector<bool> gone(stretches.size(), false);
    bool any = false;
    for (const Base64Form& form : forms) {
      for (std::size_t found = decoded.find(form.text); found != std::string_view::npos;
           found = decoded.find(form.text, found + 1)) {
        any = true;
        const std::size_t from = found == 0 || !form.before ? found : found - 1;
        const std::size_t to = std::min(decoded.size(), found + form.text.size() + (form.after ? 1 : 0));
        // The stretches from the one holding `from` to the one holding the
        // character before `to`, found among their first characters.
        const auto holding = [&](std::size_t character) {
          const auto after = std::upper_bound(stretches.begin(), stretches.end(), character,
                                              [](std::size_t c, const Stretch& s) { return c < s.first; });
          return static_cast<std::size_t>(after - stretches.begin()) - 1;
        };
        for (std::size_t s = holding(from), last = holding(to - 1); s <= last; ++s) gone[s] = true;
      }
    }
    if (!any) continue;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
      if (!gone[s] || (s > 0 && gone[s - 1])) continue;
      std::size_t last = s;
      while (last + 1 < stretches.size() && gone[last + 1]) ++last;
      out.append(message.substr(kept, stretches[s].start - kept));
      out.append(kEllipsis);
      kept = stretches[last].end;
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
  redact_spellings(credential, text, heads);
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
