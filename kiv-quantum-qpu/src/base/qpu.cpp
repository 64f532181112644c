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

#include "domain_tags.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "os.hpp"
#include "overloaded.hpp"
#include "redaction/redaction.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu {

namespace {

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

}  // namespace

std::string QpuError::message() const {
  return std::visit(
      Overloaded{
          [](const Configuration& e) { return "configuration: " + e.text; },
          [](const Transport& e) { return "transport: " + e.text; },
          [](const HttpStatus& e) { return "HTTP " + std::to_string(e.status) + ": " + first_characters(e.body); },
          [](const Unexpected& e) { return "unexpected answer: " + e.text; },
          [](const Compile& e) { return "compiling for the device: " + e.error.message(); },
          [](const Job& e) { return "job " + e.id + " " + e.state + ": " + e.reason; },
          [](const Timeout& e) { return "job " + e.id + " did not finish in time"; },
          [](const Counts& e) { return "counts: " + e.text; },
          [](const Answered& e) { return "the provider answered " + e.code + ": " + first_characters(e.message); },
          [](const Unsupported& e) { return "unsupported: " + first_characters(e.text); },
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

namespace {

redaction::Credentials credentials_of(const std::vector<Secret>& secrets) {
  std::vector<std::string_view> texts;
  texts.reserve(secrets.size());
  for (const Secret& secret : secrets) texts.push_back(secret.text);
  return redaction::Credentials(texts);
}

}  // namespace

std::string Secret::redact(std::string_view credential, std::string_view message) {
  return redaction::redacted(message, redaction::Credentials({credential}));
}

std::string redact_all(std::string_view text, const std::vector<Secret>& secrets) {
  if (secrets.empty()) return std::string(text);
  return redaction::redacted(text, credentials_of(secrets));
}

bool holds_secret(std::string_view text, const std::vector<Secret>& secrets) {
  return !secrets.empty() && redaction::holds(text, credentials_of(secrets));
}

Json redact_json(const Json& value, const std::vector<Secret>& secrets) {
  if (secrets.empty()) return value;
  // Read as one text, so that a credential cut over two of its strings is
  // found; written anew only when it held one.
  const std::string text = kiv_zuverur::json::dump(value);
  const std::vector<redaction::Span> found = redaction::traces(text, credentials_of(secrets));
  if (found.empty()) return value;
  auto read = kiv_zuverur::json::read(redaction::replaced(text, found));
  return read.ok() ? std::move(read).value() : Json(std::string(kRedacted));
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
    return QpuError{QpuError::HttpStatus{response.status, kiv_zuverur_cli::os::lossy(response.body)}};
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
