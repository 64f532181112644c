/*
 * Builds the system prompt as one string from the fixed rules, a line for each view, a line for
 * each engine call, and an example answer. The lines come from the VIEWS and CALLS tables, the
 * same ones the resolver's messages list, so the names taught and the names suggested after a
 * mistake stay in step.
 */
#include "engine/answer/prompt.hpp"

#include "engine/answer/signatures.hpp"

namespace kiv_zuverur::engine::answer {

namespace {

// Ends with the Views heading because prompt() adds the view lines straight after it; a new rule
// has to go before that heading.
constexpr std::string_view kRules =
    "Answer in the answer view layer. Its rules:\n"
    "- One statement a line: `name = Expression`. Never break a statement across lines, and never nest a view inside "
    "another; give each view its own statement and list the names.\n"
    "- The program goes in a fenced block that names it on the opening line: ```qasm NAME, then OpenQASM 3, then ``` "
    "alone on its own line.\n"
    "- `root = Answer([...])` comes first and lists the views by name, in order.\n"
    "- Every name the answer uses (in the root, in a view, in a call, in a seal) is declared in it, by a statement or "
    "by a program's fence, and a statement's name is never a program's.\n"
    "- Each argument is the kind its signature below gives: a view of a program takes the program's name "
    "(`Circuit(bell)`), and a view of the engine's answer takes the call that gives it (`Histogram(@Sample(bell, "
    "1000))`).\n"
    "- A view's numbers come from an engine call written with `@`: never write a count, a probability, an expectation "
    "value or any other figure yourself. Literal numbers appear only as a call's parameters (shots, a seed, a qubit, a "
    "tolerance, ε, a budget) and in a distribution an intent states.\n"
    "- An intent is a distribution of the measured bits as {\"00\": 0.5, \"11\": 0.5} (the highest bit first), the "
    "name of a program it must equal, or {\"prepares\": NAME}.\n"
    "- Arguments go by position, in the order below, never as `name=value`; null leaves out an optional one. Noise "
    "that two calls run under can be declared once, `noise = {\"readout\": 0.02}`, and passed by its name. A later "
    "declaration of a name replaces an earlier one.\n"
    "\n"
    "Views:\n";

// The example has to keep the rules above: a test parses it and expects no diagnostics at all. Its
// Text may say q0 and q1 but not a figure such as 0.5, which would be reported as a stated number.
constexpr std::string_view kExample =
    "root = Answer([note, circuit, counts, check, seal])\n"
    "note = Text(\"A Bell pair: q0 in superposition, copied onto q1.\")\n"
    "```qasm bell\n"
    "OPENQASM 3.0;\n"
    "qubit[2] q;\n"
    "bit[2] c;\n"
    "h q[0];\n"
    "cx q[0], q[1];\n"
    "c = measure q;\n"
    "```\n"
    "circuit = Circuit(bell)\n"
    "counts = Histogram(@Sample(bell, 1000))\n"
    "check = Verdict(@Check(bell, {\"00\": 0.5, \"11\": 0.5}))\n"
    "seal = Receipt(@Seal([bell, counts, check]))\n";

// The prompt's own short words for four kinds; the others as messages say.
std::string words(const Arg& arg) {
  switch (arg.kind) {
    case ArgKind::Intent:
      return "an intent";
    case ArgKind::Noise:
      return "noise as {\"readout\": 0.02}";
    case ArgKind::StatementList:
      return "a list of names";
    case ArgKind::ViewList:
      return "a list of view names";
    default:
      return arg.what();
  }
}

// An optional argument gets a question mark after its name, as in "seed?: a whole number", while a
// required one reads "shots: a whole number". The @ before a call's name is added by prompt(), so
// views and calls share this form.
std::string signature_line(const Signature& s) {
  std::string line = std::string(s.name) + "(";
  for (std::size_t i = 0; i < s.args.size(); ++i) {
    if (i > 0) line += ", ";
    line += std::string(s.args[i].name) + (s.args[i].required ? "" : "?") + ": " + words(s.args[i]);
  }
  return line + ")";
}

}  // namespace

std::string prompt() {
  std::string text(kRules);
  for (const Signature& v : VIEWS) text += "- " + signature_line(v) + ": " + std::string(v.description) + "\n";
  text += "\nEngine calls:\n";
  for (const Signature& c : CALLS) text += "- @" + signature_line(c) + ": " + std::string(c.description) + "\n";
  text += "\nA whole answer:\n\n";
  text += kExample;
  return text;
}

}  // namespace kiv_zuverur::engine::answer
