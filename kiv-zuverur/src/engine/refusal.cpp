// The J code table, and the records that explain a refusal by its last code.
#include "engine/refusal.hpp"

#include <nlohmann/json.hpp>

#include "qasm/diag.hpp"

namespace kiv_zuverur::engine::refusal {

namespace {

// Each row holds a code, what became of the input, and the explanation shown to the reader. J030
// and J032 are the two rows that invite another try; the other codes below J100 refuse, and those
// from J100 on drop, default or warn. A new code needs the letter J and three digits, because
// `from_text` recognises no other shape, and it must be unique, because lookup stops at the first
// match.
constexpr CodeRow kRows[] = {
    {"J001", Outcome::Refused,
     "A request that is not a job: not a JSON object, or no `qasm` program in it."},
    {"J002", Outcome::Refused,
     "A job that names a provider, sent to a host that reaches none: it runs where the person's credentials are (the command line's `run --provider`, its MCP server's `run_on_provider`, or the desktop app)."},
    {"J003", Outcome::Refused,
     "A field of the job that does not read: an observable, an amplitude's bit string, the noise or the method's options (the message names the field and what it takes)."},
    {"J004", Outcome::Refused,
     "A job that asks for nothing: give shots, observables or amplitudes."},
    {"J005", Outcome::Refused,
     "More than one job may ask: shots, observables or amplitudes past their limits, or a whole number past ±(2^53 − 1), which JSON readers would not all read alike."},
    {"J006", Outcome::Refused,
     "The compile the job asked for did not complete, or its options do not read (the message says why)."},
    {"J007", Outcome::Refused,
     "A set that does not read, or a set sent where one job is read: `programs` not a list of programs or jobs, a `sweep` whose names are not the program's inputs or whose values are not lists of numbers, both given, or more items than a set holds."},
    {"J008", Outcome::Refused,
     "The mitigation the job asked for does not read or cannot be done: no noise model, no observables (no shots, for readout), a program that measures in the middle, more qubits or work than it takes, a device target beside it, or options that do not read (the message says which)."},
    {"J009", Outcome::Refused,
     "An error-correction request that does not read or cannot be done: an unknown code or decoder, a decoder the code does not admit, a syndrome or an error that does not fit the code, circuit text or a model that does not read, or sizes past the limits (the message says which)."},
    {"J010", Outcome::Refused,
     "A method that does not exist: the methods list names them."},
    {"J011", Outcome::Refused,
     "The method named cannot take this job: a gate it does not hold, more qubits, memory or work than it takes here, or an answer it does not give (noise it cannot take is `J061`); the message says which, and `auto` picks a method that can. A job on `mps` runs under a meter of the bonds it reaches, so this can also come from a job that has started: it stopped where its work passed what a job may take."},
    {"J012", Outcome::Refused,
     "No method takes this job: each method's reason is listed, so the job can be changed to suit one."},
    {"J013", Outcome::Refused,
     "A placement on the fabric (`fabric`) this host cannot honour: no member by that name, no certified accelerator member here, a state or a partition larger than a member holds, a partition count that is not a power of two, or a method or program the fabric's members do not run (the message says which, and what is here)."},
    {"J020", Outcome::Refused,
     "An intent that does not read: not one of `distribution`, `equivalent` or `prepares`, a distribution whose outcomes are not the program's bits or whose probabilities do not sum to 1, or a reference program that does not read, or more intents than the host takes."},
    {"J021", Outcome::Refused,
     "A proposed repair that changes a line no diagnostic flags, or adds lines away from one: rejected, and the program left as it was."},
    {"J022", Outcome::Refused,
     "A repair's choices that do not read (`max_iterations`, `dyadic_bits`, `sizes`), or a proposal that is not a program's text."},
    {"J030", Outcome::Retry,
     "The host takes no more from this client for now (submissions in a window, or jobs at once): send it again shortly."},
    {"J031", Outcome::Refused,
     "A job or a check larger than this host takes, its reading included: run it on your own machine, with the command line or its MCP server."},
    {"J032", Outcome::Retry,
     "The host is full (its queue, the checks running at once, or the requests being read, yours or all of them): send it again later."},
    {"J033", Outcome::Refused,
     "A host that takes requests only with one of its API keys: give yours as `Authorization: Bearer <key>`; a key it does not hold is refused the same way."},
    {"J034", Outcome::Refused,
     "An idempotency key (`Idempotency-Key`, or a tool's `idempotency_key`) that does not read, or that this client sent before with another request: a key names one job, so another request needs another key. A key is 1 to 255 visible ASCII characters, and should be unguessable (a UUID, or 128 random bits)."},
    {"J040", Outcome::Refused,
     "A pulse run that does not read or cannot be done: a field it does not take, options or device parameters that do not read, a target without the qubit, or a schedule outside the simulator's model (two tones on one qubit at once, a play after its qubit's capture, more levels and qubits than it holds, a frame far from its qubit); the message says which."},
    {"J041", Outcome::Refused,
     "A pulse run whose integration error cannot be stated within its tolerance: a step longer than the generator's norm allows, or a schedule so long that the bound or the rounding passes the tolerance; the message names the steps that would meet it, or says that none does."},
    {"J050", Outcome::Refused,
     "A job's `params` that do not read: not an object of finite numbers, a name the program does not declare as a parameter (`input float`, `input angle`), or a parameter of the program left without a value."},
    {"J051", Outcome::Refused,
     "A gradient that cannot be taken: a differentiation method that does not exist, a parameter the reader cannot carry to the gates (its cause `Q129`), a program that measures in the middle, noise, no Hamiltonian, or more qubits or work than it takes (the message says which)."},
    {"J052", Outcome::Refused,
     "An optimisation, a variational eigensolver or a QAOA run that does not read or cannot be done: an unknown optimiser, settings or steps past their limits, a Hamiltonian or a graph that does not read (the message says which)."},
    {"J053", Outcome::Refused,
     "An algorithm builder's request that does not read: an unknown algorithm, sizes past its limits, or arguments it does not take (the message says which)."},
    {"J060", Outcome::Refused,
     "A compiler pass a request names (`compile.passes`) that this host does not hold: the components list names every method, pass, noise channel and front end here, and no host loads a component from a request."},
    {"J061", Outcome::Refused,
     "A noise channel the method cannot take: a method that models no noise, or a channel the method has no form for (amplitude damping on the stabilizer's Pauli frames, a registered channel on a method that takes only the built-in ones); the message names what does take it."},
    {"J062", Outcome::Refused,
     "A noise channel whose parameters do not read or whose operators fail its validity check: a value outside its range, Kraus operators that are not completely positive and trace preserving (their sum of K†K off the identity), or a Pauli form whose probabilities are negative, do not sum to 1, or are not the channel its operators make (the message says by how much)."},
    {"J063", Outcome::Refused,
     "A component the registry does not take: a name its kind holds already (a built-in's among them), a name or version that is empty or not plain text, a descriptor that is not a JSON object, a channel on other than one or two qubits, or a pass whose check states no bound."},
    {"J064", Outcome::Refused,
     "A registered component's answer that breaks the engine's contract: a method's result without an accuracy class it declared, or one that writes a member the engine writes (method, qubits, gates, compiled, repaired, engine, schema, components, receipt, verdict); a pass's gates on qubits the program does not have, or that do not read back; a front end's program that does not read. Nothing it gave is returned."},
    {"J065", Outcome::Refused,
     "An intent on a job whose noise names a registered channel: the intent checks model the built-in channels alone, so the check is refused rather than made against another model."},
    {"J070", Outcome::Refused,
     "A contract that does not read: not an object, a member a contract does not have, an exactness that is no class, a max_cost that is not an amount in decimals and a currency, a deadline or an energy ceiling that is not above zero, providers that is neither never nor allowed, or a job that names a provider while its contract does not allow one (providers: never is the default)."},
    {"J071", Outcome::Refused,
     "No route this host can see meets the contract: each route's price or reason is listed, so the contract or the job can be changed. Nothing fell back to a route the contract does not allow."},
    {"J072", Outcome::Refused,
     "A route's result whose accuracy class does not meet the class its job wants: the contract's, or under a contract that names none the class the job keeps. Nothing it gave is returned, since its receipt would not verify."},
    {"J073", Outcome::Refused,
     "A contract where it cannot be honoured: on a set or an item of one (each program runs under its own contract, alone), or on a build with no planner. It is refused rather than read as absent."},
    {"J074", Outcome::Refused,
     "A run stopped at its contract's deadline, by a host that can stop one: the job service's worker, or a provider's job the command line cancels where it waits. The estimate it was planned on was wrong here, and nothing was sealed."},
    {"J080", Outcome::Refused,
     "A write sent to a host with no model to write with: `GET /v1` says under `write` whether a host has one; write the program where the model is."},
    {"J081", Outcome::Refused,
     "A write's task that does not read: a task is an exercise in the course's form (`kiv.zuverur.exercise/1`), a JSON object with an `intent`, or `cases` that each have one (a case without one takes the task's), so the engine has something to check each program against."},
    {"J082", Outcome::Refused,
     "A write's options that do not read or are out of range: `rounds` a whole number from 0 to 4, `max_new` one from 1 to 4000, and nothing beside `task`, `rounds` and `max_new`."},
    {"J090", Outcome::Refused,
     "A qudit job that does not read: a member it does not take, a gate that is not shift, clock, fourier, csum or phase, a qudit outside the register, a csum on one qudit, a power or a phase outside what the gate takes, or shots, a seed or an amplitude's digits that do not read (the message says which)."},
    {"J091", Outcome::Refused,
     "A qudit job in a dimension whose roots of unity the engine does not hold: d is 2, 3, 4 or 6, whose roots have the coordinates 0, ±1, ±1/2 and ±√3/2; every other dimension is refused rather than given roots from a float or a series."},
    {"J092", Outcome::Refused,
     "A qudit job larger than one job may be: more amplitudes (d to the power of the qudits) than a register holds, more gates, shots or amplitudes asked for than a job takes, or more work than a job may do (the message gives each figure and its limit)."},
    {"J100", Outcome::Dropped,
     "A line of an answer that is not a statement (`name = View(...)`), a program (a fenced `qasm` block with its name), a comment or a marker: left out."},
    {"J101", Outcome::Dropped,
     "A view the answer layer does not have: left out (its message lists the views there are)."},
    {"J102", Outcome::Dropped,
     "An `@` call the engine does not have: the statement is left out."},
    {"J103", Outcome::Dropped,
     "A view or an `@` call without an argument it requires: the statement is left out."},
    {"J104", Outcome::Dropped,
     "An argument of the wrong kind, such as a number where a view takes the engine's call (a number in a view comes from the engine), or a program where a list is taken: the statement is left out."},
    {"J105", Outcome::Warned,
     "More arguments than a view or an `@` call takes: the extra ones are left out."},
    {"J106", Outcome::Dropped,
     "A name no statement declares, or one whose statement was left out (a program the reader refused, say): the statement that names it is left out."},
    {"J107", Outcome::Defaulted,
     "No `root = Answer([...])`: the views are drawn in the order they are written."},
    {"J108", Outcome::Dropped,
     "The answer ends inside a program or a statement: the unfinished part is left out."},
    {"J109", Outcome::Dropped,
     "Statements that name each other in a cycle: each is left out."},
    {"J110", Outcome::Warned,
     "A name declared again: the later declaration stands, which is how an answer is edited."},
    {"J111", Outcome::Warned,
     "A number written in a view's text, which no engine call gave: let a view show it."},
    {"J112", Outcome::Warned,
     "A statement the root does not reach: it is not drawn."},
};

}  // namespace

// Gives the lower-case word that goes into a refusal record. Readers of the record see these
// words, so changing one changes the output format.
std::string_view outcome_word(Outcome outcome) {
  // The switch has no default, so a compiler that warns about unhandled enumerators can point here
  // when an outcome is added.
  switch (outcome) {
    case Outcome::Refused: return "refused";
    case Outcome::Retry: return "retry";
    case Outcome::Dropped: return "dropped";
    case Outcome::Defaulted: return "defaulted";
    case Outcome::Warned: return "warned";
  }
  // Reached only by a value that matches none of the cases, which then reads as a refusal.
  return "refused";
}

// The span views the static table without copying it, so it stays valid for the whole run, and its
// order is the order of the rows above.
std::span<const CodeRow> j_codes() { return kRows; }

// Looks a code up by its exact text and returns a pointer into the static table, or null for an
// unknown code. The comparison covers the whole string and its case, so "j011" and "[J011]" are
// both unknown. The caller owns nothing and may keep the pointer.
const CodeRow* find_code(std::string_view code) {
  // The row must be taken by reference: with a copy, the address returned below would point at a
  // loop variable that is gone after the return.
  for (const CodeRow& row : kRows) {
    if (row.code == code) return &row;
  }
  // Null is an ordinary answer, not a failure: `codes_in` and `from_text` go on to ask the Q table
  // when they get it.
  return nullptr;
}

// Wraps a plain message as an error and leaves the work to the overload below, so both ways of
// tagging follow the same rule about the closing bracket.
Error tag(std::string message, std::string_view code) { return tag(Error{std::move(message)}, code); }

// Marks an error with a code without repeating a mark it already carries. A message that does not
// end in the bracketed code is handed to `Error::coded`; one that does keeps its text, and only
// its code list is brought into line. The code is not looked up in the table, so an unknown one is
// accepted here and filtered out later by `codes_in`.
Error tag(Error inner, std::string_view code) {
  std::string bracketed = "[";
  bracketed += code;
  bracketed += ']';
  // The test looks at the end of the message alone. With J011, "too large [J011]" counts as
  // marked, while "[J011] too large" does not and takes the `Error::coded` path.
  if (!inner.message.ends_with(bracketed)) return Error::coded(std::move(inner), code);
  // The empty test has to come first, because back() on an empty vector is undefined. Only the
  // last entry is compared: {Q129, J051} tagged J051 stays as it is, while {J051, Q129} becomes
  // {J051, Q129, J051}. The code ends up last either way, and the last code is the one
  // `refusal_json` explains.
  if (inner.codes.empty() || inner.codes.back() != code) inner.codes.emplace_back(code);
  return inner;
}

// Keeps the codes that have a row in the J table or the Q table, in their original order and with
// repeats. Anything else in the error's list is passed over silently, so the result can be empty
// even when the error has codes.
std::vector<std::string> codes_in(const Error& error) {
  std::vector<std::string> codes;
  for (const std::string& code : error.codes) {
    if (find_code(code) != nullptr || qasm::diag::find_code(code) != nullptr) codes.push_back(code);
  }
  return codes;
}

// Rebuilds the code list of an error that is available only as text, by finding marks such as
// "[J011]" in the message. The message itself is kept unchanged, marks included.
Error from_text(std::string message) {
  Error error{std::move(message)};
  // The view points into the message the error now owns, not into the parameter, which has been
  // moved from. That message must not be altered while the loop runs; adding to the code list does
  // not touch it.
  const std::string_view text = error.message;
  // Compares against the ASCII digits directly, so the result depends on no locale, and a negative
  // char from a non-ASCII byte is simply not a digit.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  // A mark is six characters long, and this condition keeps every index up to i + 5 in range.
  // Writing it as i <= size - 6 would wrap round for a message shorter than six characters, since
  // the size is unsigned.
  while (i + 6 <= text.size()) {
    const bool candidate = text[i] == '[' && (text[i + 1] == 'Q' || text[i + 1] == 'J') && digit(text[i + 2]) &&
                           digit(text[i + 3]) && digit(text[i + 4]) && text[i + 5] == ']';
    // Takes the four characters between the brackets, "J011" from "[J011]". The loop condition
    // keeps this in range even when the text at i is no candidate.
    const std::string_view code = text.substr(i + 1, 4);
    // The right shape is not enough: the code must also have a row in one of the two tables, so a
    // bracketed code that neither holds adds nothing to the list.
    if (candidate && (find_code(code) != nullptr || qasm::diag::find_code(code) != nullptr)) {
      // Codes are added in the order they appear, so the rightmost known mark in the message
      // becomes the last code, and with it the one that is explained.
      error.codes.emplace_back(code);
      // Skips the whole mark, as no other can begin inside it.
      i += 6;
    } else {
      // Moves by a single character, so that a mark right after a stray bracket is still found: in
      // "[[J011]" the test fails at 0 and succeeds at 1.
      ++i;
    }
  }
  return error;
}

// Turns an error into the record a client reads. The last known code supplies the outcome and the
// meaning, and the full list of known codes goes along with it. For codes Q129 then J051, the
// record has code J051, outcome "refused" and the J051 explanation, while Q129 stays visible in
// `codes`.
nlohmann::ordered_json refusal_json(const Error& error) {
  const std::vector<std::string> codes = codes_in(error);
  // These starting values are what an error without a known code ends up with: a null code, the
  // outcome "failed", and an empty meaning. "failed" is not a word that this file's `outcome_word`
  // returns, so a reader can tell the two situations apart.
  nlohmann::ordered_json code = nullptr;
  std::string_view outcome = "failed";
  std::string_view meaning;
  if (!codes.empty()) {
    const std::string& last = codes.back();
    code = last;
    // The J table is asked first and the Q table next. `codes_in` let the code through because one
    // of them holds it, so one of the two branches applies.
    if (const CodeRow* row = find_code(last)) {
      outcome = outcome_word(row->outcome);
      meaning = row->explanation;
    } else if (const qasm::diag::CodeRow* q = qasm::diag::find_code(last)) {
      // The Q table has an outcome type and a word function of its own, so this call has to name
      // the diag version and not the one above.
      outcome = qasm::diag::outcome_word(q->outcome);
      meaning = q->explanation;
    }
  }
  // An ordered object writes its members in the order they are added, so the assignments below fix
  // the order in the output.
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["message"] = error.message;
  record["code"] = std::move(code);
  // With no known codes this is an empty array, not null, unlike `code`, so a reader can loop over
  // it without a test.
  record["codes"] = codes;
  record["outcome"] = outcome;
  record["meaning"] = meaning;
  return record;
}

}  // namespace kiv_zuverur::engine::refusal
