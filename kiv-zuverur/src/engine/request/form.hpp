// The request form: a job request read against the registry into what the
// methods run (the program, read, bound, repaired and compiled as the request
// asks; its observables, amplitudes, shots, seed, noise, mitigation and
// intents), with the refusal that applies when it does not read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::catalog {

// Reads a request's "noise" against the registry's channels, checking each
// channel switched on with `registry::validate`. Refusals carry J003 (the
// member does not read) or J062 (a channel's operators are off).
Result<Noise> noise_in(const std::vector<registry::Entry>& channels, const Json& request);

// Reads a job request into its form and its channel uses, or refuses it with
// a J code. `whole`: the method read for holds a controlled gate whole.
Result<std::pair<Request, std::vector<Use>>> read_form(const registry::Registry& registry, const Json& request,
                                                        bool whole);

// Whether the method a request names reads its program with controlled
// gates kept whole: "auto" and statevector do, exact when its options ask.
bool reads_whole(const Json& request);

// Whether the request lets its program be read with whole gates: no compile,
// noise, mitigation, device target or provider, the fabric's placement auto,
// and "options.controls" not "standard".
bool may_run_whole(const Json& request);

// The program text with its parameters bound from "params" (null when the
// request has none), or a refusal (J050).
Result<std::string> bind_params(std::string_view text, const Json* params);

// One observable of a program of `qubits` qubits, or a message without a code.
Result<Observable> observable(const Json& value, std::uint32_t qubits);

}  // namespace kiv_zuverur::engine::catalog
