// The document "kiv.native/1" of a program compiled to a device's native
// gates: what an open provider is sent, and what a provider job's record
// keeps so that the job can be checked later from the record alone.
//
// A compiled program's classical bits are its logical qubits, each measured
// where it ends: the document's "bits" is the program's qubit count and its
// measurements are the final layout, bit by bit.
#pragma once

#include "base/qpu.hpp"
#include "result.hpp"

namespace kiv_zuverur_qpu::open_provider {

inline constexpr std::string_view kNativeFormat = "kiv.native/1";

// The protocol form: "format", "basis", "bits", "gates", "measure", "qasm3".
Json program_json(const NativeProgram& program);

// The recorded form a job's record keeps: the protocol form followed by
// "layout", "swaps" and "residual".
Json recorded_program_json(const NativeProgram& program);

// The core members read back and checked: basis, bits, gates (turns in
// lowest terms) and the qubit measured into each bit. Nothing else of the
// program is set. The refusal is one plain message.
kiv_zuverur::Result<NativeProgram> program_from_json(const Json& document);

// A recorded document read whole: the core members, then "residual",
// "layout" and "swaps", and last the check that "qasm3" is, byte for byte,
// the text the program read back writes.
kiv_zuverur::Result<NativeProgram> recorded_program_from_json(const Json& document);

}  // namespace kiv_zuverur_qpu::open_provider
