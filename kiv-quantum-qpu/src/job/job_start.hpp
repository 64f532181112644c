// Starting a planned provider job: the one place where money can be spent.
// A run not known to be free goes only with the person's confirmation of the
// price they were shown; the job's ledger record is written before anything
// is sent, so that a job the provider takes is never lost; then the compiled
// program is submitted once, and the record follows what became of it.
#pragma once

#include <optional>

#include "job_plan.hpp"
#include "ledger.hpp"
#include "result.hpp"

namespace kiv_zuverur_qpu::job {

// What the person confirmed: the plan's "estimate" and "billing" blocks as
// they were shown. A fresh plan whose blocks differ is a price nobody
// confirmed.
struct Confirmation {
  Json estimate;
  Json billing;
};

// The confirmation of the price `plan` states now.
Confirmation confirmation_of(const Plan& plan);

// Starts `plan` on the target: the record of the job as submitted, or a
// `JobError`: the confirmation form (carrying the plan's JSON) when the run
// is not free and `confirmed` is absent or confirms another price, nothing
// recorded or sent; otherwise the plain form, the record then saying what is
// known ("unknown" after a failure in transport or an answer without a usable
// job id, "failed" after a refusal).
// The record keeps `request` as given, naming the target's provider when it
// names none and no planner chose the provider, so that the sealed job says
// where it ran.
kiv_zuverur::Result<ledger::Ticket, JobError> start_planned(const Target& target, const Plan& plan, const Json& request,
                                                            const std::optional<Confirmation>& confirmed,
                                                            const ledger::Ledger& ledger);

}  // namespace kiv_zuverur_qpu::job
