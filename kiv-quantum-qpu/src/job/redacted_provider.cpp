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

// The texts of one answer, read together: a credential the provider cut
// over two of them (a device's name and its calibration) is found as one,
// and each text loses its own part of it where it stands.
class Together {
 public:
  void add(std::string& text) { texts_.push_back(&text); }
  void add(std::optional<std::string>& text) {
    if (text) add(*text);
  }
  void add(Json& value) { values_.push_back(&value); }
  void add(std::optional<Json>& value) {
    if (value) add(*value);
  }

  void scrub(const Secrets& secrets) {
    Json all = Json::array();
    for (const std::string* text : texts_) all.push_back(*text);
    for (const Json* value : values_) all.push_back(*value);
    const Json clean = redact_json(all, secrets);
    if (clean == all) return;
    const auto element = [&](std::size_t i) -> const Json* {
      return clean.is_array() && i < clean.size() ? &clean[i] : nullptr;
    };
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      const Json* read = element(i);
      *texts_[i] = read != nullptr && read->is_string() ? read->get<std::string>() : std::string(kRedacted);
    }
    for (std::size_t i = 0; i < values_.size(); ++i) {
      const Json* read = element(texts_.size() + i);
      *values_[i] = read != nullptr ? *read : Json(std::string(kRedacted));
    }
  }

 private:
  std::vector<std::string*> texts_;
  std::vector<Json*> values_;
};

void scrub(Json& value, const Secrets& secrets) { value = redact_json(value, secrets); }

void scrub(std::optional<Json>& value, const Secrets& secrets) {
  if (value) scrub(*value, secrets);
}

void scrub(Device& device, const Secrets& secrets) {
  std::string* named = std::visit(Overloaded{
                                      [](kiv_zuverur::zuverur_fabric::Silicon&) -> std::string* { return nullptr; },
                                      [](kiv_zuverur::zuverur_fabric::Emulator& e) { return &e.name; },
                                      [](kiv_zuverur::zuverur_fabric::Simulator& s) { return &s.name; },
                                  },
                                  device.provenance);
  Together together;
  together.add(device.name);
  if (named != nullptr) together.add(*named);
  together.scrub(secrets);
  if (named == nullptr) return;
  // The provenance is shown joined to its word ("simulator:" and the name).
  // A credential that only the joined text spells takes the whole name with
  // it; the word stays, for it says whether the counts were measured.
  if (holds_secret(provenance_text(device.provenance), secrets)) *named = std::string(kRedacted);
}

void scrub(Details& details, const Secrets& secrets) {
  Together together;
  together.add(details.protocol);
  together.add(details.calibration);
  std::visit(Overloaded{
                 [](Billing::Free&) {},
                 [&](Billing::PerUnit& b) {
                   together.add(b.unit);
                   together.add(b.price);
                   together.add(b.currency);
                 },
                 [](Billing::NoPrice&) {},
                 [&](Billing::Unknown& b) { together.add(b.note); },
             },
             details.billing.value);
  together.add(details.device);
  together.add(details.free_tier);
  together.add(details.extra);
  together.scrub(secrets);
}

void scrub(std::optional<Estimate>& estimate, const Secrets& secrets) {
  if (!estimate) return;
  Together together;
  together.add(estimate->amount);
  together.add(estimate->currency);
  together.add(estimate->unit);
  together.add(estimate->note);
  together.scrub(secrets);
  // Cut only now: cut first, a credential's spelling could be left too
  // short to be known and still show part of it.
  if (estimate->note) estimate->note = first_characters(*estimate->note);
}

void scrub(JobStatus& status, const Secrets& secrets) {
  if (auto* ended = std::get_if<JobStatus::Ended>(&status.value)) {
    Together together;
    together.add(ended->state);
    together.add(ended->reason);
    together.scrub(secrets);
    ended->reason = first_characters(ended->reason);
  }
}

void scrub(std::optional<QubitNames>& names, const Secrets& secrets) {
  if (!names) return;
  Together together;
  for (auto& [qubit, name] : *names) together.add(name);
  together.scrub(secrets);
}

void scrub(StatedCounts& stated, const Secrets& secrets) {
  Together together;
  together.add(stated.info.calibration);
  if (stated.info.charge) {
    together.add(stated.info.charge->amount);
    together.add(stated.info.charge->currency);
  }
  together.add(stated.execution);
  together.scrub(secrets);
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
  if (holds_secret(answer.value(), secrets)) {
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
