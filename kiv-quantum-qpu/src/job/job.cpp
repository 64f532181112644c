/*
 * Opens targets so that their provider is wrapped for redaction, and turns a provider's estimate
 * and billing into the price decision and the JSON blocks that describe a run. An estimate answer
 * is first sorted into failed, none or given; priced then weighs it against the billing to decide
 * whether a confirmation is needed. The JSON functions report the same values separately and take
 * no part in that decision.
 */
#include "job.hpp"

#include <cmath>

#include "backends/open_provider.hpp"
#include "base/overloaded.hpp"
#include "engine/receipt.hpp"
#include "redacted_provider.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur_qpu::job {

const std::string& JobError::message() const {
  // Both alternatives have a message field, so one generic lambda serves them. The reference
  // points into this error and is valid only as long as the error lives.
  return std::visit([](const auto& e) -> const std::string& { return e.message; }, value);
}

Target Target::opened(std::string name, registry::Kind kind, std::unique_ptr<Provider> backend,
                      std::vector<Secret> secrets, std::string description) {
  Target target;
  target.name = std::move(name);
  target.kind = kind;
  // The wrapper is given the secrets before they are moved into the target on the next line;
  // swapping the two would hand it an emptied list.
  target.provider = std::make_unique<RedactedProvider>(std::move(backend), secrets);
  target.secrets = std::move(secrets);
  target.description = std::move(description);
  return target;
}

std::string Target::redact(std::string_view message) const { return redact_all(message, secrets); }

JobError Target::fail(const QpuError& error) const { return fail(error.message()); }

// Both fail overloads end here, so a Failed error made through them has had the target's secrets
// removed from its text.
JobError Target::fail(std::string_view message) const { return JobError{JobError::Failed{redact(message)}}; }

Estimated Estimated::of(const Target& target, const QpuResult<std::optional<Estimate>>& answer) {
  // A failed estimate is kept as a value instead of ending the operation, and its text is redacted
  // here because it later goes into JSON.
  if (!answer.ok()) return Estimated{Failed{target.redact(answer.error().message())}};
  if (!answer.value()) return Estimated{None{}};
  return Estimated{*answer.value()};
}

namespace {

constexpr std::string_view kSetsNoPrice = "the provider states that it sets no price";

// Why a run is not free, from how the provider bills.
std::string billing_reason(const Billing& billing) {
  return std::visit(Overloaded{
                        [](const Billing::Free&) { return std::string("its cost is unknown"); },
                        [](const Billing::PerUnit& b) {
                          return "the provider gives no estimate; it bills " + b.price + " " + b.currency + " a " +
                                 b.unit;
                        },
                        [](const Billing::NoPrice&) { return "its cost is unknown (" + std::string(kSetsNoPrice) + ")"; },
                        [](const Billing::Unknown& b) { return "its cost is unknown (" + b.note + ")"; },
                    },
                    billing.value);
}

// "the provider estimates at least 1.20 USD, billed by the shot"
std::string estimate_reason(const Estimate& estimate) {
  // The amount is dereferenced unchecked, so the caller must make sure that it is present.
  std::string reason = "the provider estimates ";
  if (estimate.at_least) reason += "at least ";
  reason += *estimate.amount + " " + estimate.currency.value_or("");
  if (estimate.unit) reason += ", billed by the " + *estimate.unit;
  return reason;
}

}  // namespace

Price priced(const Estimated& estimated, const Billing& billing) {
  const auto* estimate = std::get_if<Estimate>(&estimated.value);
  // An estimate that was given outranks the billing: one that is not free needs confirmation even
  // under free billing. Billing decides only when the provider gave no estimate. A failed estimate
  // satisfies neither branch, so it is never treated as free.
  const bool free = (estimate != nullptr && estimate->free) ||
                    (std::holds_alternative<Estimated::None>(estimated.value) &&
                     std::holds_alternative<Billing::Free>(billing.value));
  if (free) return Price{true, "free", "free: it runs without a confirmation"};
  // An estimate with amount 1.20 and currency USD gives "the provider estimates 1.20 USD"; without
  // an amount, the reason comes from the billing instead.
  const std::string reason =
      estimate != nullptr && estimate->amount ? estimate_reason(*estimate) : billing_reason(billing);
  std::string cost = "not free: " + reason;
  std::string confirmation =
      cost +
      "; it runs only when you confirm it (--yes on the command line, confirm_cost: true for an agent, the dialog in "
      "the desktop app)";
  return Price{false, std::move(cost), std::move(confirmation)};
}

Json provider_json(const Target& target, const Device& device, const Details& details) {
  const bool open_kind = target.kind.value == registry::Kind::Value::Http ||
                         target.kind.value == registry::Kind::Value::Process;
  std::string protocol = details.protocol;
  // A provider that names no protocol is recorded under the open provider protocol for the Http
  // and Process kinds, and under its kind's own word otherwise.
  if (protocol.empty() || protocol == "unnamed") {
    protocol = open_kind ? std::string(open_provider::kProtocol) : std::string(target.kind.word());
  }
  std::string described;
  kiv_zuverur::engine::receipt::write(details.device, described);
  Json block = Json::object();
  block["name"] = target.name;
  block["kind"] = std::string(target.kind.word());
  block["protocol"] = std::move(protocol);
  block["device"] = device.name;
  block["provenance"] = provenance_text(device.provenance);
  block["qubits"] = device.coupling.places();
  block["basis"] = std::string(kiv_zuverur::zuverur_toolchain::native::family_name(device.basis).value_or(""));
  // The block carries the hex BLAKE3 hash of the written device details, not the details
  // themselves, so any change in what is written changes this value.
  block["describe"] = hex(kiv_zuverur::hash::blake3(described));
  return block;
}

Json billing_json(const Details& details) {
  Json block = std::visit(
      Overloaded{
          [](const Billing::Free&) { return Json{{"free", true}}; },
          [](const Billing::PerUnit& b) {
            return Json{{"free", false}, {"unit", b.unit}, {"price", b.price}, {"currency", b.currency}};
          },
          [](const Billing::NoPrice&) {
            // "priced": false sets a provider that states it has no price apart from one whose
            // billing is merely unknown, since both carry an "unknown" text.
            return Json{{"free", false}, {"priced", false}, {"unknown", std::string(kSetsNoPrice)}};
          },
          [](const Billing::Unknown& b) { return Json{{"free", false}, {"unknown", b.note}}; },
      },
      details.billing.value);
  if (details.free_tier) block["free_tier"] = *details.free_tier;
  return block;
}

Json estimate_json(const Estimated& estimated) {
  return std::visit(Overloaded{
                        [](const Estimated::Failed& f) {
                          return Json{{"unknown", "the provider's estimate failed: " + f.text}};
                        },
                        [](const Estimated::None&) { return Json{{"unknown", "the provider gives no estimate"}}; },
                        [](const Estimate& e) {
                          Json block = Json::object();
                          block["free"] = e.free;
                          if (e.amount) {
                            block["amount"] = *e.amount;
                            block["currency"] = e.currency.value_or("");
                          }
                          if (e.unit) block["unit"] = *e.unit;
                          // JSON has no form for infinity or NaN, so such a duration is written as
                          // null, while an absent one leaves the key out.
                          if (e.seconds) block["seconds"] = std::isfinite(*e.seconds) ? Json(*e.seconds) : Json(nullptr);
                          if (e.note) block["note"] = *e.note;
                          // The key appears only when the amount is a lower bound; its absence
                          // means false.
                          if (e.at_least) block["at_least"] = true;
                          return block;
                        },
                    },
                    estimated.value);
}

}  // namespace kiv_zuverur_qpu::job
