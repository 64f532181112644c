/*
 * Turns one statement of a resolved answer into its JSON value, or into an error that says why it
 * has none. stmt looks the name up in two result tables, enforces the chain limit and hands a
 * Ready statement to body, which picks a view, a call or a literal by the kind of expression.
 * Arguments are made plain by lit and arg, and the request built from them goes to the Engine; a
 * name met on the way leads back into stmt. The depth counters and tables belong to one Ev.
 */
#include "engine/answer/evaluator.hpp"

#include "engine/catalog/catalog.hpp"
#include "engine/compile/request.hpp"
#include "engine/checks/critique.hpp"
#include "engine/debug/call.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/estimate/evaluate.hpp"
#include "engine/job/job.hpp"
#include "engine/refusal.hpp"
#include "engine/views/views.hpp"
#include "hash.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::answer::eval {

namespace {

using syntax::Expr;
using V = Expr::Variant;

bool is_null(const Expr& e) { return e.is(V::Value) && std::holds_alternative<std::nullptr_t>(e.value); }

// A non-negative whole number held as an unsigned integer.
std::optional<std::uint64_t> whole_number(const std::optional<Json>& value) {
  // A JSON number counts here by how it is stored: 1 passes, while 1.0 is a float and -1 a signed
  // integer, and both give nothing.
  if (!value || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

}  // namespace

Result<Job> Engine::run(const Json& request, std::uint64_t job_bytes) const {
  auto ran = job::plan_and_run_with(request, job_bytes);
  if (!ran.ok()) return std::move(ran).error();
  auto& [plan, result] = *ran;
  return Job{plan.method, plan.why, std::move(result)};
}

Result<Json> Engine::plan(const Json& request, std::uint64_t job_bytes) const {
  auto planned = catalog::plan(request, job_bytes);
  if (!planned.ok()) return std::move(planned).error();
  return planned->json();
}

Result<Json> Engine::step(const Json& request) const { return debug::call("step", request); }
Result<Json> Engine::compile(const Json& request) const { return compile::call_in(request); }
Result<Json> Engine::estimate(const Json& request) const { return estimate::call(request); }
Json Engine::critique(std::string_view text) const { return critique::critique(text); }
Json Engine::drawing(std::string_view text) const { return views::drawing(text); }

Result<Json> Engine::equivalent(std::string_view first, std::string_view second, std::uint64_t job_bytes) const {
  auto a = qasm::parse(first);
  if (!a.ok()) return Error::wrapped("the first program does not read: ", a.error());
  auto b = qasm::parse(second);
  if (!b.ok()) return Error::wrapped("the second program does not read: ", b.error());
  return equiv::equivalent_programs(*a, *b, job_bytes);
}

const Engine& Engine::built() {
  // Built on the first call, which C++ makes thread-safe, and kept to the end of the program, so
  // an Ev may hold the reference it gets by default.
  static const Engine engine;
  return engine;
}

// The answer and the engine are held by reference and must outlive the evaluator; the host is
// copied, but the key it points to is still borrowed.
Ev::Ev(const Answer& answer, Host host, const Engine& engine) : answer_(answer), host_(host), engine_(engine) {}

Result<Json> Ev::stmt(std::string_view name) {
  const auto chain_message = [&] {
    return Error{std::string(name) + " is reached through more than " + std::to_string(CHAIN_LIMIT) +
                 " statements, each naming the next: name fewer in a chain"};
  };
  // The stored height counts the statements on the longest chain from this one down, itself
  // included. With a limit of 32, a height of 5 may be reused at depth 27 (27 + 5 = 32) but is
  // refused at 28.
  if (auto s = settled_.find(name); s != settled_.end()) {
    const std::uint32_t height = s->second.second;
    if (depth_ + height > CHAIN_LIMIT) {
      cut_seen_ = true;
      return chain_message();
    }
    // A reused result still adds its height to the chain, or the caller would be stored with too
    // small a height.
    deepest_ = std::max(deepest_, depth_ + height);
    return s->second.first;
  }
  // A result that ran into the limit holds only for its own depth or deeper: cut at depth 10, it
  // is reused at 10 and 12, but at 4 there may be room, so it is computed again.
  if (auto c = cut_.find(name); c != cut_.end() && depth_ >= c->second.second) {
    cut_seen_ = true;
    return c->second.first;
  }
  if (depth_ >= CHAIN_LIMIT) {
    cut_seen_ = true;
    return chain_message();
  }
  // The counters are narrowed to this statement's own subtree, so that its height and its cut mark
  // are not mixed up with what its siblings did. The earlier values are folded back in below.
  const std::uint32_t d0 = depth_;
  const std::uint32_t deepest_before = deepest_;
  const bool cut_before = cut_seen_;
  depth_ = deepest_ = d0 + 1;
  cut_seen_ = false;

  Result<Json> result = Error{"no statement " + std::string(name)};
  if (const Checked* statement = answer_.find(name)) {
    if (statement->status != Status::Ready) {
      result = Error{std::string(name) + " is " + std::string(status_word(statement->status)) + ": nothing to run"};
    } else {
      result = body(*statement);
    }
  }

  depth_ = d0;
  const std::string key(name);
  if (cut_seen_) {
    cut_.insert_or_assign(key, std::pair{result, d0});
  } else {
    settled_.insert_or_assign(key, std::pair{result, deepest_ - d0});
  }
  // The caller must see the deepest point of its callees and a cut among them, or it would store a
  // cut result as settled.
  deepest_ = std::max(deepest_, deepest_before);
  cut_seen_ = cut_seen_ || cut_before;
  return result;
}

Result<Json> Ev::body(const Checked& statement) {
  if (const Program* p = statement.program()) {
    Json value = Json::object();
    value["qasm"] = p->text;
    value["digest"] = Answer::digest(p->text);
    return value;
  }
  const Expr& e = *statement.expr();
  switch (e.variant) {
    case V::Call:
      return call(e.name, e.items);
    case V::Value:
      return syntax::literal_json(e.value);
    case V::View:
      return view(e);
    // A list, an object or a bare name keeps its expression form here; lit gives lists and objects
    // their plain form when they are passed as arguments.
    default:
      return e.to_json();
  }
}

Result<Json> Ev::view(const Expr& e) {
  const Expr* first = e.items.empty() ? nullptr : &e.items[0];
  if (e.name == "Answer") {
    std::vector<std::string> children;
    if (first != nullptr && first->is(V::List)) first->refs(children);
    return Json{{"children", children}};
  }
  if (e.name == "Circuit") {
    auto text = program(first);
    if (!text.ok()) return std::move(text).error();
    return engine_.drawing(*text);
  }
  if (e.name == "Text") {
    // Text without an argument, or with one that lit cannot make plain, gives null instead of an
    // error.
    std::optional<Json> text = first != nullptr ? lit(*first) : std::nullopt;
    return Json{{"text", text ? *text : Json(nullptr)}};
  }
  // Any other view is worth what its call gives: Histogram(s) has the value of s, taken through
  // stmt and therefore from its table.
  if (first != nullptr && first->is(V::Call)) return call(first->name, first->items);
  if (first != nullptr && first->is(V::Ref)) return stmt(first->name);
  return Error{"this view takes an engine call"};
}

// Reads the text straight from the answer and not through stmt, so a program passed as an argument
// adds no link to the chain. A name that is undeclared, is not a program or does not read gives
// the same error.
Result<std::string> Ev::program(const Expr* expr) const {
  if (expr == nullptr || !expr->is(V::Ref)) return Error{"give a program's name"};
  const Checked* statement = answer_.find(expr->name);
  const Program* p = statement != nullptr ? statement->program() : nullptr;
  if (p == nullptr || !p->reads) return Error{expr->name + " is not a program that reads"};
  return p->text;
}

std::optional<Json> Ev::lit(const Expr& expr) {
  switch (expr.variant) {
    case V::Ref: {
      // A list or an object declared once and passed by name reaches a
      // request as the plain value it would be written in place, not as its
      // expression form.
      const Checked* named = answer_.find(expr.name);
      const Expr* declared = named != nullptr && named->status == Status::Ready ? named->expr() : nullptr;
      if (declared != nullptr && (declared->is(V::List) || declared->is(V::Object))) {
        // Following a name costs one level of the counter stmt uses, which ends a circle of lists
        // naming each other. At the limit the name gives no value.
        if (depth_ >= CHAIN_LIMIT) return std::nullopt;
        ++depth_;
        deepest_ = std::max(deepest_, depth_);
        auto plain = lit(*declared);
        --depth_;
        return plain;
      }
      auto value = stmt(expr.name);
      if (!value.ok()) return std::nullopt;
      return std::move(value).value();
    }
    case V::Value:
      return syntax::literal_json(expr.value);
    case V::List: {
      Json list = Json::array();
      for (const Expr& item : expr.items) {
        // An item without a plain value is left out, so the list gets shorter: two items of which
        // one is a view give a list of one.
        if (auto v = lit(item)) list.push_back(std::move(*v));
      }
      return list;
    }
    case V::Object: {
      Json object = Json::object();
      for (std::size_t i = 0; i < expr.items.size(); ++i) {
        if (auto v = lit(expr.items[i])) object[expr.keys[i]] = std::move(*v);
      }
      return object;
    }
    default:
      return std::nullopt;
  }
}

// Positions count from 1 and must not be 0: position 3 is args[2]. A missing argument and a null
// one look the same to the caller, so null can skip an optional one, as in @Sample(bell, 100,
// null, noise).
std::optional<Json> Ev::arg(const std::vector<Expr>& args, std::size_t position) {
  if (position > args.size()) return std::nullopt;
  auto value = lit(args[position - 1]);
  if (value && value->is_null()) return std::nullopt;
  return value;
}

Json strings(const std::optional<Json>& value) {
  if (!value) return Json::array();
  if (value->is_string()) return Json::array({*value});
  return *value;
}

Result<Json> Ev::intent(const Expr* expr) {
  // A bare program name is read like {"equivalent": NAME}, with the name kept beside the text.
  if (expr != nullptr && expr->is(V::Ref)) {
    auto text = program(expr);
    if (!text.ok()) return std::move(text).error();
    Json out = Json::object();
    out["equivalent"] = *text;
    out["name"] = expr->name;
    return out;
  }
  if (expr == nullptr || !expr->is(V::Object)) return Error{"@Check takes an intent"};
  // The value must be a name for the key to be read as a keyword; {"prepares": 0.5} falls through
  // to a distribution.
  if (expr->items.size() == 1 && (expr->keys[0] == "prepares" || expr->keys[0] == "equivalent") &&
      expr->items[0].is(V::Ref)) {
    auto text = program(&expr->items[0]);
    if (!text.ok()) return std::move(text).error();
    return Json{{expr->keys[0], *text}};
  }
  Json distribution = Json::object();
  for (std::size_t i = 0; i < expr->items.size(); ++i) {
    auto v = lit(expr->items[i]);
    // Unlike lit on an object, this keeps a key whose value is not plain and gives it null, so the
    // key is not lost from the request.
    distribution[expr->keys[i]] = v ? *v : Json(nullptr);
  }
  return Json{{"distribution", std::move(distribution)}};
}

Result<Json> Ev::job(const Json& request) {
  auto ran = engine_.run(request, host_.job_bytes);
  if (!ran.ok()) return std::move(ran).error();
  Json result = std::move(ran->result);
  // Timing would make the value differ from one evaluation to the next.
  if (result.is_object()) result.erase("elapsed_ms");
  Json value = Json::object();
  value["method"] = ran->method;
  value["why"] = ran->why;
  value["request"] = request;
  value["result"] = std::move(result);
  return value;
}

Result<Json> Ev::call(std::string_view name, const std::vector<Expr>& args) {
  const Expr* first = args.empty() ? nullptr : &args[0];
  // Seal and Equivalent are handled before the first argument is read as the one program that the
  // calls below share. An unknown call therefore reports a bad program argument first:
  // @Frobnicate(3) answers that a program's name is wanted.
  if (name == "Seal") return seal(args);
  if (name == "Equivalent") {
    auto a = program(first);
    if (!a.ok()) return std::move(a).error();
    auto b = program(args.size() > 1 ? &args[1] : nullptr);
    if (!b.ok()) return std::move(b).error();
    return engine_.equivalent(*a, *b, host_.job_bytes);
  }
  auto text = program(first);
  if (!text.ok()) return std::move(text).error();
  Json request = Json::object();
  request["qasm"] = *text;
  if (name == "Sample") {
    auto shots = args.size() > 1 && !is_null(args[1]) ? lit(args[1]) : std::nullopt;
    if (!shots || shots->is_null()) return Error{"@Sample takes the shots"};
    request["shots"] = std::move(*shots);
    auto seed = arg(args, 3);
    // An omitted or null seed becomes 1, so equal statements give equal requests.
    request["seed"] = seed ? std::move(*seed) : Json(1);
    if (auto noise = arg(args, 4)) request["noise"] = std::move(*noise);
    return job(request);
  }
  if (name == "Expect") {
    request["observables"] = strings(arg(args, 2));
    return job(request);
  }
  if (name == "Amplitudes") {
    request["amplitudes"] = strings(arg(args, 2));
    return job(request);
  }
  if (name == "State") return state(*text, args);
  if (name == "Check") {
    auto wanted = intent(args.size() > 1 ? &args[1] : nullptr);
    if (!wanted.ok()) return std::move(wanted).error();
    // The tolerance goes inside the intent, while the noise is a member of the request itself.
    if (auto tolerance = arg(args, 3)) (*wanted)["tolerance"] = std::move(*tolerance);
    request["shots"] = 1;
    request["seed"] = 1;
    request["verdict"] = true;
    request["intent"] = std::move(*wanted);
    if (auto noise = arg(args, 4)) request["noise"] = std::move(*noise);
    auto ran = job(request);
    if (!ran.ok()) return ran;
    return json::member_or_null((*ran)["result"], "verdict");
  }
  if (name == "Compile") {
    if (auto epsilon = arg(args, 2)) request["epsilon"] = std::move(*epsilon);
    return engine_.compile(request);
  }
  if (name == "Critique") return engine_.critique(*text);
  if (name == "Estimate") {
    if (auto qubit = arg(args, 2)) request["qubit"] = std::move(*qubit);
    if (auto budget = arg(args, 3)) request["budget"] = std::move(*budget);
    return engine_.estimate(request);
  }
  if (name == "Plan") {
    request["shots"] = 1024;
    return engine_.plan(request, host_.job_bytes);
  }
  return Error::coded("no engine call @" + std::string(name), "J102");
}

Result<Json> Ev::state(const std::string& text, const std::vector<Expr>& args) {
  const auto qubit = whole_number(args.size() > 1 ? lit(args[1]) : std::nullopt);
  if (!qubit) return Error{"@State takes a qubit's index"};
  auto read = qasm::parse(text);
  if (!read.ok()) return std::move(read).error();
  if (read->steps) {
    return Error{
        "@State takes a program that measures only at its end; the debugger steps through one that does not "
        "(debug_step)"};
  }
  if (*qubit >= read->qubit_count) {
    return Error{"the program has " + std::to_string(read->qubit_count) + " qubits; there is no qubit " +
                 std::to_string(*qubit)};
  }
  Json request = Json::object();
  request["qasm"] = text;
  request["to"] = read->ops.size();
  auto stepped = engine_.step(request);
  if (!stepped.ok()) return stepped;
  const Json& bloch = json::member_or_null(*stepped, "bloch");
  Json value = Json::object();
  value["qubit"] = *qubit;
  value["method"] = json::member_or_null(*stepped, "method");
  value["position"] = json::member_or_null(*stepped, "position");
  // A vector list that is missing or too short for this qubit gives null, not an error.
  value["bloch"] = bloch.is_array() && *qubit < bloch.size() ? bloch[*qubit] : Json(nullptr);
  return value;
}

Json outcome(const Result<Json>& result) {
  if (result.ok()) {
    Json out = Json::object();
    out["ok"] = true;
    out["value"] = *result;
    return out;
  }
  // Messages repeat the statement names and texts of the answer: long ones
  // are quoted as excerpts.
  Error excerpted = result.error();
  excerpted.message = text::excerpt_words(excerpted.message);
  Json out = refusal::refusal_json(excerpted);
  out["ok"] = false;
  out["error"] = excerpted.message;
  return out;
}

Result<Json> value(const Answer& answer, std::string_view name, Host host, const Engine& engine) {
  // Each call starts with empty tables. To evaluate several statements of one answer, share an Ev,
  // or a job they have in common runs once per call.
  Ev ev(answer, host, engine);
  return ev.stmt(name);
}

}  // namespace kiv_zuverur::engine::answer::eval
