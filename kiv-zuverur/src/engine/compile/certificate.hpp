// What the compile certificate ("kiv.zuverur.compile/1") says beyond the
// passes' own records: the check of the whole output against the whole
// program, the verdict the passes' checks compose to, and the sentence that
// reads the guarantee out.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::compile {

// Whether the dense whole check is affordable: fewer than 9 qubits and 4^n
// times the source and output op counts at most 2e8.
bool dense_whole_affordable(std::uint32_t qubits, std::size_t source_ops, std::size_t output_ops);

// The "whole" member: the composition of the passes' checks when the dense
// check is not affordable, else {"how", "distance", "verdict"} from the dense
// unitaries of both op lists. Refused when the output is farther from the
// source than `spent` + 1e-9, or when the distance cannot be taken (NaN).
Result<nlohmann::ordered_json> whole_member(std::uint32_t qubits, std::span<const qasm::Op> source,
                                            std::span<const qasm::Op> output, double spent);

// "approximate" when a pass record's check says so, else "exact" when one
// does, else "proof"; records whose check has no text verdict are left out.
std::string_view composed_verdict(const nlohmann::ordered_json& pass_records);

// The certificate's "reading": the guarantee for a compile whose accepted
// passes spent `spent` of the budget `epsilon`.
std::string reading(double spent, double epsilon);

}  // namespace kiv_zuverur::engine::compile
