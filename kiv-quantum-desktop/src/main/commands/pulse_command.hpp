// The pulse command: one operation of the pulse engine on a request,
// "schedule" (what a program's calibrations play) or "check" (a host's
// sealed pulse job run again), answered as a job sealed with the person's key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {

// {"request", "result"}: the request as read (its target resolved) and the
// operation's result, its numbers rounded and its receipt last; or the
// failure answer. The request is read before the operation is looked at, so
// arguments that are not JSON answer the reader's failure whatever `op` is.
// A check's run is planned within `job_bytes`.
std::string pulse(std::string_view op, std::string_view args, const kiv_zuverur::sig::SigningKey& key,
                  std::uint64_t job_bytes);

}  // namespace kiv_zuverur_desktop
