// Published device descriptions, and the system's own target documents, read
// into device targets: the format named, or recognised from the document's
// members. Also the rules the format readers share: time units, the gate
// names never imported, the resonator marking, the content id, figures and
// the limits on what comes in from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/targets/mod.hpp"

namespace kiv_zuverur::engine::targets::importer {

// A description is text from a provider or a file: it is refused past these
// before it is read.
inline constexpr std::size_t kMostDescriptionBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMostDescriptionNesting = 64;
// A device stated as connected all to all is taken up to this size.
inline constexpr std::size_t kMostAllConnected = 64;

// Reads `document` as `format` (recognised from its members when none is
// given) and, when `name` is given, renames the target to it and checks it
// again. A document of no kind read, or a format not known, is refused.
Result<Target> import(Json document, std::optional<std::string_view> format = std::nullopt,
                      std::optional<std::string_view> name = std::nullopt);

// The format the members of `document` say it is, or nothing.
std::optional<std::string_view> recognise(const Json& document);

// Refuses a description text larger or deeper than the limits above, without
// reading it.
Status description_within_limits(std::string_view text);

// `value` in `unit` (trimmed of white space) as nanoseconds.
Result<double> to_ns(double value, std::string_view unit);

// The gate names (lower-cased) a reader never makes a gate entry of.
bool skipped(std::string_view gate);

// Whether a lower-cased gate name is a two-qubit gate's.
bool two_qubit_name(std::string_view gate);

// Whether a lower-cased gate name is that of a gate on three or more qubits
// (ccnot, cswap and their other published names). A target offers gates on
// one qubit or on a coupled pair only, so a reader that meets such a name
// without its qubits leaves it out rather than list it on one qubit.
bool three_or_more_qubit_name(std::string_view gate);

// Whether a lower-cased gate name is one of the published one-qubit gate
// names. A reader that meets a name without its qubits lists it on every
// qubit only when this, or `two_qubit_name` for every coupled pair, knows
// it; any other name could act on any number of qubits and is left out.
bool one_qubit_name(std::string_view gate);

// The remarks a target's source note makes on the gate names a reader left
// out for the number of qubits they act on: "; gates of three or more
// qubits left out: {}" and "; gates of an unknown number of qubits left out:
// {}", the names joined by ", ", each remark only when it names any.
std::string left_out_remarks(std::span<const std::string> wide, std::span<const std::string> unknown);

// Marks as a resonator each place of a two-qubit move that carries no
// one-qubit gate entry.
void mark_resonators(std::vector<Qubit>& qubits, std::span<const GateAt> gates);

// "content:" and the first 16 hex digits of BLAKE3 of the canonical text.
std::string content_id(const Json& document);

// A JSON number as a double; nothing for any other value.
std::optional<double> num(const Json& value);

// `value` when it lies in [0, 1], else "{name} is {value}; it is a
// probability from 0 to 1".
Result<double> prob(std::string_view name, double value);

// A non-negative JSON integer; nothing for any other value.
std::optional<std::uint64_t> index_of(const Json& value);

// ASCII letters A to Z lower-cased, every other byte kept.
std::string lower_ascii(std::string_view text);

// An unsigned decimal integer with an optional leading +, as its digits
// without the sign and leading zeros (so numeric order is length, then
// bytes); nothing for any other text.
std::optional<std::string> decimal_digits(std::string_view text);

// The text without white space at either end.
std::string_view trimmed(std::string_view text);

// The text in double quotes, a double quote or backslash inside escaped with
// a backslash, as the readers' messages show names and units.
std::string quoted_plain(std::string_view text);

// "{n} qubits; a target has 1 to 2048" when n is outside that range.
Status qubit_count_fits(std::uint64_t n);

// The member named by `path`, one object member per step; nothing when a
// step meets a value that is not an object or lacks the member.
const Json* pointed(const Json& value, std::initializer_list<std::string_view> path);

// What an imported target takes from outside must fit the target document,
// so that the target saves and reads back unchanged: the name and every
// text are refused, naming the member, its length and the limit, rather
// than cut.
Status texts_fit(std::string_view name, const Source& source, const Calibration& calibration,
                 std::span<const Qubit> qubits);

// What every format reader ends with: its texts held to the document's
// limits (`texts_fit`), one name for a gate a device names two ways (cnot
// read as cx where both stand, said in the note), the target built and
// checked (`Target::create`), and
// its coupling kept to the pairs its gate family can use, with what was left
// out said in the note (`keep_family_pairs`).
Result<Target> assemble(std::string name, Source source, Calibration calibration, std::vector<Qubit> qubits,
                        std::vector<GateAt> gates, std::vector<Pair> coupling);

}  // namespace kiv_zuverur::engine::targets::importer
