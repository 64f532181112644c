/*
 * Checks the pieces a plan is built from, with no provider opened: the price decision, the JSON of
 * the estimate, the billing and the provider, and the removal of secrets from a failure's text.
 * The tests build their values by hand, and a provider's answer is passed in where one is needed.
 * Most expectations are whole sentences or compact JSON dumps, so a changed word or a changed
 * member order fails here.
 */
#include "job.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/receipt.hpp"
#include "json.hpp"

namespace kiv_zuverur_qpu::job {
namespace {

using kiv_zuverur::zuverur_fabric::Silicon;
using kiv_zuverur::zuverur_fabric::Simulator;

// Fills the target directly instead of through Target::opened. The provider pointer stays null, so
// such a target suits only functions that never call the back-end. The secrets keep the caller's
// order, which is the order of their removal.
Target target_of(registry::Kind::Value kind, std::vector<std::string> secrets = {}) {
  Target target;
  target.name = "lab";
  target.kind = registry::Kind{kind};
  for (std::string& secret : secrets) target.secrets.push_back(Secret{std::move(secret)});
  return target;
}

// A null amount leaves both amount and currency unset, which gives a row an estimate that may name
// a unit but no price. With an amount the currency is USD.
Estimate estimate_of(const char* amount, bool free, bool at_least, std::optional<std::string> unit) {
  Estimate estimate;
  if (amount != nullptr) {
    estimate.amount = amount;
    estimate.currency = "USD";
  }
  estimate.free = free;
  estimate.at_least = at_least;
  estimate.unit = std::move(unit);
  return estimate;
}

// The tail of the confirmation sentence for a run that is not free. It is kept apart because each
// such row expects its own reason followed by this same text.
const std::string kConfirm =
    "; it runs only when you confirm it (--yes on the command line, confirm_cost: true for an agent, the dialog in the "
    "desktop app)";

// The UTF-8 bytes of the ellipsis, the mark that stands where a secret was removed.
const std::string kEllipsis = "\xE2\x80\xA6";

// The plan inside the confirmation must not show in the text; a caller that wants it reads the
// variant.
TEST(JobError, DisplaysItsMessageAlone) {
  const job::JobError confirm{job::JobError::NeedsConfirmation{"confirm the price first", Json{{"price", "1"}}}};
  const job::JobError failed{job::JobError::Failed{"HTTP 500: " + kEllipsis}};
  EXPECT_EQ(confirm.message(), "confirm the price first");
  EXPECT_EQ(failed.message(), "HTTP 500: " + kEllipsis);
}

// A row without a reason is a free run. The estimate goes first when it settles the price: "free"
// beats billing by the shot, and 1.20 USD beats free billing. Free billing decides alone only when
// there is no estimate at all; after a failed estimate, or one that is neither free nor priced,
// the cost counts as unknown and the run needs confirming.
TEST(Priced, FreeFromTheEstimateOrTheBillingElseTheReason) {
  const Billing free{Billing::Free{}};
  const Billing per_shot{Billing::PerUnit{"shot", "0.00035", "USD"}};
  const Billing no_price{Billing::NoPrice{}};
  const Billing unknown{Billing::Unknown{"prices are in your account"}};
  const Estimated none{Estimated::None{}};
  const Estimated failed{Estimated::Failed{"HTTP 500: down"}};
  const std::vector<std::tuple<Estimated, Billing, std::optional<std::string>>> cases = {
      {none, free, std::nullopt},
      {Estimated{estimate_of("3.00", true, false, "shot")}, per_shot, std::nullopt},
      {Estimated{estimate_of("1.20", false, true, "shot")}, free,
       "the provider estimates at least 1.20 USD, billed by the shot"},
      {Estimated{estimate_of("0.5", false, false, std::nullopt)}, no_price, "the provider estimates 0.5 USD"},
      {Estimated{estimate_of(nullptr, false, false, "shot")}, per_shot,
       "the provider gives no estimate; it bills 0.00035 USD a shot"},
      {Estimated{estimate_of(nullptr, false, false, std::nullopt)}, free, "its cost is unknown"},
      {failed, free, "its cost is unknown"},
      {none, per_shot, "the provider gives no estimate; it bills 0.00035 USD a shot"},
      {none, no_price, "its cost is unknown (the provider states that it sets no price)"},
      {failed, unknown, "its cost is unknown (prices are in your account)"},
  };
  for (const auto& [estimated, billing, reason] : cases) {
    const Price price = priced(estimated, billing);
    if (!reason) {
      // The estimate's JSON is streamed so that a failing row can be told from the others.
      EXPECT_EQ(price, (Price{true, "free", "free: it runs without a confirmation"})) << estimate_json(estimated);
    } else {
      EXPECT_EQ(price, (Price{false, "not free: " + *reason, "not free: " + *reason + kConfirm}))
          << estimate_json(estimated);
    }
  }
}

// Amounts stay text, so "1.20" keeps its last zero. Members without a value are left out, and
// at_least appears only when it is true, after the note.
TEST(EstimateJson, KeepsTheProvidersTextInItsOrder) {
  Estimate full = estimate_of("1.20", false, true, "shot");
  full.seconds = 2.5;
  full.note = "three-second minimum";
  Estimate endless = estimate_of("3.00", true, false, std::nullopt);
  // JSON has no number for infinity, so the member stays in the object and reads null.
  endless.seconds = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<Estimated, std::string>> cases = {
      {Estimated{Estimated::None{}}, R"({"unknown":"the provider gives no estimate"})"},
      {Estimated{Estimated::Failed{"HTTP 500: …"}}, R"({"unknown":"the provider's estimate failed: HTTP 500: …"})"},
      {Estimated{estimate_of("1.20", false, true, "shot")},
       R"({"free":false,"amount":"1.20","currency":"USD","unit":"shot","at_least":true})"},
      {Estimated{full},
       R"({"free":false,"amount":"1.20","currency":"USD","unit":"shot","seconds":2.5,"note":"three-second minimum",)"
       R"("at_least":true})"},
      {Estimated{endless}, R"({"free":true,"amount":"3.00","currency":"USD","seconds":null})"},
      {Estimated{Estimate{}}, R"({"free":false})"},
  };
  // Comparing dumped text rather than Json values makes the order of the members part of the
  // check.
  for (const auto& [estimated, expected] : cases) EXPECT_EQ(kiv_zuverur::json::dump(estimate_json(estimated)), expected);
}

// The order of the secrets matters: with the parts removed first, the whole credential would
// become two marks with a colon between them, not the single mark expected here.
TEST(EstimatedOf, AFailureLosesTheTargetsSecrets) {
  const Target target = target_of(registry::Kind::Value::CloudTasks,
                                  {"AKIDEXAMPLE:wJalrXUtnFEMIsecret", "AKIDEXAMPLE", "wJalrXUtnFEMIsecret"});
  // The message holds the whole credential once and its first part once alone, so both entries are
  // needed to clear it.
  const QpuResult<std::optional<Estimate>> failure =
      QpuError{QpuError::HttpStatus{403, "key AKIDEXAMPLE:wJalrXUtnFEMIsecret refused; id AKIDEXAMPLE"}};
  const Estimated estimated = Estimated::of(target, failure);
  EXPECT_EQ(estimated, Estimated{Estimated::Failed{"HTTP 403: key … refused; id …"}});
  EXPECT_EQ(kiv_zuverur::json::dump(estimate_json(estimated)),
            R"({"unknown":"the provider's estimate failed: HTTP 403: key … refused; id …"})");
  // An answer with no estimate is not a failure and becomes None, while an estimate with nothing
  // filled in is still an estimate.
  EXPECT_EQ(Estimated::of(target, std::optional<Estimate>{}), Estimated{Estimated::None{}});
  EXPECT_EQ(Estimated::of(target, std::optional<Estimate>{Estimate{}}), Estimated{Estimate{}});
}

// One Details serves all rows. Its free tier stays unset until the loop is over, so the rows
// expect no free_tier member.
TEST(BillingJson, ByVariantWithTheFreeTierLast) {
  Details details;
  const std::vector<std::pair<Billing, std::string>> cases = {
      {Billing{Billing::Free{}}, R"({"free":true})"},
      {Billing{Billing::PerUnit{"shot", "0.00035", "USD"}},
       R"({"free":false,"unit":"shot","price":"0.00035","currency":"USD"})"},
      {Billing{Billing::NoPrice{}},
       R"({"free":false,"priced":false,"unknown":"the provider states that it sets no price"})"},
      {Billing{Billing::Unknown{"in your account"}}, R"({"free":false,"unknown":"in your account"})"},
  };
  for (const auto& [billing, expected] : cases) {
    details.billing = billing;
    EXPECT_EQ(kiv_zuverur::json::dump(billing_json(details)), expected);
  }
  details.billing = Billing{Billing::PerUnit{"shot", "0.00035", "USD"}};
  details.free_tier = Json{{"shots", 1000}};
  EXPECT_EQ(kiv_zuverur::json::dump(billing_json(details)),
            R"({"free":false,"unit":"shot","price":"0.00035","currency":"USD","free_tier":{"shots":1000}})");
}

TEST(ProviderJson, NamesTheDeviceAndBindsItsDescription) {
  Device device{Simulator{"sv1"}, "SV1", Coupling::create(3, {{0, 1}, {1, 2}}).value(), 2};
  Details details;
  details.protocol = "";
  details.device = Json::parse(R"({"device": "SV1", "qubits": 3, "x": 1.0})");
  // The expected digest is computed, not written down: the receipt writer's text of the
  // description is hashed with BLAKE3, and the 32 bytes give 64 digits. provider_json has to hash
  // the same text to match.
  std::string canonical;
  kiv_zuverur::engine::receipt::write(details.device, canonical);
  const std::string digest = hex(kiv_zuverur::hash::blake3(canonical));
  ASSERT_EQ(digest.size(), 64u);

  const Json http = provider_json(target_of(registry::Kind::Value::Http), device, details);
  EXPECT_EQ(kiv_zuverur::json::dump(http),
            R"({"name":"lab","kind":"http","protocol":"kiv.zuverur.provider/1","device":"SV1",)"
            R"("provenance":"simulator:sv1","qubits":3,"basis":"gpizz","describe":")" +
                digest + "\"}");

  // With this protocol the registry kind decides the name: cloud tasks have their own, and a
  // process gets the provider protocol's. A name such as "vendor/2" is kept as it is.
  details.protocol = "unnamed";
  EXPECT_EQ(provider_json(target_of(registry::Kind::Value::CloudTasks), device, details)["protocol"], "cloud-tasks");
  EXPECT_EQ(provider_json(target_of(registry::Kind::Value::Process), device, details)["protocol"],
            "kiv.zuverur.provider/1");
  details.protocol = "vendor/2";
  // A simulator's provenance carries its name after a colon; silicon stands alone.
  device.provenance = Silicon{};
  const Json named = provider_json(target_of(registry::Kind::Value::Http), device, details);
  EXPECT_EQ(named["protocol"], "vendor/2");
  EXPECT_EQ(named["provenance"], "silicon");
}

}  // namespace
}  // namespace kiv_zuverur_qpu::job
