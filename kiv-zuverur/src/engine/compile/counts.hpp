// The two small measures a compile certificate is made of: the gate counts of
// an op list and the BLAKE3 digest of a text in hexadecimal. The resynthesis
// passes weigh blocks by the counts too.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::compile {

// {"gates", "one_qubit", "two_qubit", "three_qubit", "cnots", "t_count",
// "rotations", "depth"}: the first four and the depth over the ops as given,
// cnots (3 per swap, 1 per other two-qubit gate), T gates and rotations over
// each op written in the compile basis. Every op holds exactly the qubits its
// kind takes, each below `qubits`; anything else is a fault of the caller.
nlohmann::ordered_json counts(std::uint32_t qubits, std::span<const qasm::Op> ops);

// The BLAKE3 digest of the bytes as 64 lower-case hexadecimal digits.
std::string hash_hex(std::string_view bytes);

}  // namespace kiv_zuverur::engine::compile
