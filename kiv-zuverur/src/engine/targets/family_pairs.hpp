// A device whose coupled pairs offer different two-qubit gates, imported as
// its gate family can use it. A target compiles to one native family, chosen
// from its gate names; a pair that does not offer that family's two-qubit
// gate would otherwise be given it by placement. Such a pair is left out of
// the coupling instead (a pair into a computational resonator keeps its
// move), and the source note says so.
#pragma once

#include "engine/targets/mod.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::targets::importer {

// Leaves out every coupled pair that does not offer the gate the target's
// family costs its two-qubit gate as, with the two-qubit gates it offered
// (of the gates it can be costed as, the one whose pairs join the largest
// connected part, the compiler's first on a tie; the gates the compiler
// takes before the chosen one are left out of every pair and the note says
// so: "; ecr rather than cz, whose pairs join 3 qubits");
// a pair with a resonator stays for its move alone. Nothing is left out when
// the target's gates make no family (placement then refuses the target).
// The source note then names the pairs left out and what they offered, the
// qubits coupled to no other, and into how many connected parts the device
// falls: "; pairs left out of the coupling, as they offer no cz: (2, 3) with
// ecr, ...", "; qubits coupled to no other: 3, 4, 7 to 9" (or "; no two of
// its qubits are coupled"), "; the device falls into 3 connected parts, the
// largest of 3 qubits". The note keeps to a document's 400 bytes: a list that
// does not fit ends with how many more it holds, or gives only its count; a
// note whose own sentence leaves no room even for the counts is refused.
Result<Target> keep_family_pairs(Target target);

}  // namespace kiv_zuverur::engine::targets::importer
