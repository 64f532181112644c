/*
 * Holds the tables of engine calls and views an answer may use and checks a statement's arguments
 * against them. `check_args` walks a signature's arguments in order and hands each to a `Checker`,
 * which records in the caller's `Need` the names used, listed or missing and the faults found. A
 * fault that spoils the statement goes to `own` and ends the walk; one that costs just a list item
 * or surplus arguments goes to `diags` and the walk goes on. A name not yet declared is no fault
 * here: it is noted as missing and left to the caller.
 */
#include "engine/answer/signatures.hpp"

#include <algorithm>
#include <limits>

namespace kiv_zuverur::engine::answer {

namespace {

using syntax::Expr;
using V = Expr::Variant;

constexpr Arg kProgram{ArgKind::ProgramName, "program", true};

// Arguments are matched by position, so their order here is the order an answer writes them in. To
// give noise without a seed, null goes in the seed's place: `check_args` treats it as absent.
constexpr Arg kSample[] = {kProgram,
                           {ArgKind::WholeNumber, "shots", true},
                           {ArgKind::WholeNumber, "seed", false},
                           {ArgKind::Noise, "noise", false}};
constexpr Arg kExpect[] = {kProgram, {ArgKind::StringList, "observables", true}};
constexpr Arg kAmplitudes[] = {kProgram, {ArgKind::StringList, "states", true}};
constexpr Arg kState[] = {kProgram, {ArgKind::WholeNumber, "qubit", true}};
constexpr Arg kCheck[] = {kProgram,
                          {ArgKind::Intent, "intent", true},
                          {ArgKind::Number, "tolerance", false},
                          {ArgKind::Noise, "noise", false}};
constexpr Arg kEquivalent[] = {kProgram, {ArgKind::ProgramName, "reference", true}};
constexpr Arg kProgramOnly[] = {kProgram};
// The qubit here is a string, while the one in `kState` is a whole number.
constexpr Arg kEstimate[] = {kProgram, {ArgKind::String, "qubit", false}, {ArgKind::Number, "budget", false}};
constexpr Arg kCompile[] = {kProgram, {ArgKind::Number, "epsilon", false}};
// A StatementList and a ViewList are both lists of names; `list_item` decides which kinds of
// statement each one takes.
constexpr Arg kSeal[] = {{ArgKind::StatementList, "statements", true}};

constexpr Arg kChildren[] = {{ArgKind::ViewList, "children", true}};
constexpr Arg kText[] = {{ArgKind::String, "text", true}};
// Builds the single argument of a view that shows an engine call's answer. `call` must be the name
// of a row in CALLS, since `inner_call` treats a missing row as an internal fault.
constexpr Arg kShows(std::string_view name, std::string_view call) { return {ArgKind::EngineCall, name, true, call}; }
constexpr Arg kHistogram[] = {kShows("sample", "Sample")};
constexpr Arg kExpectation[] = {kShows("values", "Expect")};
constexpr Arg kAmplitudesView[] = {kShows("values", "Amplitudes")};
constexpr Arg kBloch[] = {kShows("state", "State")};
constexpr Arg kVerdict[] = {kShows("check", "Check")};
constexpr Arg kEquivalence[] = {kShows("check", "Equivalent")};
constexpr Arg kCritiqueView[] = {kShows("critique", "Critique")};
constexpr Arg kEstimateView[] = {kShows("estimate", "Estimate")};
constexpr Arg kCompileView[] = {kShows("compiled", "Compile")};
constexpr Arg kPlanView[] = {kShows("plan", "Plan")};
constexpr Arg kReceipt[] = {kShows("seal", "Seal")};

std::optional<Signature> find_row(std::span<const Signature> rows, std::string_view name) {
  auto row = std::find_if(rows.begin(), rows.end(), [&](const Signature& s) { return s.name == name; });
  if (row == rows.end()) return std::nullopt;
  return *row;
}

void add_once(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Checks one view's or call's arguments; the state shared by every argument.
struct Checker {
  const Signature& signature;
  // The name that messages begin with: a view's bare name, such as Histogram, or a call's with its
  // sign, such as @Sample.
  std::string_view who;
  // Gives each diagnostic its name and line. For a call written inside a view this is still the
  // view's statement.
  const Stmt& statement;
  const Table& table;
  // A reference, so the const methods below can still write to the caller's record.
  Need& need;

  Diag diag(std::string message, std::string_view code, std::uint32_t column) const {
    return Diag{std::move(message), statement.name, std::string(code), statement.line, column};
  }

  // Records the name as used or listed; its entry when it is declared.
  const Declared* lookup(const std::string& name, bool listed) const {
    // The name is recorded before the search, so an undeclared one stands in `missing` as well as
    // in `uses` or `lists`.
    add_once(listed ? need.lists : need.uses, name);
    auto found = table.find(name);
    if (found != table.end()) return &found->second;
    add_once(need.missing, name);
    return nullptr;
  }

  // Returns false so that a check can report and fail in one return statement. `check_args` stops
  // at the first false, which leaves this fault as the statement's own.
  bool wrong(const Arg& arg, const Expr& expr, const std::string& description) const {
    need.own = diag(std::string(who) + "'s " + std::string(arg.name) + " takes " + arg.what() + ", not " + description,
                    "J104", expr.column);
    return false;
  }

  // A name that must be declared as `kind` (or not yet declared at all).
  // `ref` is the name written, `at` the argument it stands in.
  bool named(const Arg& arg, const Expr& at, const Expr& ref, Kind kind, std::string_view otherwise) const {
    // The two differ for an intent such as {"prepares": x}: the message names x, but the column is
    // that of the whole object.
    const Declared* d = lookup(ref.name, false);
    if (d == nullptr || d->kind == kind) return true;
    return wrong(arg, at, ref.name + ", which is not " + std::string(otherwise));
  }

  // For Histogram, which takes @Sample, another known call such as @Expect gives J104, and a call
  // that is in no table gives J102. A name passes when it is undeclared or declared as a bare
  // @Sample call; a view that contains one does not count.
  bool engine_call(const Arg& arg, const Expr& expr) const {
    if (expr.is(V::Call)) {
      if (expr.name == arg.call) return inner_call(expr);
      if (call(expr.name)) return wrong(arg, expr, "@" + expr.name);
      need.own = diag("no engine call @" + expr.name + ": " + std::string(who) + " takes @" + std::string(arg.call) + "(...)",
                      "J102", expr.column);
      return false;
    }
    if (!expr.is(V::Ref)) return wrong(arg, expr, describe(expr));
    const Declared* d = lookup(expr.name, false);
    if (d == nullptr || (d->kind == Kind::Call && d->call == arg.call)) return true;
    return wrong(arg, expr, expr.name + ", which is not @" + std::string(arg.call) + "(...)");
  }

  // Checks the inner call with a fresh `Need` and merges it into the view's. No row of CALLS has
  // an EngineCall argument, so this goes one level deep. The names and diagnostics are merged
  // before `own` is looked at, so they are kept even when the call is faulty.
  bool inner_call(const Expr& expr) const {
    auto signature_of = call(expr.name);
    if (!signature_of) internal_fault("every call a view takes is in CALLS");
    Need inner;
    check_args(*signature_of, "@" + expr.name, expr.items, expr.column, statement, table, inner);
    for (const auto& n : inner.uses) add_once(need.uses, n);
    // A plain append brings in no duplicates: a view that takes a call has no other argument, so
    // its own `lists` is still empty here.
    need.lists.insert(need.lists.end(), inner.lists.begin(), inner.lists.end());
    for (const auto& n : inner.missing) add_once(need.missing, n);
    need.diags.insert(need.diags.end(), inner.diags.begin(), inner.diags.end());
    if (inner.own) {
      need.own = std::move(inner.own);
      return false;
    }
    return true;
  }

  bool intent(const Arg& arg, const Expr& expr) const {
    static const std::string neither =
        R"(an object that is neither a distribution of bit strings nor {"equivalent" | "prepares": name})";
    if (expr.is(V::Ref)) return named(arg, expr, expr, Kind::Program, "a program");
    if (!expr.is(V::Object)) return wrong(arg, expr, describe(expr));
    // These two keys are tried before the distribution and need a name as their value:
    // {"prepares": 0.5} is refused.
    if (expr.items.size() == 1 && (expr.keys[0] == "prepares" || expr.keys[0] == "equivalent")) {
      if (!expr.items[0].is(V::Ref)) return wrong(arg, expr, neither);
      return named(arg, expr, expr.items[0], Kind::Program, "a program");
    }
    auto bits = [](const std::string& key) {
      return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c == '0' || c == '1'; });
    };
    // {"00": 0.5, "11": 0.5} passes: each key is made of 0 and 1 and each value is a number. The
    // test for an empty object is needed because all_of is true of nothing. The sum of the values
    // is not looked at here.
    const bool distribution = !expr.items.empty() && std::all_of(expr.keys.begin(), expr.keys.end(), bits) &&
                              std::all_of(expr.items.begin(), expr.items.end(), [](const Expr& v) { return v.is_number(); });
    return distribution || wrong(arg, expr, neither);
  }

  // Returns nothing because a bad item costs only itself: it is reported in `diags`, and the rest
  // of the list stands.
  void list_item(const Arg& arg, const Expr& item) const {
    const bool seal = arg.kind == ArgKind::StatementList;
    if (!item.is(V::Ref)) {
      need.diags.push_back(
          diag(std::string(who) + " lists " + describe(item) + ", which is not a statement's name: left out", "J104", item.column));
      return;
    }
    const Declared* d = lookup(item.name, true);
    if (d == nullptr) return;
    std::string_view is;
    // A layout takes views and refuses bare calls; a seal takes bare calls, and views that have a
    // call. So a Text view named in a seal is left out with "a seal lists note, which is a view it
    // does not take: left out".
    switch (d->kind) {
      case Kind::Program:
        return;
      case Kind::View:
        if (!seal || d->call) return;
        is = "a view";
        break;
      case Kind::Call:
        if (seal) return;
        is = "an engine call (name a view of it)";
        break;
      case Kind::Value:
        is = "a value";
        break;
    }
    // `lookup` has already put the name in `lists`; without this the refused item would still
    // count as listed.
    std::erase(need.lists, item.name);
    need.diags.push_back(diag(std::string(seal ? "a seal" : "the root") + " lists " + item.name + ", which is " +
                                  std::string(is) + " it does not take: left out",
                              "J104", item.column));
  }

  // False means that `need.own` has been set. A list argument gives true even when some of its
  // items were left out.
  bool check(const Arg& arg, const Expr& expr) const {
    switch (arg.kind) {
      case ArgKind::ProgramName:
        if (expr.is(V::Ref)) return named(arg, expr, expr, Kind::Program, "a program");
        return wrong(arg, expr, describe(expr));
      case ArgKind::EngineCall:
        return engine_call(arg, expr);
      case ArgKind::WholeNumber:
      case ArgKind::Number:
      case ArgKind::String: {
        // A name is accepted if it is declared as a value, or not declared yet; whether that value
        // is a number or a string is not looked at here.
        if (expr.is(V::Ref)) return named(arg, expr, expr, Kind::Value, "a value");
        const auto* u = std::get_if<std::uint64_t>(&expr.value);
        // Whole numbers must fit a signed 64-bit integer: 1000 passes, while 9223372036854775808
        // is one past the limit and fails. A number held as a floating-point value is not whole,
        // whatever its fraction.
        const bool whole = std::holds_alternative<std::int64_t>(expr.value) ||
                           (u != nullptr && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        const bool fits = arg.kind == ArgKind::WholeNumber ? expr.is(V::Value) && whole
                          : arg.kind == ArgKind::Number    ? expr.is_number()
                                                           : expr.string() != nullptr;
        return fits || wrong(arg, expr, describe(expr));
      }
      case ArgKind::StringList: {
        // A lone string is taken as well as a list, so @Expect(bell, "Z0") passes like
        // @Expect(bell, ["Z0"]). An empty list passes too.
        const bool strings = expr.string() != nullptr ||
                             (expr.is(V::List) && std::all_of(expr.items.begin(), expr.items.end(),
                                                              [](const Expr& e) { return e.string() != nullptr; }));
        return strings || wrong(arg, expr, describe(expr));
      }
      case ArgKind::Intent:
        return intent(arg, expr);
      case ArgKind::Noise:
        if (expr.is(V::Ref)) return named(arg, expr, expr, Kind::Value, "a value");
        // The values must be numbers; the keys are not checked here, and an empty object passes.
        if (expr.is(V::Object) &&
            std::all_of(expr.items.begin(), expr.items.end(), [](const Expr& v) { return v.is_number(); })) {
          return true;
        }
        return wrong(arg, expr, describe(expr));
      case ArgKind::StatementList:
      case ArgKind::ViewList:
        if (!expr.is(V::List)) return wrong(arg, expr, describe(expr));
        for (const Expr& item : expr.items) list_item(arg, item);
        return true;
    }
    return true;
  }
};

}  // namespace

// The size is part of the type, so a new call needs the count raised with its row. Each call here
// is shown by one view in VIEWS, through the name given to `kShows`.
const std::array<Signature, 11> CALLS = {{
    {"Sample", kSample,
     "Run the program for this many shots (at this seed, 1 when none is given; under this noise, none when none is "
     "given): its counts, method and accuracy."},
    {"Expect", kExpect, "Pauli expectation values, as [\"Z0 Z1\", \"X0\"]."},
    {"Amplitudes", kAmplitudes, "Amplitudes of basis states, as bit strings with qubit n−1 first."},
    {"State", kState, "One qubit's reduced state after every gate, before the final measurements."},
    {"Check", kCheck, "The engine's verdict on the program against what it must do (under this noise, when given)."},
    {"Equivalent", kEquivalent, "The equivalence ladder: the same circuit up to a global phase?"},
    {"Critique", kProgramOnly, "The program's measures and smells."},
    {"Estimate", kEstimate,
     "Logical counts, physical qubits, runtime and factories on a physical qubit within an error budget."},
    {"Compile", kCompile, "Compile to Clifford+T within ε, every pass checked, with a certificate."},
    {"Plan", kProgramOnly, "The method a run of 1024 shots would take, and why."},
    {"Seal", kSeal, "A receipt over the programs and the engine's answers named, signed by the host's key."},
}};

// Answer, Text and Circuit take no engine call; the other eleven take one each. Names such as
// Critique and Plan stand in both tables, which is why views and calls are looked up separately.
const std::array<Signature, 14> VIEWS = {{
    {"Answer", kChildren, "The root: the views it lists, in order."},
    {"Text", kText, "A line of prose. A number in it is the model's, so the layer warns of one (J111)."},
    {"Circuit", kProgramOnly, "The program's circuit, from the engine's layout, with the circuit in words."},
    {"Histogram", kHistogram, "The counts of a sample, as bars."},
    {"Expectation", kExpectation, "Pauli expectation values, each with its accuracy."},
    {"Amplitudes", kAmplitudesView, "Amplitudes of basis states, with each one's probability and phase."},
    {"Bloch", kBloch, "One qubit's Bloch vector and purity before the final measurements."},
    {"Verdict", kVerdict, "How far the engine checked the program against its intent: a level and a statement."},
    {"Equivalence", kEquivalence, "Whether two programs are the same circuit, and how the engine knows."},
    {"Critique", kCritiqueView, "The program's measures and smells."},
    {"Estimate", kEstimateView, "A fault-tolerant resource estimate and its frontier."},
    {"Compile", kCompileView, "The program compiled through checked passes, and the bound on its distance."},
    {"Plan", kPlanView, "The method a run would take and why."},
    {"Receipt", kReceipt, "A seal over the statements named, checked where it is shown."},
}};

std::string_view kind_word(Kind kind) {
  switch (kind) {
    case Kind::Program:
      return "program";
    case Kind::View:
      return "view";
    case Kind::Call:
      return "call";
    case Kind::Value:
      return "value";
  }
  return "value";
}

// Worded to follow "takes" in a message: J104 reads "Histogram's sample takes @Sample(...), not
// ...", and J103 reads "@Sample takes shots: a whole number".
std::string Arg::what() const {
  switch (kind) {
    case ArgKind::ProgramName:
      return "a program's name";
    case ArgKind::EngineCall:
      return "@" + std::string(call) + "(...)";
    case ArgKind::WholeNumber:
      return "a whole number";
    case ArgKind::Number:
      return "a number";
    case ArgKind::String:
      return "a string";
    case ArgKind::StringList:
      return "a list of strings";
    case ArgKind::Intent:
      return R"(an intent (a distribution as {"00": 0.5, …}, a program to equal, or {"prepares": name}))";
    case ArgKind::Noise:
      return R"(noise, as {"readout": 0.02})";
    case ArgKind::StatementList:
      return "a list of the statements to seal";
    case ArgKind::ViewList:
      return "a list of the views to lay out";
  }
  return {};
}

std::optional<Signature> view(std::string_view name) { return find_row(VIEWS, name); }
std::optional<Signature> call(std::string_view name) { return find_row(CALLS, name); }

// The other half of the J104 message, what was written instead: Circuit(5) gives "Circuit's
// program takes a program's name, not the number 5: a number in a view comes from the engine".
std::string describe(const Expr& expr) {
  switch (expr.variant) {
    case V::View:
      return "the view " + expr.name;
    case V::Call:
      return "@" + expr.name;
    case V::Ref:
      return expr.name;
    case V::Value:
      if (expr.is_number()) return "the number " + expr.literal_text() + ": a number in a view comes from the engine";
      return expr.literal_text();
    case V::List:
      return "a list";
    case V::Object:
      return "an object";
  }
  return {};
}

void check_args(const Signature& signature, std::string_view who, const std::vector<Expr>& args, std::uint32_t column,
                const Stmt& statement, const Table& table, Need& need) {
  const Checker checker{signature, who, statement, table, need};
  const std::size_t count = signature.args.size();
  // Surplus arguments do not spoil the statement. The diagnostic points at the first of them, and
  // since the loop below ends at `count`, names inside them are not recorded.
  if (args.size() > count) {
    need.diags.push_back(checker.diag(std::string(who) + " takes " + std::to_string(count) + " argument" +
                                          (count == 1 ? "" : "s") + "; the rest are left out",
                                      "J105", args[count].column));
  }
  // Runs over the signature and not over `args`, so that required arguments left off the end are
  // noticed. For @Sample(bell), shots at index 1 is past the end and gives J103 at the call's own
  // column.
  for (std::size_t i = 0; i < count; ++i) {
    const Arg& arg = signature.args[i];
    const bool absent = i >= args.size() || (args[i].is(V::Value) && std::holds_alternative<std::nullptr_t>(args[i].value));
    if (absent) {
      if (!arg.required) continue;
      need.own = checker.diag(std::string(who) + " takes " + std::string(arg.name) + ": " + arg.what(), "J103", column);
      return;
    }
    // Stopping here keeps one `own` fault per statement; names in later arguments are then not
    // recorded.
    if (!checker.check(arg, args[i])) return;
  }
}

}  // namespace kiv_zuverur::engine::answer
