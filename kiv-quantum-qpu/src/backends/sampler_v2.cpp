/*
 * Runs programs on IBM's sampler service: sends them as OpenQASM 3 and turns the JSON answers into
 * a device, job states and counts. Requests to the API pass through authed(), which keeps one
 * bearer token in token_ and trades the API key for a new one when the old is about to run out.
 * The readers build on get(), while submit() posts its own request. Errors from device(),
 * submit(), status() and counts_stated() leave through hidden(), which has the current token
 * redacted; counts() and details() call these and gain the same.
 */
#include "sampler_v2.hpp"

#include <chrono>
#include <limits>

#include "cloud_signing.hpp"
#include "engine/provider/execution.hpp"
#include "json.hpp"
#include "open_provider.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::sampler_v2 {

namespace native = kiv_zuverur::zuverur_toolchain::native;

namespace {

// Already percent-encoded, so it goes into the form body as it stands; encoding it again would
// turn each % into %25.
constexpr std::string_view kGrantType = "urn%3Aibm%3Aparams%3Aoauth%3Agrant-type%3Aapikey";
// A token is renewed once it has this many seconds or fewer to live.
constexpr std::uint64_t kRenewalMargin = 60;
// The life of a token whose answer states none.
constexpr std::uint64_t kDefaultTokenLife = 3600;
// The largest 16-bit value. pairs() holds place indices in 16 bits, and read_device() checks the
// qubit count against this before casting it to a Place.
constexpr std::uint64_t kMostQubits = 65535;

QpuError sampler_answer_error(std::string text) { return QpuError{QpuError::Unexpected{std::move(text)}}; }

// The unsigned test comes first because values above the signed 64-bit range would come out wrong
// through get<std::int64_t>(). Negative numbers, fractions such as 3.0 and other types give
// nothing.
std::optional<std::uint64_t> non_negative_integer(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// Compares against max - b, since a + b could already have wrapped. A huge stated lifetime thus
// ends at the maximum instead of wrapping round to a time long past.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// "0x" (lower case), an optional "+", then one or more hexadecimal digits
// within 64 bits.
std::optional<std::uint64_t> sample_value(std::string_view text) {
  if (!text.starts_with("0x")) return std::nullopt;
  text.remove_prefix(2);
  if (text.starts_with('+')) text.remove_prefix(1);
  // Both "0x" and "0x+" end here; without this they would read as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tested before the shift, which would push the top four bits out. Sixteen digits f still fit
    // and a seventeenth digit is refused, while leading zeros may be as many as they like. "0x1f"
    // goes 1, then 1 * 16 + 15 = 31.
    if (value >> 60 != 0) return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

std::string listed_texts(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) list += (i == 0 ? "" : ", ") + kiv_zuverur::text::quoted(texts[i]);
  return list + "]";
}

}  // namespace

// A clock set before 1970 gives a negative count, which the cast would turn into an enormous time;
// it becomes 0 instead.
std::uint64_t unix_now() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Prefers the coupling map of the cz gate, the two-qubit gate this back-end sends, and takes the
// backend's general map only when cz has none. Pairs are returned as listed, with duplicates and
// both directions kept.
QpuResult<std::vector<std::pair<std::uint16_t, std::uint16_t>>> pairs(const Json& configuration) {
  const Json* map = nullptr;
  if (const Json& gates = kiv_zuverur::json::member_or_null(configuration, "gates"); gates.is_array()) {
    for (const Json& gate : gates) {
      if (gate.is_object() && kiv_zuverur::json::string_member(gate, "name") == "cz") {
        // The first gate named cz decides. If it has no map of its own, `map` stays null and the
        // general one is used; if its map is not a list, the answer is refused without falling
        // back.
        map = kiv_zuverur::json::member(gate, "coupling_map");
        break;
      }
    }
  }
  if (map == nullptr) map = kiv_zuverur::json::member(configuration, "coupling_map");
  if (map == nullptr) return sampler_answer_error("no coupling_map");
  if (!map->is_array()) return sampler_answer_error("coupling_map is not a list");
  std::vector<std::pair<std::uint16_t, std::uint16_t>> found;
  for (const Json& entry : *map) {
    // The range is checked before the cast, or 65536 would quietly become place 0.
    const auto place = [](const Json& value) -> std::optional<std::uint16_t> {
      const auto number = non_negative_integer(value);
      if (!number || *number > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
      return static_cast<std::uint16_t>(*number);
    };
    // The shape is tested before indexing, as reading past the end of a constant Json array is
    // undefined. A malformed entry refuses the whole map, so no link goes missing unnoticed.
    const auto a = entry.is_array() && entry.size() == 2 ? place(entry[0]) : std::nullopt;
    const auto b = entry.is_array() && entry.size() == 2 ? place(entry[1]) : std::nullopt;
    if (!a || !b) return sampler_answer_error("a coupling pair " + kiv_zuverur::json::dump(entry));
    found.emplace_back(*a, *b);
  }
  return found;
}

SamplerV2 SamplerV2::create(std::unique_ptr<transport::Transport> transport, std::string api_key, std::string crn,
                            std::string backend) {
  SamplerV2 sampler;
  sampler.transport_ = std::move(transport);
  sampler.api_key_ = std::move(api_key);
  sampler.crn_ = std::move(crn);
  sampler.backend_ = std::move(backend);
  sampler.api_ = std::string(kApiEndpoint);
  sampler.iam_ = std::string(kIamEndpoint);
  return sampler;
}

// Replaces both addresses and leaves the rest alone. A token already held is kept, so a new `iam`
// is first asked at the next renewal.
SamplerV2 SamplerV2::with_endpoints(SamplerV2 sampler, std::string api, std::string iam) {
  sampler.api_ = std::move(api);
  sampler.iam_ = std::move(iam);
  return sampler;
}

// Works with the token held at the time of the call, so it has to run after the request whose
// error it treats; authed() may have renewed the token in between. Before the first token there is
// nothing to redact.
QpuError SamplerV2::hidden(QpuError error) const {
  if (!token_) return error;
  return open_provider::redact(std::move(error), Secret{token_->text});
}

QpuResult<SamplerV2::Token> SamplerV2::fetch_token(std::uint64_t now) const {
  transport::Request request;
  request.method = transport::Method::Post;
  request.url = iam_;
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.headers.emplace_back("Accept", "application/json");
  request.body = "grant_type=" + std::string(kGrantType) + "&apikey=" + cloud_tasks::encode(api_key_);
  // The key travels in the body with no Authorization header, so the request itself has to say
  // that it carries a credential.
  request.carries_credential = true;
  KIV_TRY(const transport::Response response, transport_->send(request));
  KIV_TRY(const Json answer, json_ok(response));
  KIV_TRY(const std::string_view text, field_str(answer, "access_token"));
  // `text` points into `answer`, so it is copied before the answer goes.
  Token token{std::string(text), saturating_sum(now, kDefaultTokenLife)};
  // "expiration" is a point in time and wins over "expires_in", a length counted from `now`. With
  // now at 1000, an "expires_in" of 1200 gives 2200, and neither member gives 4600. `now` was read
  // before the request, so a counted life ends slightly early rather than late.
  if (const auto at = non_negative_integer(kiv_zuverur::json::member_or_null(answer, "expiration"))) {
    token.expires = *at;
  } else if (const auto life = non_negative_integer(kiv_zuverur::json::member_or_null(answer, "expires_in"))) {
    token.expires = saturating_sum(now, *life);
  }
  return token;
}

QpuResult<transport::Request> SamplerV2::authed(transport::Request request) {
  const std::uint64_t now = clock();
  // With now at 1000, a token ending at 1060 is renewed and one ending at 1061 is still used. If
  // the fetch fails, the function returns before token_ is touched.
  if (!token_ || token_->expires <= saturating_sum(now, kRenewalMargin)) {
    KIV_TRY(Token token, fetch_token(now));
    token_ = std::move(token);
  }
  request.headers.emplace_back("Authorization", "Bearer " + token_->text);
  request.headers.emplace_back("Service-CRN", crn_);
  request.headers.emplace_back("IBM-API-Version", std::string(kApiVersion));
  request.headers.emplace_back("Accept", "application/json");
  request.carries_credential = true;
  return request;
}

// May send two requests, as authed() fetches a token first when one is due.
QpuResult<Json> SamplerV2::get(std::string url) {
  transport::Request request;
  request.method = transport::Method::Get;
  request.url = std::move(url);
  KIV_TRY(const transport::Request signed_in, authed(std::move(request)));
  KIV_TRY(const transport::Response response, transport_->send(signed_in));
  return json_ok(response);
}

Json SamplerV2::body(const NativeProgram& program, std::uint64_t shots) const {
  Json body = Json::object();
  body["program_id"] = "sampler";
  body["backend"] = backend_;
  body["params"] = Json::object();
  body["params"]["version"] = 2;
  // One circuit per job: its text, null in the place of parameter values, and the shots.
  // read_counts() relies on this when it reads only the first result.
  body["params"]["pubs"] = Json::array({Json::array({program.qasm3(), nullptr, shots})});
  // The switches are sent as false because leaving them out would hand the choice to the service.
  // execution() lists the same three paths, so the two have to change together.
  body["params"]["options"] = {{"dynamical_decoupling", {{"enable", false}}},
                               {"twirling", {{"enable_gates", false}, {"enable_measure", false}}}};
  return body;
}

QpuResult<Device> SamplerV2::device() { return hidden(read_device()); }

QpuResult<Device> SamplerV2::read_device() {
  KIV_TRY(const Json configuration, get(api_ + "/backends/" + backend_ + "/configuration"));
  KIV_TRY(const Json* qubits_value, field(configuration, "n_qubits"));
  const auto qubits = non_negative_integer(*qubits_value);
  if (!qubits || *qubits < 1 || *qubits > kMostQubits) return sampler_answer_error("n_qubits");
  KIV_TRY(const Json* basis_value, field(configuration, "basis_gates"));
  std::vector<std::string> basis_gates;
  // A value that is not a list leaves the names empty, and the loop below then reports rz as
  // missing from [].
  if (basis_value->is_array()) {
    for (const Json& gate : *basis_value) {
      if (gate.is_string()) basis_gates.push_back(gate.get<std::string>());
    }
  }
  for (const std::string_view needed : {"rz", "sx", "x", "cz"}) {
    if (std::find(basis_gates.begin(), basis_gates.end(), needed) == basis_gates.end()) {
      return sampler_answer_error(backend_ + " has no `" + std::string(needed) + "` among its basis gates " +
                                  listed_texts(basis_gates));
    }
  }
  KIV_TRY(const auto coupled, pairs(configuration));
  auto coupling = Coupling::create(static_cast<native::Place>(*qubits), coupled);
  if (!coupling.ok()) return QpuError{QpuError::Compile{std::move(coupling).error()}};

  Device device;
  // Only the JSON value true counts, not 1 or "true"; otherwise the provenance stays as Device
  // sets it.
  if (kiv_zuverur::json::member_or_null(configuration, "simulator") == Json(true)) {
    device.provenance = kiv_zuverur::zuverur_fabric::Simulator{"the service's " + backend_ + " simulator"};
  }
  device.name = "sampler-v2:" + backend_;
  device.coupling = std::move(coupling).value();
  device.basis = native::kRzSxXCz;
  return device;
}

QpuResult<std::string> SamplerV2::submit(const NativeProgram& program, std::uint64_t shots) {
  // Checked first, so a program in another basis costs neither a token nor a request.
  if (program.basis != native::kRzSxXCz) {
    return QpuError{QpuError::Configuration{"this service runs rz, sx, x and cz"}};
  }
  transport::Request request;
  request.method = transport::Method::Post;
  request.url = api_ + "/jobs";
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = kiv_zuverur::json::dump(body(program, shots));
  // The steps run in a lambda so that an early return from KIV_TRY lands in `sent` and still
  // passes through hidden(); directly in submit() it would skip it.
  auto sent = [&]() -> QpuResult<std::string> {
    KIV_TRY(const transport::Request signed_in, authed(std::move(request)));
    KIV_TRY(const transport::Response response, transport_->send(signed_in));
    KIV_TRY(const Json answer, json_ok(response));
    KIV_TRY(const std::string_view id, field_str(answer, "id"));
    return std::string(id);
  }();
  return hidden(std::move(sent));
}

QpuResult<JobStatus> SamplerV2::status(std::string_view id) {
  auto read = [&]() -> QpuResult<JobStatus> {
    KIV_TRY(const Json answer, get(api_ + "/jobs/" + cloud_tasks::encode(id) + "?exclude_params=true"));
    // The word is taken from state.status when there is one, otherwise from a top-level "status".
    const Json& state = kiv_zuverur::json::member_or_null(answer, "state");
    const Json& word = state.is_object() && state.contains("status") ? state["status"]
                                                                      : kiv_zuverur::json::member_or_null(answer, "status");
    if (!word.is_string()) return sampler_answer_error("no job status");
    const std::string& text = word.get_ref<const std::string&>();
    if (text == "Queued" || text == "Running") return JobStatus{JobStatus::Pending{}};
    if (text == "Completed") return JobStatus{JobStatus::Done{}};
    // Any word not listed above ends the job with that word, so an unfamiliar one stops the
    // waiting. The reason is empty when the state gives none.
    return JobStatus{JobStatus::Ended{text, std::string(kiv_zuverur::json::string_member(state, "reason").value_or(""))}};
  };
  return hidden(read());
}

// The shots and names are not used, since the samples hold everything needed; that is why counts()
// can pass 0 and no names.
QpuResult<StatedCounts> SamplerV2::counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t,
                                                 const std::optional<QubitNames>&) {
  return hidden(read_counts(id, program));
}

QpuResult<Counts> SamplerV2::counts(std::string_view id, const NativeProgram& program) {
  KIV_TRY(StatedCounts stated, counts_stated(id, program, 0, std::nullopt));
  return std::move(stated.counts);
}

QpuResult<StatedCounts> SamplerV2::read_counts(std::string_view id, const NativeProgram& program) {
  KIV_TRY(const Json answer, get(api_ + "/jobs/" + cloud_tasks::encode(id) + "/results"));
  KIV_TRY(const Json* results, field(answer, "results"));
  const Json* samples = nullptr;
  // The list has to be non-empty before element 0 is read. Whatever is missing on the way to the
  // samples, `samples` stays null and one message covers it.
  if (results->is_array() && !results->empty() && (*results)[0].is_object()) {
    const Json& c = kiv_zuverur::json::member_or_null(kiv_zuverur::json::member_or_null((*results)[0], "data"), "c");
    if (const Json* found = kiv_zuverur::json::member(c, "samples"); found != nullptr && found->is_array()) {
      samples = found;
    }
  }
  if (samples == nullptr) return sampler_answer_error("no results[0].data.c.samples");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> outcomes;
  outcomes.reserve(samples->size());
  for (const Json& sample : *samples) {
    if (!sample.is_string()) return sampler_answer_error("a sample is not a string");
    const auto value = sample_value(sample.get_ref<const std::string&>());
    if (!value) return sampler_answer_error("sample " + kiv_zuverur::text::quoted(sample.get<std::string>()) + " is not hex");
    // Each shot goes in with a count of 1, so "0x3", "0x1", "0x3" become (3, 1), (1, 1), (3, 1),
    // and equal values are left for sparse_counts_from_integers() to bring together.
    outcomes.emplace_back(*value, 1);
  }
  auto counts = kiv_zuverur::zuverur_toolchain::device::sparse_counts_from_integers(program.qubits, outcomes);
  if (!counts.ok()) return QpuError{QpuError::Counts{counts.error().message()}};
  StatedCounts stated;
  stated.counts = std::move(counts).value();
  stated.source = CountsSource{CountsSource::Value::Shots};
  return stated;
}

QpuResult<Details> SamplerV2::details() {
  // No device is kept between calls, so this reads the configuration from the service each time.
  KIV_TRY(const Device device, this->device());
  return Details::of("sampler-v2", device);
}

QpuResult<std::optional<Json>> SamplerV2::execution(const NativeProgram& program) {
  // Sends nothing. The paths point into the body at the switches it turns off, and the two "off"
  // words are for twirling and decoupling; the steps the body says nothing about are "default".
  return std::optional<Json>{kiv_zuverur::engine::provider::client_execution(
      body(program, 1),
      {"/params/options/dynamical_decoupling/enable", "/params/options/twirling/enable_gates",
       "/params/options/twirling/enable_measure"},
      std::nullopt, {"default", "off", "off", "default", "default"}, false,
      "dynamical decoupling and twirling of gates and measurements are sent off; the request sets nothing for "
      "mitigation, remapping or optimisation, so the service's defaults stand; the program is sent on physical "
      "qubits in the backend's own gates")};
}

}  // namespace kiv_zuverur_qpu::sampler_v2
