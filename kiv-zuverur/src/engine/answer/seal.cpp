/*
 * Evaluates the statements a seal lists into a request and a result, signs that pair when the host
 * has a key, and later rebuilds it to check a receipt. `marker_line` and `verify` both parse the
 * text and pass the seal's name through `seal_statement` before an evaluator is made.
 * `marker_line` then goes through the evaluator's `stmt` with a key, while `verify` calls `sealed`
 * directly without one. The request holds a digest of the answer's text, so a receipt is bound to
 * the words as well as to the values.
 */
#include "engine/answer/seal.hpp"

#include "engine/job/job.hpp"
#include "engine/receipt.hpp"

namespace kiv_zuverur::engine::answer::eval {

namespace {

using syntax::Expr;
using V = Expr::Variant;

// The seal statement a marker names, when it is one the answer can run.
Result<const Checked*> seal_statement(const Answer& answer, std::string_view name) {
  // The pointer returned points into `answer`, which must outlive it.
  const Checked* s = answer.find(name);
  if (s == nullptr) return Error{"the receipt names " + std::string(name) + ", which the answer does not declare"};
  // A view such as `Receipt(@Seal([...]))` passes too, since its `call` holds the inner call's
  // name; an empty `call` compares unequal to "Seal".
  if (s->status != Status::Ready || s->call != "Seal") {
    return Error{"the receipt names " + std::string(name) + ", which is not a seal the answer can run (" +
                 std::string(status_word(s->status)) + ")"};
  }
  return s;
}

// The list of a seal statement: its own call's, or that of its view's call.
const Expr* sealed_list(const Checked& s) {
  const Expr* e = s.expr();
  if (e != nullptr && e->is(V::View)) e = e->items.empty() ? nullptr : &e->items[0];
  if (e == nullptr || !e->is(V::Call) || e->name != "Seal" || e->items.empty() || !e->items[0].is(V::List)) {
    return nullptr;
  }
  return &e->items[0];
}

}  // namespace

Result<std::pair<Json, Json>> Ev::sealed(const std::vector<Expr>& items) {
  std::vector<std::string> names;
  for (const Expr& item : items) item.refs(names);
  // Names that are not ready are left out without an error, and the request's "sealed" lists just
  // the ones kept. If none remains the seal fails, and one statement that cannot be evaluated
  // fails it as a whole.
  std::erase_if(names, [&](const std::string& n) {
    const Checked* s = answer_.find(n);
    return s == nullptr || s->status != Status::Ready;
  });
  if (names.empty()) return Error{"the seal names no statement that is ready"};
  Json statements = Json::object();
  for (const std::string& n : names) {
    auto value = stmt(n);
    if (!value.ok()) return Error::wrapped(n + " cannot be sealed: ", value.error());
    statements[n] = std::move(value).value();
  }
  Json request = Json::object();
  request["format"] = "kiv.zuverur.answer/1";
  // The digest covers the lines before the first marker, so adding the marker line to the answer
  // does not change it.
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
  // This comes before signing, so a request refused here never reaches the key.
  if (auto exact = job::exact_request(request); !exact.ok()) return exact.error();
  if (host_.key != nullptr) receipt::seal_into(*host_.key, request, result);
  Json value = Json::object();
  value["request"] = std::move(request);
  value["result"] = std::move(result);
  return value;
}

Result<std::string> marker_line(std::string_view text, std::string_view statement, std::uint64_t job_bytes,
                                const sig::SigningKey& key, const Engine& engine) {
  const Answer answer = parse(text);
  auto seal = seal_statement(answer, statement);
  if (!seal.ok()) return std::move(seal).error();
  Ev ev(answer, Host{job_bytes, &key}, engine);
  auto value = ev.stmt(statement);
  if (!value.ok()) return std::move(value).error();
  Json carried = Json::object();
  carried["statement"] = std::string(statement);
  // The marker carries the receipt and the statement's name but not the sealed values; `verify`
  // computes those again.
  carried["receipt"] = json::member_or_null(json::member_or_null(*value, "result"), "receipt");
  return std::string(kMarkerPrefix) + "receipt " + json::dump(carried);
}

Result<Json> verify(std::string_view text, std::uint64_t job_bytes, std::optional<std::string_view> expected_signer,
                    const Engine& engine) {
  const Answer answer = parse(text);
  if (!answer.receipt) return Error{"the answer carries no receipt marker (]]>kiv:receipt {...})"};
  const Json marker = *json::read(*answer.receipt);
  const std::string name = marker["statement"].get<std::string>();
  auto seal = seal_statement(answer, name);
  if (!seal.ok()) return std::move(seal).error();
  Ev ev(answer, Host{job_bytes, nullptr}, engine);
  const Expr* list = sealed_list(**seal);
  if (list == nullptr) return Error{"the seal lists nothing"};
  auto pair = ev.sealed(list->items);
  if (!pair.ok()) return std::move(pair).error();
  auto& [request, result] = *pair;
  receipt::sealing::round(result);

  const Json& receipt = marker["receipt"];
  const Json key = json::member_or_null(receipt, "key");
  std::optional<std::string> signer = key.is_string() ? job::did_of(key.get<std::string>()) : std::nullopt;
  // A receipt without a usable key has no signer, which compares unequal to any expected one and
  // is refused as "no valid key".
  if (expected_signer && signer != *expected_signer) {
    return Error{"the receipt is signed by " + signer.value_or("no valid key") + ", not by the expected " +
                 std::string(*expected_signer)};
  }
  Json answer_json = Json::object();
  // A receipt that does not match is still a successful call with "valid" false; errors are kept
  // for answers where the check cannot be made or the signer is not the expected one.
  answer_json["valid"] = receipt::verify(request, result, receipt);
  answer_json["key"] = key;
  answer_json["signer"] = signer ? Json(*signer) : Json(nullptr);
  answer_json["statement"] = name;
  answer_json["sealed"] = request["sealed"];
  return answer_json;
}

}  // namespace kiv_zuverur::engine::answer::eval
