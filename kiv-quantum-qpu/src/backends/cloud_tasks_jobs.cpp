// The Braket back-end's task side: the creation request, creating, polling
// and cancelling a task, the price before a run, the device's details and
// the execution record of what the client sends.
#include <charconv>
#include <chrono>
#include <cmath>

#include "cloud_task_program.hpp"
#include "cloud_tasks.hpp"
#include "engine/provider/execution.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

namespace {

// Builds one JSON creation request per program, sends it and then follows the task by its ARN.
// submit and execution share body, which reads the device's capabilities, turns the program into
// text and notes whether that text holds a verbatim box. Requests about a task pass through call,
// which signs them for one region: a new task goes to the configured region, while status and
// cancel use the one named in the task's id. Estimates and details rest on the same capabilities
// and create no task.
constexpr std::string_view kProgramSchema = "braket.ir.openqasm.program";
// The service's fee per task, from its price list of 2026-11-05: its API
// does not state it.
constexpr double kTaskFee = 0.30;
// A device billed by the minute bills three seconds at least.
constexpr double kMinimumMinuteShare = 20;

// Only the letters A to Z change, whatever the locale; other bytes, such as those of UTF-8 text,
// stay as they are.
std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// A price text as a decimal number: an optional sign, digits with an
// optional point and exponent, or inf and NaN spelt out.
std::optional<double> price_number(std::string_view text) {
  std::string_view digits = text;
  // std::from_chars takes a minus but no plus, so one plus is dropped first. It is kept in front
  // of a minus, so that "+-1" fails instead of reading as -1.
  if (digits.starts_with('+') && !(digits.size() > 1 && digits[1] == '-')) digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be the number: "0.075 USD" stops early and gives nothing, as do an empty
  // text and one beyond the range of a double, such as "1e999".
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

transport::Request json_request(transport::Method method, std::string url, const Json& body) {
  transport::Request request;
  request.method = method;
  request.url = std::move(url);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = kiv_zuverur::json::dump(body);
  return request;
}

transport::Request query(std::string url) {
  transport::Request request;
  request.method = transport::Method::Get;
  request.url = std::move(url);
  request.headers.emplace_back("Accept", "application/json");
  return request;
}

}  // namespace

// An id that names no region, such as "plain", falls back to the configured one.
std::string CloudTasks::region_for(std::string_view id) const {
  if (const auto named = region_of(id)) return std::string(*named);
  return region_;
}

QpuResult<Json> CloudTasks::call(transport::Request request, std::string_view region) const {
  // Signing comes last, once the method, URL and body are set: a later change to them would no
  // longer match the signature.
  request = sign_with(std::move(request), "braket", region, keys_, now_stamp(std::chrono::system_clock::now()), false);
  KIV_TRY(const transport::Response response, transport_->send(request));
  return json_ok(response);
}

QpuResult<TaskBody> CloudTasks::body(const NativeProgram& program, std::uint64_t shots) {
  KIV_TRY(const Caps caps, capabilities());
  KIV_TRY(std::string text, task_text(program, caps));
  TaskBody body;
  body.verbatim = holds_verbatim_box(text);
  const Json action = {{"braketSchemaHeader", {{"name", kProgramSchema}, {"version", "1"}}}, {"source", text}};
  body.request = Json::object();
  // The action travels as a string that holds JSON, not as a nested object, so its quotes are
  // escaped once more when the request is dumped.
  body.request["action"] = kiv_zuverur::json::dump(action);
  body.request["clientToken"] = client_token(text);
  body.request["deviceArn"] = device_arn_;
  body.request["outputS3Bucket"] = bucket_;
  body.request["outputS3KeyPrefix"] = prefix;
  body.request["shots"] = shots;
  return body;
}

QpuResult<std::string> CloudTasks::submit(const NativeProgram& program, std::uint64_t shots) {
  KIV_TRY(const TaskBody body, this->body(program, shots));
  // No id exists yet that could name a region, so the task is created in the configured one.
  KIV_TRY(const Json answer,
          call(json_request(transport::Method::Post, api_base(region_) + "/" + std::string(kTaskSegment), body.request),
               region_));
  KIV_TRY(const std::string_view arn, field_str(answer, kTaskArnMember));
  // Recorded only once the service has answered with an ARN, so a failed submit leaves no entry.
  submitted_.insert(std::string(arn));
  return std::string(arn);
}

QpuResult<std::string> CloudTasks::submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                                 std::optional<std::uint64_t>) {
  // The creation request has no member for a seed, so a given seed is dropped without an error.
  return submit(program, shots);
}

QpuResult<JobStatus> CloudTasks::status(std::string_view id) {
  const std::string region = region_for(id);
  KIV_TRY(const Json answer,
          call(query(api_base(region) + "/" + std::string(kTaskSegment) + "/" + encode(id)), region));
  KIV_TRY(const std::string_view word, field_str(answer, "status"));
  // The words are matched in capitals. CANCELLING still counts as pending, because the task has
  // not ended yet.
  if (word == "QUEUED" || word == "CREATED" || word == "RUNNING" || word == "CANCELLING") {
    return JobStatus{JobStatus::Pending{}};
  }
  if (word == "COMPLETED") return JobStatus{JobStatus::Done{}};
  // Every other word ends the task, an unknown one included: "FAILED" becomes "failed", and
  // "completed" in small letters is Ended, not Done. A reason that is missing or not a string
  // becomes empty text.
  const auto reason = kiv_zuverur::json::string_member(answer, "failureReason");
  return JobStatus{JobStatus::Ended{ascii_lower(word), std::string(reason.value_or(""))}};
}

QpuResult<Unit> CloudTasks::cancel(std::string_view id) {
  const std::string region = region_for(id);
  const std::string url = api_base(region) + "/" + std::string(kTaskSegment) + "/" + encode(id) + "/cancel";
  KIV_TRY(const Json answer, call(json_request(transport::Method::Put, url, Json{{"clientToken", client_token(id)}}), region));
  static_cast<void>(answer);  // the service took the request; a later status says where the task stands
  return Unit{};
}

QpuResult<std::optional<Estimate>> CloudTasks::estimate(const NativeProgram&, std::uint64_t shots) {
  KIV_TRY(const Caps caps, capabilities());
  if (!caps.cost) return std::optional<Estimate>{};
  const auto price = price_number(caps.cost->price);
  // The price is read before the unit is looked at, so an unreadable price is an error even with a
  // unit that gives no estimate.
  if (!price) return QpuError{QpuError::Unexpected{"a price of " + kiv_zuverur::text::quoted(caps.cost->price)}};
  const std::string unit = ascii_lower(caps.cost->unit);
  Estimate estimate;
  if (unit == "minute") {
    // Sixty seconds over three makes 20 shares, so 0.075 a minute gives 0.003750.
    estimate.amount = kiv_zuverur::text::fixed(*price / kMinimumMinuteShare, 6);
    estimate.at_least = true;
    estimate.note =
        "the device's price for its three-second minimum, at least; the time a task takes is not known before it runs";
  } else if (unit == "shot") {
    // For 1000 shots at 0.00035 each, 0.35 plus the fee of 0.30 gives 0.650000.
    estimate.amount = kiv_zuverur::text::fixed(*price * static_cast<double>(shots) + kTaskFee, 6);
    estimate.note =
        "the device's price per shot, which its API states, and the service's fee per task of 0.30 USD, from its "
        "price list of 2026-11-05, which its API does not state";
  } else {
    // A unit without a rule here, such as "task", gives no estimate instead of an error.
    return std::optional<Estimate>{};
  }
  estimate.currency = "USD";
  estimate.unit = unit;
  return std::optional<Estimate>{std::move(estimate)};
}

QpuResult<Details> CloudTasks::details() {
  KIV_TRY(const Device device, this->device());
  KIV_TRY(const Caps caps, capabilities());
  Details details = Details::of("cloud-tasks", device);
  details.calibration = caps.updated_at;
  if (caps.cost) {
    // The price goes out as the text held in the capabilities; only estimate turns it into a
    // number.
    details.billing = Billing{Billing::PerUnit{ascii_lower(caps.cost->unit), caps.cost->price, "USD"}};
  } else {
    details.billing = Billing{Billing::Unknown{"the service states no price for this device"}};
  }
  details.extra["provider"] = caps.provider;
  details.extra["status"] = caps.status;
  details.extra["labels"] = caps.labels;
  if (caps.max_shots) details.extra["max_shots"] = *caps.max_shots;
  return details;
}

QpuResult<std::optional<Json>> CloudTasks::execution(const NativeProgram& program) {
  // This call gets no shot count, so the recorded request says one shot. body only builds the
  // request and creates no task.
  auto built = body(program, 1);
  // Any failure to build gives no record instead of an error; submit reports the reason for the
  // same program.
  if (!built.ok()) return std::optional<Json>{};
  namespace provider = kiv_zuverur::engine::provider;
  if (built->verbatim) {
    // The two "off" entries are remapping and optimisation, which the verbatim box rules out; the
    // other three steps stay at the service's default.
    return std::optional<Json>{provider::client_execution(
        built->request, {}, std::pair<std::string, Json>{"verbatim_box", true},
        {"default", "default", "default", "off", "off"}, true,
        "the processor's gates go in the service's verbatim box on its physical qubits, so the service neither "
        "remaps nor optimises them; the task sets no device parameters, so mitigation, twirling and decoupling are "
        "the service's defaults")};
  }
  return std::optional<Json>{provider::client_execution(
      built->request, {}, std::nullopt, {"default", "default", "default", "default", "default"}, false,
      "a simulator's task: no verbatim box and no device parameters, so every step is the service's default")};
}

}  // namespace kiv_zuverur_qpu::cloud_tasks
