/*
 * Turns single QIR instruction lines into program statements and into values held per path,
 * folding what is known while reading. `Reader::instruction` sends calls to `quantum` or `runtime`
 * by name prefix and non-calls to `plain`, which picks `condition` for booleans, kept as formulas
 * over measured bits, or `compute` for numbers, which must be constants. Results land in
 * `Path::vals`, where `value` finds them, so lines must come in execution order. Refusals carry a
 * code: Q700 malformed, Q704 forbidden by the profile, Q705 allowed but not taken, Q706 unknown,
 * Q707 a bad operand.
 */
#include "engine/formats/qir_reader.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/formats/qir_write.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats::qir {

namespace {

using qasm::diag::Diagnostic;
using emit::Cond;
using i128 = __int128;
using u128 = unsigned __int128;

// Derived from the all-ones word by shifting out the sign bit, because `std::numeric_limits` need
// not cover `__int128` in strict standard modes.
constexpr i128 kMostI128 = static_cast<i128>(~u128{0} >> 1);
constexpr i128 kLeastI128 = -kMostI128 - 1;

// The range 0x09 to 0x0D is tab, line feed, vertical tab, form feed and carriage return. Unlike
// `std::isspace`, this depends on no locale and takes negative `char` values.
bool is_space(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The words of `s` between runs of blanks, with where each starts.
std::vector<std::pair<std::size_t, std::string_view>> spaced_words(std::string_view s) {
  // The offsets let `arg_value` return everything from a word to the end of its argument. Blank
  // text gives no words.
  std::vector<std::pair<std::size_t, std::string_view>> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    if (i > start) out.emplace_back(start, s.substr(start, i - start));
  }
  return out;
}

// Empty text must fail explicitly: `all_of` holds for it, and a lone `-` would then read as the
// integer 0.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A signed decimal integer within 128 bits.
std::optional<i128> integer_text(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  // The magnitude is gathered unsigned, and a negative number may go one further than a positive
  // one, so that the least value itself still reads.
  const u128 most = negative ? u128{1} << 127 : static_cast<u128>(kMostI128);
  u128 value = 0;
  for (char c : s) {
    const auto digit = static_cast<u128>(c - '0');
    // Tests value * 10 + digit against the limit before computing it. With a limit of 127, a value
    // of 12 and the digit 8, (127 - 8) / 10 is 11, so 128 is refused; with the negative limit 128
    // the quotient is 12 and it passes.
    if (value > (most - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return static_cast<i128>(negative ? u128{0} - value : value);
}

// A decimal floating-point number: sign, digits, fraction, exponent.
std::optional<double> decimal_double(std::string_view s) {
  // The form is checked by hand first because `from_chars` would also take words such as `inf` and
  // `nan`.
  std::string_view rest = s;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so `1.` and `.5` pass while `.` and
  // `-` do not.
  if (digits == 0) return std::nullopt;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    // An exponent mark needs at least one digit after it: `1e5` reads, `1e` and `1e+` do not.
    if (i >= rest.size() || !all_digits(rest.substr(i))) return std::nullopt;
    i = rest.size();
  }
  if (i != rest.size()) return std::nullopt;
  // `from_chars` accepts a leading minus but no plus. At least one digit was found above, so
  // `front()` has a character to look at.
  const std::string_view unsigned_part = s.front() == '+' ? s.substr(1) : s;
  double value = 0;
  const auto [end, ec] = std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  if (end != unsigned_part.data() + unsigned_part.size()) return std::nullopt;
  // Past the doubles the number is not finite; below them it is 0 or subnormal.
  if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(unsigned_part).c_str(), nullptr);
  // `1e999` becomes infinite in `strtod` and is refused here; `1e-400` becomes 0 and is kept.
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::string index_text(std::uint64_t i) { return std::to_string(i); }

const char* profile_word(Profile profile) { return profile == Profile::Base ? "base" : "adaptive"; }

// Built from the table for the message on an unknown gate, so a new row shows up there by itself.
std::string gate_name_list() {
  std::string out;
  for (const GateName& g : kGateNames) {
    if (!out.empty()) out += ", ";
    out += g.qir;
  }
  return out;
}

// For these gates the adjoint is the gate itself, so `quantum` drops the adjoint mark. The names
// compared are the OpenQASM ones of the gate table, not the QIR ones.
bool self_inverse(std::string_view name) {
  for (std::string_view n : {"h", "x", "y", "z", "cx", "cy", "cz", "ccx", "ccz", "swap"}) {
    if (name == n) return true;
  }
  return false;
}

// The operand text with every leading "i1 " dropped.
std::string_view without_i1(std::string_view text) {
  text = trim_ascii(text);
  while (text.starts_with("i1 ")) text = trim_ascii(text.substr(3));
  return text;
}

// Signed overflow is undefined in C++, so the sum, difference and product are formed unsigned,
// modulo 2^128, and cast back: the greatest value plus 1 gives the least.
i128 wrap_add(i128 a, i128 b) { return static_cast<i128>(static_cast<u128>(a) + static_cast<u128>(b)); }
i128 wrap_sub(i128 a, i128 b) { return static_cast<i128>(static_cast<u128>(a) - static_cast<u128>(b)); }
i128 wrap_mul(i128 a, i128 b) { return static_cast<i128>(static_cast<u128>(a) * static_cast<u128>(b)); }

// Converting a double outside the target's range is undefined, so such values are clamped first
// and NaN gives 0. The upper test includes 2^127, which is one past the greatest integer; the
// lower one excludes -2^127, which still fits.
i128 saturated(double x) {
  if (std::isnan(x)) return 0;
  constexpr double kTwo127 = 1.7014118346046923e38;
  if (x >= kTwo127) return kMostI128;
  if (x < -kTwo127) return kLeastI128;
  return static_cast<i128>(x);
}

}  // namespace

// ---- paths ----

void Path::grow(std::size_t n) {
  // New entries are 0: not measured, not touched, no measurement into the result yet. The three
  // vectors only grow here, and one index enlarges all of them, whether it names a qubit or a
  // result.
  if (generations.size() < n) generations.resize(n, 0);
  if (measured_flags.size() < n) measured_flags.resize(n, 0);
  if (touched_flags.size() < n) touched_flags.resize(n, 0);
}

// The reference is into a vector that the next call of any of these three accessors may
// reallocate, so use it at once and do not keep it.
std::uint32_t& Path::generation(std::uint32_t result) {
  grow(std::size_t{result} + 1);
  return generations[result];
}

std::uint8_t& Path::measured(std::uint32_t qubit) {
  grow(std::size_t{qubit} + 1);
  return measured_flags[qubit];
}

std::uint8_t& Path::touched(std::uint32_t qubit) {
  grow(std::size_t{qubit} + 1);
  return touched_flags[qubit];
}

// ---- operand texts ----

Diagnostic err(std::string_view code, std::uint32_t line, std::string text) {
  std::optional<qasm::diag::Location> at;
  if (line > 0) at = qasm::diag::Location{line, 1, 0};
  return Diagnostic(std::move(text), code, at);
}

// Commas inside quotes or any kind of bracket do not split: `ptr inttoptr (i64 1 to ptr), [2 x i8]
// %a` gives two pieces. Angle brackets count because LLVM writes vector types in them.
std::vector<std::string_view> split_top(std::string_view text) {
  std::vector<std::string_view> out;
  bool quoted = false;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
    if (c == ')' || c == ']' || c == '}' || c == '>') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim_ascii(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  const std::string_view last = trim_ascii(text.substr(start));
  // Empty text gives no pieces, which is how a call without arguments gets an empty list. A
  // trailing comma adds nothing, but an empty piece between two commas is kept.
  if (!last.empty()) out.push_back(last);
  return out;
}

// Skips the type and parameter attributes of an argument and returns its value with all that
// follows: `ptr nonnull inttoptr (i64 1 to ptr)` gives `inttoptr (i64 1 to ptr)`. The result is
// empty when no word looks like a value, and the callers' parsers then refuse it.
std::string_view arg_value(std::string_view text) {
  const auto words = spaced_words(text);
  // Word 0 is the type and must be skipped unseen, since a type such as `%Qubit*` starts like a
  // register.
  for (std::size_t w = 1; w < words.size(); ++w) {
    const std::string_view word = words[w].second;
    const char first = word.front();
    if (word == "null" || word == "true" || word == "false" || word == "undef" || word == "poison" ||
        word.starts_with("inttoptr") || word.starts_with("getelementptr") || first == '%' || first == '-' ||
        first == '@' || (first >= '0' && first <= '9')) {
      return trim_ascii(text.substr(words[w].first));
    }
    // The number after `align` belongs to it. In `ptr align 8 null` the 8 would otherwise be taken
    // for the value.
    if (word == "align") ++w;
  }
  return {};
}

// Constant qubits and results are written as pointers made from integers: `null` is index 0 and
// `inttoptr (i64 3 to ptr)` is index 3. Anything else, a register included, gives no index.
std::optional<std::uint64_t> pointer_index(std::string_view text) {
  text = trim_ascii(text);
  if (text == "null") return 0;
  if (!text.starts_with("inttoptr")) return std::nullopt;
  std::string_view rest = trim_ascii(text.substr(8));
  while (!rest.empty() && rest.front() == '(') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
  const auto words = spaced_words(rest);
  if (words.size() < 2 || words[0].second != "i64") return std::nullopt;
  std::string_view number = words[1].second;
  // `from_chars` takes no plus sign. A minus stays in place and fails the digit test, so a
  // negative index is refused.
  if (number.starts_with('+')) number.remove_prefix(1);
  if (!all_digits(number)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// ---- the reader ----

Reader::Reader(const Module& module, const Func& entry, Allowed allowed)
    : allowed(std::move(allowed)), module(&module), entry(&entry) {}

// For what the module's profile, or the capabilities its flags declare, rules out; compare
// `not_taken`, for what is legal QIR but beyond this reader.
Diagnostic Reader::forbidden(std::uint32_t line, std::string_view what) const {
  return err("Q704", line,
             std::string("the ") + profile_word(allowed.profile) + " profile forbids " + std::string(what));
}

Diagnostic Reader::not_taken(std::uint32_t line, std::string_view what) {
  return err("Q705", line, std::string(what) + ": the module may use it, and this reader does not take it");
}

Result<Val, Diagnostic> Reader::value(std::string_view text, const Path& path, std::uint32_t line) const {
  text = trim_ascii(text);
  // A register has a value only if an earlier line on this same path stored one.
  if (text.starts_with('%')) {
    const auto found = path.vals.find(text);
    if (found == path.vals.end()) {
      return err("Q707", line,
                 text::excerpt(text) +
                     " is not defined on every path that reaches this line, or holds what the reader does not keep "
                     "(a pointer)");
    }
    return found->second;
  }
  if (text == "true" || text == "false") return Val{val::Bool{Cond::constant(text == "true"), {}}};
  // Integers are tried before floats, so `3` becomes an integer and `3.0` a float. `compute` and
  // the angle code accept an integer where a float is wanted, not the other way round.
  if (const auto integer = integer_text(text)) return Val{val::Int{*integer}};
  if (text.starts_with("0x")) {
    // LLVM writes doubles that have no short decimal form as their bits: `0x3FF0000000000000` is
    // 1.0. Exactly 16 digits are required, so the prefixed forms of other float types are refused.
    const std::string_view hex = text.substr(2);
    std::uint64_t bits = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
    if (hex.size() == 16 && ec == std::errc{} && end == hex.data() + hex.size()) {
      return Val{val::Float{std::bit_cast<double>(bits)}};
    }
  } else if (const auto number = decimal_double(text)) {
    return Val{val::Float{*number}};
  }
  return err("Q707", line, text::excerpt(text) + ": not a value the reader reads");
}

// Shared by `qubit` and `result`, which differ in the required count, the usage mark and the
// capability flag looked up here. On success it also raises the usage mark.
Result<std::uint32_t, Diagnostic> Reader::index_operand(std::string_view text, std::uint32_t line, bool is_qubit) {
  const char* noun = is_qubit ? "qubit" : "result";
  const std::optional<std::uint32_t>& required = is_qubit ? required_qubits : required_results;
  std::uint32_t& used = is_qubit ? qubits_used : results_used;
  if (const auto i = pointer_index(text)) {
    // A declared count binds strictly: with `required_num_qubits` 2, index 2 is refused, as only 0
    // and 1 exist.
    if (required && *i >= *required) {
      return err("Q707", line,
                 std::string(noun) + " " + index_text(*i) + " is past required_num_" + noun + "s=" +
                     std::to_string(*required));
    }
    // Tested before the index is narrowed to 32 bits, so a huge index is refused and cannot turn
    // into a small one.
    if (*i > kMostIndex) {
      return err("Q707", line, std::string(noun) + " " + index_text(*i) + ": more " + noun + "s than the reader takes");
    }
    // Holds a count, one more than the highest index seen, so index 4 alone gives 5.
    used = std::max(used, static_cast<std::uint32_t>(*i + 1));
    return static_cast<std::uint32_t>(*i);
  }
  // A register as operand is reported as not taken only when the module declared dynamic
  // management; without that flag it is a plain operand error.
  const bool dynamic = is_qubit ? allowed.dynamic_qubit_management : allowed.dynamic_result_management;
  if (trim_ascii(text).starts_with('%') && dynamic) {
    return not_taken(line, std::string("a ") + noun + " that is not a constant index (dynamic " + noun +
                               " management)");
  }
  return err("Q707", line,
             std::string("the ") + noun + " " + text::excerpt(trim_ascii(text)) + " is not a constant index");
}

Result<std::uint32_t, Diagnostic> Reader::qubit(std::string_view text, std::uint32_t line) {
  return index_operand(text, line, true);
}

Result<std::uint32_t, Diagnostic> Reader::result(std::string_view text, std::uint32_t line) {
  return index_operand(text, line, false);
}

// `body` receives the statements made and `path` the values and marks. Both may already have been
// changed when an error comes back, so a refused line ends the use of them.
Done Reader::instruction(const Line& line, Path& path, std::vector<emit::Stmt>& body) {
  const std::uint32_t at = line.number;
  std::string_view text = trim_ascii(line.text);
  std::optional<std::string> destination;
  std::string_view instruction = text;
  if (const std::size_t eq = text.find('='); eq != std::string_view::npos) {
    const std::string_view left = trim_ascii(text.substr(0, eq));
    // An equals sign can also stand inside a quoted name or an argument, so the left side counts
    // as a destination only if it is a register without a parenthesis.
    if (left.starts_with('%') && left.find('(') == std::string_view::npos) {
      destination = std::string(left);
      instruction = trim_ascii(text.substr(eq + 1));
    }
  }
  // The tail-call markers change nothing computed and would hide the word `call` from the test
  // below.
  for (std::string_view marker : {"tail ", "notail ", "musttail "}) {
    while (instruction.starts_with(marker)) instruction.remove_prefix(marker.size());
  }
  instruction = trim_ascii(instruction);

  if (instruction.starts_with("call ")) {
    const std::size_t at_sign = instruction.find('@');
    const std::size_t open = at_sign == std::string_view::npos ? at_sign : instruction.find('(', at_sign);
    std::size_t close = std::string_view::npos;
    if (open != std::string_view::npos) {
      // Arguments may hold parentheses of their own, as in `(ptr inttoptr (i64 1 to ptr))`, so the
      // end is the one that brings the depth back to 0. What follows it, such as `#1`, is ignored.
      int depth = 0;
      for (std::size_t i = open; i < instruction.size(); ++i) {
        if (instruction[i] == '(') ++depth;
        if (instruction[i] == ')' && --depth == 0) {
          close = i;
          break;
        }
      }
    }
    if (close != std::string_view::npos) {
      // LLVM may quote a function name, and the prefixes are compared without quotes.
      std::string_view callee = instruction.substr(at_sign + 1, open - at_sign - 1);
      while (!callee.empty() && callee.front() == '"') callee.remove_prefix(1);
      while (!callee.empty() && callee.back() == '"') callee.remove_suffix(1);
      const std::vector<std::string_view> args = split_top(instruction.substr(open + 1, close - open - 1));
      if (callee.starts_with(kQisPrefix)) {
        return quantum(callee, callee.substr(kQisPrefix.size()), args, destination, at, path, body);
      }
      if (callee.starts_with(kRtPrefix)) {
        return runtime(callee, callee.substr(kRtPrefix.size()), args, destination, at, path);
      }
      // Bodies of other functions are not followed. The search only decides the message: a
      // function defined in this module is a matter of profile and flags, any other name is
      // unknown.
      const bool defined = std::any_of(module->funcs.begin(), module->funcs.end(),
                                       [&](const Func& f) { return f.name == callee; });
      if (defined) {
        if (allowed.profile == Profile::Adaptive && allowed.ir_functions) {
          return not_taken(at, "a call of the IR-defined function @" + text::excerpt(callee));
        }
        return forbidden(at, "a call of the IR-defined function @" + text::excerpt(callee) +
                                 " (its module flags do not declare IR functions)");
      }
      return err("Q706", at, "@" + text::excerpt(callee) + ": a function the reader does not know");
    }
  }
  // Gets the whole text because `plain` splits off the destination itself. Calls without an `@`
  // name, such as calls through a register, also end here and are refused there.
  return plain(text, at, path);
}

// Measurements, resets and reads are handled by name first; the rest must be a row of the gate
// table. Gates take their angles first and then their qubits.
Done Reader::quantum(std::string_view callee, std::string_view rest, std::span<const std::string_view> args,
                       const std::optional<std::string>& destination, std::uint32_t line, Path& path,
                       std::vector<emit::Stmt>& body) {
  std::string_view name = rest;
  std::string_view form = "body";
  // Cut at the last double underscore: `h__body` is gate `h` in the form `body`. A name without
  // one counts as the body form.
  if (const std::size_t cut = rest.rfind("__"); cut != std::string_view::npos) {
    name = rest.substr(0, cut);
    form = rest.substr(cut + 2);
  }
  const auto first_value = [&]() { return args.empty() ? std::string_view{} : arg_value(args[0]); };

  if (name == "m" || name == "mz" || name == "mresetz") {
    if (args.size() != 2) return err("Q700", line, text::excerpt(callee) + " takes a qubit and a result");
    KIV_TRY(const std::uint32_t q, qubit(arg_value(args[0]), line));
    KIV_TRY(const std::uint32_t r, result(arg_value(args[1]), line));
    // Looked up before the mark is set below, or the first measurement would already count as the
    // second.
    if (allowed.profile == Profile::Base && path.measured(q)) {
      return forbidden(line, "measuring qubit " + std::to_string(q) + " twice");
    }
    path.measured(q) = 1;
    // Numbers the measurements into one result on this path. A condition read earlier keeps the
    // number it saw, so a bit measured again can be told from the one it was built on.
    ++path.generation(r);
    body.emplace_back(emit::Stmt::Measure{q, r});
    if (name == "mresetz") {
      if (allowed.profile == Profile::Base) return forbidden(line, "a reset after a measurement (`mresetz`)");
      // Must come after the measurement in `body`; the other way round the bit would read 0 every
      // time.
      body.emplace_back(emit::Stmt::Reset{q});
    }
    ++statements;
    return Unit{};
  }
  if (name == "reset") {
    KIV_TRY(const std::uint32_t q, qubit(first_value(), line));
    // The base profile emits no statement here: a reset is accepted only on a qubit that no gate
    // or measurement has reached, where it changes nothing.
    if (allowed.profile == Profile::Adaptive) {
      body.emplace_back(emit::Stmt::Reset{q});
    } else if (path.touched(q) || path.measured(q)) {
      return forbidden(line, "a reset of qubit " + std::to_string(q) + " after a gate or a measurement");
    }
    // A reset qubit may be measured and used again as if new.
    path.measured(q) = 0;
    ++statements;
    return Unit{};
  }
  if (name == "barrier") {
    // Kept as a note with its line and not as an error, so reading goes on.
    notes.push_back(err("Q721", line, "a barrier changes nothing computed: left out"));
    return Unit{};
  }
  if (name == "read_result") return read_result(args, destination, line, path);

  const auto row = std::find_if(kGateNames.begin(), kGateNames.end(), [&](const GateName& g) { return g.qir == name; });
  if (row == kGateNames.end()) {
    return err("Q706", line,
               text::excerpt(callee) + ": a quantum intrinsic the reader does not know; it reads " + gate_name_list());
  }
  bool adjoint = false;
  if (form == "adj") {
    adjoint = true;
  } else if (form == "ctl" || form == "ctladj") {
    return not_taken(line, text::excerpt(callee) + ": a controlled form, whose controls come in an array");
  } else if (form != "body") {
    return err("Q706", line,
               text::excerpt(callee) + ": the form `" + std::string(form) + "` is not one the reader knows");
  }
  // With one angle and two qubits, three arguments are wanted. The exact count is what lets the
  // loops below index `args` without further tests.
  const std::size_t wanted = std::size_t{row->params} + row->qubits;
  if (args.size() != wanted) {
    return err(
        "Q700", line,
        text::excerpt(callee) + " takes " + std::to_string(wanted) + " arguments, not " + std::to_string(args.size()));
  }
  std::vector<double> angles;
  for (std::size_t i = 0; i < row->params; ++i) {
    const std::string_view text = arg_value(args[i]);
    KIV_TRY(const Val v, value(text, path, line));
    // Integer angles are widened to double. Booleans, infinities and NaN fall through to the
    // refusal, which also stops an infinite result that `compute` folded from a division by 0.
    if (const auto* n = std::get_if<val::Int>(&v)) {
      angles.push_back(static_cast<double>(n->value));
    } else if (const auto* f = std::get_if<val::Float>(&v); f != nullptr && std::isfinite(f->value)) {
      angles.push_back(f->value);
    } else {
      return err("Q707", line, "the angle " + text::excerpt(text) + " is not a finite number known on reading");
    }
  }
  std::vector<std::uint32_t> qubits;
  for (std::size_t i = row->params; i < wanted; ++i) {
    KIV_TRY(const std::uint32_t q, qubit(arg_value(args[i]), line));
    // A gate on the same qubit twice has no meaning, for example a `cx` whose control is its own
    // target.
    if (std::find(qubits.begin(), qubits.end(), q) != qubits.end()) {
      return err("Q707", line, text::excerpt(callee) + ": qubit " + std::to_string(q) + " named twice");
    }
    if (allowed.profile == Profile::Base && path.measured(q)) {
      return forbidden(line, "a gate on qubit " + std::to_string(q) + " after its measurement");
    }
    qubits.push_back(q);
  }
  // Marked only after every operand has passed its checks; the mark is what forbids a later reset
  // in the base profile.
  for (std::uint32_t q : qubits) path.touched(q) = 1;
  // Counts angles that are no binary fraction of a turn.
  for (double theta : angles) {
    if (!dyadic_turn(theta)) ++arbitrary_angles;
  }
  if (self_inverse(row->qasm)) adjoint = false;
  std::vector<emit::Stmt> made = portable(row->qasm, angles, qubits, adjoint);
  // One QIR gate may become several statements, so the number made is added, and it is taken
  // before they are moved out.
  statements += made.size();
  for (emit::Stmt& s : made) body.push_back(std::move(s));
  return Unit{};
}

// Reached from both prefixes, as the read exists as a quantum intrinsic and as a runtime function.
// No statement is emitted: the result becomes a condition that later lines may combine.
Done Reader::read_result(std::span<const std::string_view> args, const std::optional<std::string>& destination,
                           std::uint32_t line, Path& path) {
  if (allowed.profile == Profile::Base) return forbidden(line, "reading a result");
  KIV_TRY(const std::uint32_t r, result(args.empty() ? std::string_view{} : arg_value(args[0]), line));
  // The pair names the result and the measurement it stands for at this moment. If result 0 is
  // read after its first measurement, {0, 1} is stored and stays so when a second one raises the
  // generation to 2.
  if (destination) path.vals.insert_or_assign(*destination, Val{val::Bool{Cond::bit(r), {{r, path.generation(r)}}}});
  return Unit{};
}

// Emits no statements, hence no `body` among its parameters. Its effects are values on the path,
// recorded results and notes.
Done Reader::runtime(std::string_view callee, std::string_view name, std::span<const std::string_view> args,
                       const std::optional<std::string>& destination, std::uint32_t line, Path& path) {
  const bool adaptive = allowed.profile == Profile::Adaptive;
  // Picks the message for allocation calls: legal but not taken when the adaptive module declared
  // the capability, forbidden otherwise.
  const auto dynamic = [&](bool flag) -> Done {
    if (adaptive && flag) return not_taken(line, text::excerpt(callee) + " (dynamic allocation)");
    return forbidden(line, text::excerpt(callee) + " (its module flags do not declare dynamic management)");
  };
  const auto is = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (is({"initialize", "tuple_record_output", "array_record_output"})) return Unit{};
  if (name == "read_result") return read_result(args, destination, line, path);
  if (name == "result_get_one") {
    if (!adaptive) return forbidden(line, "reading a result");
    // A marker and not a number: `result_equal` looks for it to recognise a comparison with one,
    // the older way of reading a result.
    if (destination) path.vals.insert_or_assign(*destination, Val{val::One{}});
    return Unit{};
  }
  if (name == "result_get_zero") return not_taken(line, callee);
  if (name == "result_equal") {
    if (!adaptive) return forbidden(line, "comparing results");
    // Built ahead because it answers both a wrong argument count and a comparison without a known
    // one.
    const Diagnostic two_measured = not_taken(line, text::excerpt(callee) + " between two measured results");
    if (args.size() != 2) return two_measured;
    const std::string_view a = arg_value(args[0]);
    const std::string_view b = arg_value(args[1]);
    const auto is_one = [&](std::string_view text) {
      const auto found = path.vals.find(text);
      return found != path.vals.end() && std::holds_alternative<val::One>(found->second);
    };
    std::string_view operand;
    // Equality is symmetric, so the constant may stand on either side. The other operand must then
    // be a constant result index, and the comparison is simply that bit: equal to one means the
    // bit is 1.
    if (is_one(b)) {
      operand = a;
    } else if (is_one(a)) {
      operand = b;
    } else {
      return two_measured;
    }
    KIV_TRY(const std::uint32_t r, result(operand, line));
    if (destination) {
      path.vals.insert_or_assign(*destination, Val{val::Bool{Cond::bit(r), {{r, path.generation(r)}}}});
    }
    return Unit{};
  }
  if (name == "result_record_output") {
    KIV_TRY(const std::uint32_t r, result(args.empty() ? std::string_view{} : arg_value(args[0]), line));
    // Kept in call order with repeats, since the order of the recording calls is the order of the
    // output.
    recorded.push_back(r);
    return Unit{};
  }
  if (is({"bool_record_output", "int_record_output", "double_record_output", "float_record_output"})) {
    notes.push_back(
        err("Q721", line,
            text::excerpt(callee) +
                ": a classical value recorded as output is not carried; the program's bits are its results"));
    return Unit{};
  }
  if (is({"qubit_allocate", "qubit_array_allocate", "qubit_release", "qubit_array_release"})) {
    return dynamic(allowed.dynamic_qubit_management);
  }
  if (is({"result_allocate", "result_release"})) return dynamic(allowed.dynamic_result_management);
  if (is({"result_array_allocate", "result_array_release", "result_array_record_output"})) {
    return dynamic(allowed.arrays);
  }
  return err("Q706", line, text::excerpt(callee) + ": a runtime function the reader does not take");
}

// Splits an instruction such as `%s = add nsw i32 %a, 1` into destination, opcode, type and
// operands. Profile rules are tested on the opcode alone, before anything is parsed further.
Done Reader::plain(std::string_view text, std::uint32_t line, Path& path) {
  const std::size_t eq = text.find('=');
  const std::string_view left = eq == std::string_view::npos ? std::string_view{} : trim_ascii(text.substr(0, eq));
  if (!left.starts_with('%')) {
    return err("Q706", line, "`" + text::excerpt(text) + "`: an instruction the reader does not know");
  }
  const std::string destination(left);
  const std::string_view right = trim_ascii(text.substr(eq + 1));
  const auto right_words = spaced_words(right);
  const std::string_view opcode = right_words.empty() ? std::string_view{} : right_words[0].second;
  const bool adaptive = allowed.profile == Profile::Adaptive;
  // A `phi` picks its value by the block control came from, which the values held for one path
  // cannot express.
  if (opcode == "phi") {
    if (adaptive) return not_taken(line, "a `phi` (a value that depends on the path taken)");
    return forbidden(line, "a `phi`");
  }
  // Memory and aggregate instructions count as array use, so the `arrays` flag decides between the
  // two refusals.
  for (std::string_view memory : {"load", "store", "alloca", "getelementptr", "extractvalue", "insertvalue"}) {
    if (opcode != memory) continue;
    if (adaptive && allowed.arrays) return not_taken(line, "`" + std::string(opcode) + "` (arrays)");
    return forbidden(line, "`" + std::string(opcode) + "`");
  }
  if (!adaptive) return forbidden(line, "the classical instruction `" + std::string(opcode) + "`");

  static constexpr std::string_view kFlagWords[] = {"nuw", "nsw", "exact", "fast", "nnan", "ninf",
                                                    "nsz", "arcp", "contract", "afn", "reassoc", "disjoint"};
  const std::string_view after_opcode = trim_ascii(right.substr(opcode.size()));
  const bool compares = opcode == "icmp" || opcode == "fcmp";
  std::string_view predicate;
  std::string_view type;
  // Skips flags that only promise something to the optimiser. In `icmp eq i32 %a, 4` the first
  // word left is the predicate `eq` and the next the type `i32`; other opcodes have no predicate,
  // so it stays empty.
  for (const auto& [start, word] : spaced_words(after_opcode)) {
    if (std::find(std::begin(kFlagWords), std::end(kFlagWords), word) != std::end(kFlagWords)) continue;
    if (compares && predicate.empty()) {
      predicate = word;
      continue;
    }
    type = word;
    break;
  }
  const std::size_t type_at = type.empty() ? std::string_view::npos : after_opcode.find(type);
  const std::string_view operand_text =
      type_at == std::string_view::npos ? std::string_view{} : trim_ascii(after_opcode.substr(type_at + type.size()));
  std::string_view type_word = type;
  // In some forms a comma sticks to the type word and would spoil the comparison with `i1` and the
  // declared types.
  if (type_word.ends_with(',')) type_word.remove_suffix(1);

  // Booleans may depend on measurements and are kept as formulas. Other opcodes on `i1`, such as
  // `zext i1 %c to i64`, go to `compute`, which needs a constant.
  if (type_word == "i1") {
    const bool logic = opcode == "and" || opcode == "or" || opcode == "xor" || opcode == "icmp";
    const std::vector<std::string_view> pieces = split_top(after_opcode);
    // The first type of a `select` is that of its condition, `i1` in any case, so the type of the
    // first choice decides.
    const bool boolean_select = opcode == "select" && pieces.size() > 1 && pieces[1].starts_with("i1 ");
    if (logic || boolean_select) {
      return condition(opcode, predicate, after_opcode, split_top(operand_text), destination, line, path);
    }
  }
  return compute(opcode, predicate, type_word, operand_text, destination, line, path);
}

// Builds a formula over measured bits from formulas already on the path. All operands must be
// boolean, and the result is stored even when it is constant.
Done Reader::condition(std::string_view opcode, std::string_view predicate, std::string_view after_opcode,
                         std::span<const std::string_view> operands, const std::string& destination,
                         std::uint32_t line, Path& path) const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
  const auto boolean = [&](std::string_view text) -> Result<Cond, Diagnostic> {
    // The operands of a `select` still carry their type, those of the other instructions do not;
    // dropping `i1` here serves both.
    const std::string_view bare = without_i1(text);
    KIV_TRY(Val v, value(bare, path, line));
    if (auto* b = std::get_if<val::Bool>(&v)) {
      reads.insert(reads.end(), b->reads.begin(), b->reads.end());
      return std::move(b->cond);
    }
    // An integer literal counts by its lowest bit, as `i1` has only one. So `xor i1 %a, -1`, the
    // usual way to negate, becomes an exclusive or with true.
    if (const auto* n = std::get_if<val::Int>(&v)) return Cond::constant((n->value & 1) != 0);
    return err("Q707", line, text::excerpt(bare) + ": not a boolean");
  };
  Cond made = Cond::constant(false);
  if (opcode == "select") {
    // Cutting after the first `i1` leaves the condition and the two choices, as in `%c, i1 %a, i1
    // %b`.
    const std::size_t i1 = after_opcode.find("i1");
    const std::vector<std::string_view> pieces = split_top(after_opcode.substr(i1 + 2));
    if (pieces.size() != 3) return err("Q700", line, "a `select` that does not read");
    KIV_TRY(Cond c, boolean(pieces[0]));
    KIV_TRY(Cond a, boolean(pieces[1]));
    KIV_TRY(Cond b, boolean(pieces[2]));
    // Made before `c` is moved into the first half. The formula is (c and a) or (not c and b):
    // with c true, a false and b true it gives false, which is a.
    Cond not_c = Cond::not_(c);
    made = Cond::or_(Cond::and_(std::move(c), std::move(a)), Cond::and_(std::move(not_c), std::move(b)));
  } else {
    if (operands.size() != 2) {
      return err("Q700", line, "`" + std::string(opcode) + "` with " + std::to_string(operands.size()) + " operands");
    }
    KIV_TRY(Cond a, boolean(operands[0]));
    KIV_TRY(Cond b, boolean(operands[1]));
    if (opcode == "and") {
      made = Cond::and_(std::move(a), std::move(b));
    } else if (opcode == "or") {
      made = Cond::or_(std::move(a), std::move(b));
    } else if (opcode == "xor" || (opcode == "icmp" && predicate == "ne")) {
      made = Cond::xor_(std::move(a), std::move(b));
    } else if (predicate == "eq") {
      // Two booleans are equal exactly when their exclusive or is false.
      made = Cond::not_(Cond::xor_(std::move(a), std::move(b)));
    } else {
      return not_taken(line, "`icmp " + std::string(predicate) + "` on booleans");
    }
  }
  // Both operands may have read the same measurement; sorting first brings equal pairs together,
  // which `unique` needs.
  std::sort(reads.begin(), reads.end());
  reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
  // A `select` uses its condition twice, so a chain of them grows fast. Testing before storing
  // means that no later line can build on a formula past the limit.
  if (!emit::cond_fits(made)) {
    return not_taken(line, "a condition of more than 1024 terms or nested deeper than 30");
  }
  path.vals.insert_or_assign(destination, Val{val::Bool{std::move(made), std::move(reads)}});
  return Unit{};
}

// Folds arithmetic on values known while reading; nothing is emitted. The type must be declared in
// the module flags, then the operands are looked up, then the opcode is applied.
Done Reader::compute(std::string_view opcode, std::string_view predicate, std::string_view type,
                       std::string_view operand_text, const std::string& destination, std::uint32_t line,
                       Path& path) const {
  const auto one_of = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), opcode) != names.end();
  };
  const bool integers = one_of({"add", "sub", "mul", "and", "or", "xor", "shl", "lshr", "ashr", "udiv", "sdiv",
                                "urem", "srem", "icmp", "zext", "sext", "trunc", "fptosi", "fptoui"});
  const bool floats = one_of({"fadd", "fsub", "fmul", "fdiv", "fneg", "fpext", "sitofp", "uitofp", "fptrunc", "fcmp"});
  if (!integers && !floats) {
    return err("Q706", line, "`" + std::string(opcode) + "`: an instruction the adaptive profile does not list");
  }
  std::string_view tested = type;
  // For a conversion the type produced is the one tested: `zext i1 %c to i64` needs `i64`
  // declared, not `i1`. That is also why `fptosi` is listed with the integers and `sitofp` with
  // the floats.
  const bool conversion = one_of({"zext", "sext", "trunc", "fpext", "fptrunc", "sitofp", "uitofp", "fptosi", "fptoui"});
  if (conversion) {
    if (const std::size_t to = operand_text.rfind(" to "); to != std::string_view::npos) {
      tested = trim_ascii(operand_text.substr(to + 4));
    }
  }
  const std::vector<std::string>& declared = integers ? allowed.int_computations : allowed.float_computations;
  if (std::find(declared.begin(), declared.end(), tested) == declared.end()) {
    return forbidden(line, std::string("computation on ") + (integers ? "integers" : "floats") + " of type " +
                               text::excerpt(tested) + " (its module flags do not declare it)");
  }
  std::vector<Val> operands;
  for (std::string_view piece : split_top(operand_text)) {
    // Cuts the target type off a conversion's operand, `%c to i64` giving `%c`. Without ` to ` the
    // search gives `npos` and the whole piece is kept.
    auto v = value(piece.substr(0, piece.find(" to ")), path, line);
    // Replaces the reason `value` gives, so each operand it refuses is reported as Q705 here.
    if (!v) return not_taken(line, "a classical value computed from a measurement, used anywhere but a condition");
    operands.push_back(std::move(v).value());
  }
  const Diagnostic unknown = not_taken(line, "`" + std::string(opcode) + "` on a value not known on reading");
  const auto integer = [&](std::size_t i) -> std::optional<i128> {
    if (i >= operands.size()) return std::nullopt;
    if (const auto* n = std::get_if<val::Int>(&operands[i])) return n->value;
    const auto* b = std::get_if<val::Bool>(&operands[i]);
    // A boolean serves as a number only when its condition is constant; one that depends on a
    // measured bit gives no value and leads to `unknown`.
    if (b != nullptr && b->cond.kind() == Cond::Kind::Const) return b->cond.value() ? 1 : 0;
    return std::nullopt;
  };
  const auto number = [&](std::size_t i) -> std::optional<double> {
    if (i >= operands.size()) return std::nullopt;
    if (const auto* f = std::get_if<val::Float>(&operands[i])) return f->value;
    // Lets `sitofp` and float arithmetic take integers. The conversion rounds above 2^53.
    if (const auto* n = std::get_if<val::Int>(&operands[i])) return static_cast<double>(n->value);
    return std::nullopt;
  };
  const auto define = [&](Val v) {
    path.vals.insert_or_assign(destination, std::move(v));
    return Unit{};
  };

  if (integers && (opcode == "fptosi" || opcode == "fptoui")) {
    const auto a = number(0);
    if (!a) return unknown;
    return define(val::Int{saturated(*a)});
  }
  if (integers) {
    const auto a = integer(0);
    if (!a) return unknown;
    if (one_of({"zext", "sext", "trunc"})) return define(val::Int{*a});
    const auto b = integer(1);
    // Conversions have already returned, so a missing second operand means a value that is not
    // known, or one that was not written.
    if (!b) return unknown;
    const i128 x = *a;
    const i128 y = *b;
    if (opcode == "add") return define(val::Int{wrap_add(x, y)});
    if (opcode == "sub") return define(val::Int{wrap_sub(x, y)});
    if (opcode == "mul") return define(val::Int{wrap_mul(x, y)});
    if (opcode == "and") return define(val::Int{x & y});
    if (opcode == "or") return define(val::Int{x | y});
    if (opcode == "xor") return define(val::Int{x ^ y});
    // C++ leaves a shift by a negative count or by 128 and more undefined, so these are caught
    // before shifting. The left shift goes through the unsigned type so that no sign bit is
    // shifted out of a signed value.
    const bool in_range = y >= 0 && y < 128;
    if (opcode == "shl") {
      return define(val::Int{in_range ? static_cast<i128>(static_cast<u128>(x) << static_cast<int>(y)) : 0});
    }
    if (opcode == "lshr" || opcode == "ashr") return define(val::Int{in_range ? x >> static_cast<int>(y) : 0});
    if (one_of({"udiv", "sdiv", "urem", "srem"})) {
      // Refused outright: integer division by 0 is undefined in LLVM and in C++, so there is no
      // value to fold.
      if (y == 0) return err("Q707", line, "division by zero");
      const bool quotient = opcode == "udiv" || opcode == "sdiv";
      // The least value over −1 is the one quotient past the range: it wraps
      // to itself, and the remainder is 0.
      if (x == kLeastI128 && y == -1) return define(val::Int{quotient ? kLeastI128 : 0});
      return define(val::Int{quotient ? x / y : x % y});
    }
    // icmp on integers
    bool holds = false;
    if (predicate == "eq") {
      holds = x == y;
    } else if (predicate == "ne") {
      holds = x != y;
    } else if (predicate == "slt" || predicate == "ult") {
      holds = x < y;
    } else if (predicate == "sle" || predicate == "ule") {
      holds = x <= y;
    } else if (predicate == "sgt" || predicate == "ugt") {
      holds = x > y;
    } else if (predicate == "sge" || predicate == "uge") {
      holds = x >= y;
    } else {
      return err("Q700", line, "`icmp " + std::string(predicate) + "`");
    }
    // The comparison is settled while reading, so it is stored as a constant that rests on no
    // measurement, with an empty list of reads.
    return define(val::Bool{Cond::constant(holds), {}});
  }
  if (opcode == "fcmp") return unknown;
  const auto a = number(0);
  if (!a) return unknown;
  if (opcode == "fneg") return define(val::Float{-*a});
  if (one_of({"fpext", "sitofp", "uitofp"})) return define(val::Float{*a});
  if (opcode == "fptrunc") {
    // Past the largest single by half a step or more, the rounding is ∞.
    constexpr double kSingleOverflow = 3.4028235677973366e38;
    // Caught before the cast, as converting a double outside the range of `float` is undefined in
    // C++.
    if (std::fabs(*a) >= kSingleOverflow) return define(val::Float{std::copysign(HUGE_VAL, *a)});
    // Going through `float` and back does the rounding: 0.1 becomes about 0.10000000149.
    return define(val::Float{static_cast<double>(static_cast<float>(*a))});
  }
  const auto b = number(1);
  if (!b) return unknown;
  if (opcode == "fadd") return define(val::Float{*a + *b});
  if (opcode == "fsub") return define(val::Float{*a - *b});
  if (opcode == "fmul") return define(val::Float{*a * *b});
  // Division by 0 is not refused here: it gives an infinity or NaN, which `quantum` refuses if it
  // is used as an angle.
  return define(val::Float{*a / *b});
}

// Whether θ is a whole multiple of 2π / 2^k for some k up to 32.
bool dyadic_turn(double theta) {
  // The angle as a fraction of a full turn. `fmod` keeps the sign, so a negative fraction is moved
  // up by one turn: -π/2 gives -0.25 and then 0.75.
  double t = std::fmod(theta / 6.283185307179586, 1.0);
  if (t < 0) t += 1;
  double scale = 1;
  for (int k = 0; k <= 32; ++k) {
    const double scaled = t * scale;
    // The tolerance grows with `scale`, so it stays 1e-14 of a turn for every k. For π/4 the
    // fraction is 0.125, which reaches 1 at k = 3. For θ = 1 it is about 0.159, still far from a
    // whole number at k = 32, so the answer is false.
    if (std::fabs(scaled - std::round(scaled)) <= 1e-14 * scale) return true;
    scale *= 2;
  }
  return false;
}

}  // namespace kiv_zuverur::engine::formats::qir
