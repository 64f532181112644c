// The five provider commands: the configured providers and the recorded
// jobs as they are on disk, a run planned and priced without sending
// anything, a run started and followed for a short while, and one ask after
// (or cancel of) a recorded job. The provider library does the work; these
// fix the order of its calls and what is answered in each case.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "main/frame/at_once.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_desktop {

// {"registry", "providers"}: each entry of the provider list with where its
// credential is kept, never the credential itself; an entry that cannot be
// used as {"name", "problem"} in its place.
std::string providers_list();

// {"ledger", "jobs", "unread"}: every recorded job as its record stands.
std::string provider_jobs();

// The largest ledger listed at once: the entries of its folder and the bytes
// of the records read (each record is read and parsed whole, up to the
// ledger's 64 MiB a record). A larger ledger is listed as a blocking task.
struct LedgerBound {
  std::size_t entries;
  std::uintmax_t bytes;
};
inline constexpr LedgerBound kProviderJobsAtOnce{1'000, 4'194'304};
Routing provider_jobs_route();

// The plan document of `request` on the provider `name`; nothing is sent
// but what planning asks of the provider, and nothing is recorded.
std::string provider_estimate(std::string_view name, std::string_view request);

// How long `run_on_provider` waits between two asks.
using Pause = std::function<void(std::chrono::milliseconds)>;
void sleep_for(std::chrono::milliseconds length);

// Plans `request` on `name`, starts it (a run not known to be free only when
// `confirm_cost` holds and, when `shown_plan` is given, only at the price
// that plan showed), then asks after it at most six times with `pause`
// between asks. Answers the job view, the sealed result, or {"error"} (with
// "needs_confirmation" and "plan" when the price needs the person's word).
std::string run_on_provider(std::string_view name, std::string_view request, bool confirm_cost,
                            const std::string* shown_plan, const kiv_zuverur::sig::SigningKey& key,
                            const Pause& pause = sleep_for);

// The recorded job `id`: an ended one from its record alone; a running one
// asked after once, or cancelled.
std::string provider_job(std::string_view id, bool cancel, const kiv_zuverur::sig::SigningKey& key);

}  // namespace kiv_zuverur_desktop
