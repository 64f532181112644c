#include "redacted_provider.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/overloaded.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu {

// Named rather than unnamed: the folder's files are compiled together in
// batches, and these short names would meet their namesakes there.
namespace scrubbing {

using Secrets = std::vector<Secret>;

void scrub(std::string& text, const Secrets& secrets) { text = redact_all(text, secrets); }

void scrub(std::optional<std::string>& text, const Secrets& secrets) {
  if (text) scrub(*text, secrets);
}

void scrub(Json& value, const Secrets& secrets) { value = redact_json(value, secrets); }

void scrub(std::optional<Json>& value, const Secrets& secrets) {
  if (value) scrub(*value, secrets);
}

void scrub(Device& device, const Secrets& secrets) {
  scrub(device.name, secrets);
  std::string* named = std::visit(Overloaded{
                                      [](kiv_zuverur::zuverur_fabric::Silicon&) -> std::string* { return nullptr; },
                                      [](kiv_zuverur::zuverur_fabric::Emulator& e) { return &e.name; },
                                      [](kiv_zuverur::zuverur_fabric::Simulator& s) { return &s.name; },
                                  },
                                  device.provenance);
  if (named == nullptr) return;
  scrub(*named, secrets);
  // The provenance is shown joined to its word ("simulator:" and the name).
  // A credential that only the joined text spells takes the whole name with
  // it; the word stays, for it says whether the counts were measured.
  const std::string joined = provenance_text(device.provenance);
  if (redact_all(joined, secrets) != joined) *named = std::string(kRedacted);
}

void scrub(Details& details, const Secrets& secrets) {
  scrub(details.protocol, secrets);
  scrub(details.calibration, secrets);
  std::visit(Overloaded{
                 [](Billing::Free&) {},
                 [&](Billing::PerUnit& b) {
                   scrub(b.unit, secrets);
                   scrub(b.price, secrets);
                   scrub(b.currency, secrets);
                 },
                 [](Billing::NoPrice&) {},
                 [&](Billing::Unknown& b) { scrub(b.note, secrets); },
             },
             details.billing.value);
  scrub(details.device, secrets);
  scrub(details.free_tier, secrets);
  scrub(details.extra, secrets);
}

void scrub(std::optional<Estimate>& estimate, const Secrets& secrets) {
  if (!estimate) return;
  scrub(estimate->amount, secrets);
  scrub(estimate->currency, secrets);
  scrub(estimate->unit, secrets);
  scrub(estimate->note, secrets);
}

void scrub(JobStatus& status, const Secrets& secrets) {
  if (auto* ended = std::get_if<JobStatus::Ended>(&status.value)) {
    scrub(ended->state, secrets);
    scrub(ended->reason, secrets);
  }
}

void scrub(std::optional<QubitNames>& names, const Secrets& secrets) {
  if (!names) return;
  for (auto& [qubit, name] : *names) scrub(name, secrets);
}

void scrub(StatedCounts& stated, const Secrets& secrets) {
  scrub(stated.info.calibration, secrets);
  if (stated.info.charge) {
    scrub(stated.info.charge->amount, secrets);
    scrub(stated.info.charge->currency, secrets);
  }
  scrub(stated.execution, secrets);
}

// Counts and the empty answer hold no text.
void scrub(Counts&, const Secrets&) {}
void scrub(Unit&, const Secrets&) {}

template <class T>
QpuResult<T> scrubbed(QpuResult<T> answer, const Secrets& secrets) {
  if (!answer.ok()) return redact_error(std::move(answer).error(), secrets);
  T value = std::move(answer).value();
  scrub(value, secrets);
  return value;
}

// Whether an id can name the job in later asks: not blank, and no control
// character in it.
bool names_a_job(std::string_view id) {
  const bool blank = std::all_of(id.begin(), id.end(), [](char c) { return c == ' ' || c == '\t'; });
  const bool control = std::any_of(id.begin(), id.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  return !blank && !control;
}

// A job's id is what later asks name the job by, so it cannot be cut: one
// that holds a credential, or that names no job, is refused as an answer
// that does not read (the job may have reached the provider all the same).
QpuResult<std::string> kept_id(QpuResult<std::string> answer, const Secrets& secrets) {
  if (!answer.ok()) return redact_error(std::move(answer).error(), secrets);
  if (redact_all(answer.value(), secrets) != answer.value()) {
    return QpuError{QpuError::Unexpected{"submit: the provider's id of the job holds a credential, so it is not kept"}};
  }
  if (!names_a_job(answer.value())) {
    return QpuError{QpuError::Unexpected{"submit: the provider's id of the job, " +
                                         kiv_zuverur::text::quoted(kiv_zuverur::text::excerpt(answer.value())) +
                                         ", is blank or holds a control character, so it names no job"}};
  }
  return answer;
}

}  // namespace scrubbing

QpuResult<Device> RedactedProvider::device() { return scrubbing::scrubbed(backend_->device(), secrets_); }

QpuResult<std::string> RedactedProvider::submit(const NativeProgram& program, std::uint64_t shots) {
  return scrubbing::kept_id(backend_->submit(program, shots), secrets_);
}

QpuResult<JobStatus> RedactedProvider::status(std::string_view id) {
  return scrubbing::scrubbed(backend_->status(id), secrets_);
}

QpuResult<Counts> RedactedProvider::counts(std::string_view id, const NativeProgram& program) {
  return scrubbing::scrubbed(backend_->counts(id, program), secrets_);
}

QpuResult<Details> RedactedProvider::details() { return scrubbing::scrubbed(backend_->details(), secrets_); }

QpuResult<std::optional<Estimate>> RedactedProvider::estimate(const NativeProgram& program, std::uint64_t shots) {
  return scrubbing::scrubbed(backend_->estimate(program, shots), secrets_);
}

QpuResult<std::string> RedactedProvider::submit_seeded(const NativeProgram& program, std::uint64_t shots,
                                                       std::optional<std::uint64_t> seed) {
  return scrubbing::kept_id(backend_->submit_seeded(program, shots, seed), secrets_);
}

QpuResult<Unit> RedactedProvider::cancel(std::string_view id) {
  return scrubbing::scrubbed(backend_->cancel(id), secrets_);
}

bool RedactedProvider::can_cancel() { return backend_->can_cancel(); }

QpuResult<std::optional<Json>> RedactedProvider::execution(const NativeProgram& program) {
  return scrubbing::scrubbed(backend_->execution(program), secrets_);
}

QpuResult<std::optional<QubitNames>> RedactedProvider::qubit_names(const NativeProgram& program) {
  return scrubbing::scrubbed(backend_->qubit_names(program), secrets_);
}

QpuResult<StatedCounts> RedactedProvider::counts_stated(std::string_view id, const NativeProgram& program,
                                                        std::uint64_t shots, const std::optional<QubitNames>& names) {
  return scrubbing::scrubbed(backend_->counts_stated(id, program, shots, names), secrets_);
}

std::optional<QpuResult<Json>> RedactedProvider::open_describe() {
  auto described = backend_->open_describe();
  if (!described) return std::nullopt;
  return scrubbing::scrubbed(std::move(*described), secrets_);
}

QpuResult<Json> RedactedProvider::open_call(std::string_view message, Json body) {
  return scrubbing::scrubbed(backend_->open_call(message, std::move(body)), secrets_);
}

}  // namespace kiv_zuverur_qpu
