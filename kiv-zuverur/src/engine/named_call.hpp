// The engine's tools that offer several operations selected by name (version
// histories, edit locks, checked rewrites, taste, convergence, studies) share
// how a name is chosen: compared exactly, case included, with a message that
// repeats the name as it was given.
#pragma once

#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::named_call {

// Success when `name` is one of `calls`; otherwise "{name}: no such call on
// {tool}; the calls are {calls}", for example "list: no such call on the
// rules; the calls are held, check and brief": whoever mistyped a name learns
// the right one from the refusal itself.
Status pick(std::string_view name, std::initializer_list<std::string_view> calls, std::string_view tool);

// The member `key` of a call's arguments, whatever its type; when the
// arguments are not an object or lack it, "{name}: give \"{key}\" [J001]"
// (`members::missing`).
Result<const nlohmann::ordered_json*> required(const nlohmann::ordered_json& args, std::string_view name,
                                               std::string_view key);

// The text member `key` of a call's arguments; when the arguments are not an
// object, or the member is missing or not a string, "{name}: give \"{key}\" [J001]".
Result<std::string_view> text_member(const nlohmann::ordered_json& args, std::string_view name, std::string_view key);

// The values of a program's integer inputs as the tools take them: none for
// null; else an object of names to whole numbers within ±(2^53 − 1), the whole
// numbers every JSON reader reads alike, however written (3, 3.0, 3e0 as the
// reader held them). Every fault is "inputs: " and its cause, naming the
// input, and its code: J005 for a number past the bound, J003 for every other.
Result<qasm::Inputs> whole_inputs(const nlohmann::ordered_json& inputs);

// The code of a fault in a program's inputs, as a job's request codes it:
// J005 when `value`, the value at fault, is a whole number past
// ±(2^53 − 1), which JSON readers do not all read alike; J003 for any other.
std::string_view inputs_code(const nlohmann::ordered_json& value);

// The refusal of `value` where a member takes a whole number (or a word in
// its place) and `value` is not one it takes: `words`, which say what the
// member takes, with the code `inputs_code` gives the value, J005 for a whole
// number past ±(2^53 − 1) and J003 for anything else: "\"line\" is a line
// number [J003]".
Error not_a_whole_number(std::string words, const nlohmann::ordered_json& value);

// The refusal of a call's arguments, or a value in them, that are not an
// object where one is needed (a list, a text, a number, null): `words`,
// which say what is needed, with J003, the code of a value of the wrong kind,
// as "a record is an object [J003]".
Error not_an_object(std::string words);

// The inputs as a stored document (a history, a taste profile's request)
// holds them: an object of names to signed 64-bit integers, as written (3,
// not 3.0). A fault is `before` and the document reader's words, with the
// code (`inputs_code`) of the first value it refuses, or J003 when `inputs`
// is not an object: "held: inputs: invalid type: string \"3\", expected
// i64 [J003]". The reader's bound stays its own: a value between 2^53 and
// 2^63 reads.
Result<qasm::Inputs> stored_inputs(const nlohmann::ordered_json& inputs, std::string_view before);

}  // namespace kiv_zuverur::engine::named_call
