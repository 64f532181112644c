#include "engine/answer/evaluator.hpp"

#include "engine/job.hpp"
#include "engine/receipt.hpp"

namespace kiv_zuverur::engine::answer::eval {

namespace {

using syntax::Expr;
using V = Expr::Variant;

}  // namespace

Result<std::pair<Json, Json>> Ev::sealed(const std::vector<Expr>& items) {
  std::vector<std::string> names;
  for (const Expr& item : items) item.refs(names);
  std::erase_if(names, [&](const std::string& n) {
    const Checked* s = answer_.find(n);
    return s == nullptr || s->status != Status::Ready;
  });
  if (names.empty()) return Error{"the seal names no statement that is ready"};
  Json statements = Json::object();
  for (const std::string& n : names) {
    auto value = stmt(n);
    if (!value.ok()) return Error{n + " cannot be sealed: " + value.error().message};
    statements[n] = std::move(value).value();
  }
  Json request = Json::object();
  request["format"] = "kiv.zuverur.answer/1";
  request["answer"] = Answer::digest(answer_.text);
  request["sealed"] = names;
  return std::pair{std::move(request), Json{{"statements", std::move(statements)}}};
}

// Without a key the seal's value is the pair alone: evaluating an answer
// never signs, so text a model wrote cannot make the engine sign anything.
Result<Json> Ev::seal(const std::vector<Expr>& args) {
  if (args.empty() || !args[0].is(V::List)) return Error{"@Seal takes a list of the statements to seal"};
  auto pair = sealed(args[0].items);
  if (!pair.ok()) return std::move(pair).error();
  auto& [request, result] = *pair;
  if (auto exact = job::exact_request(request); !exact.ok()) return exact.error();
  if (host_.key != nullptr) receipt::seal_into(*host_.key, request, result);
  Json value = Json::object();
  value["request"] = std::move(request);
  value["result"] = std::move(result);
  return value;
}

}  // namespace kiv_zuverur::engine::answer::eval
