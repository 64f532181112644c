/*
 * Routes a named operation on an answer's text to its handler and wraps the result as JSON. Each
 * handler checks its own arguments, then reads the text again from scratch, since nothing is kept
 * between calls. Bad arguments come back as an Error, while a statement that fails to run is
 * reported inside the result document. The signing key reaches marker_line alone.
 */
#include "engine/answer/eval.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "engine/answer/evaluator.hpp"
#include "engine/answer/prompt.hpp"
#include "engine/answer/resolve.hpp"
#include "engine/answer/seal.hpp"
#include "engine/members.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::answer::eval {

namespace {

// A text that is not a string is refused just like an absent one; {"text": 3} gives the same
// message.
Result<std::string_view> text_of(const Json& arguments) {
  auto text = json::string_member(arguments, "text");
  if (!text) return members::missing("give \"text\": the answer's text");
  return *text;
}

Result<Json> document(const Json& arguments, bool complete) {
  auto text = text_of(arguments);
  if (!text.ok()) return text.error();
  // parse treats the text as finished, snapshot as still being written: an unclosed "x = [1,"
  // brings diagnostic J108 from the first and none from the second.
  return (complete ? parse(*text) : snapshot(*text)).to_json();
}

// value and evaluate run without the key: a Seal statement gives its value
// unsigned, and only the person's save action (marker) signs.
Result<Json> value_of(const Json& arguments, const Context& context) {
  // An absent or non-Boolean complete means false, so the string "true" still takes the snapshot
  // path.
  const bool complete = json::bool_member(arguments, "complete").value_or(false);
  auto text = text_of(arguments);
  if (!text.ok()) return text.error();
  auto name = json::string_member(arguments, "name");
  if (!name) return members::missing("give \"name\": the statement's name");
  const Answer answer = complete ? parse(*text) : snapshot(*text);
  return outcome(value(answer, *name, Host{context.memory_bytes, nullptr}));
}

Result<Json> evaluate(const Json& arguments, const Context& context) {
  auto text = text_of(arguments);
  if (!text.ok()) return text.error();
  const Answer answer = parse(*text);
  Ev ev(answer, Host{context.memory_bytes, nullptr});
  Json results = Json::object();
  for (const Checked& s : answer.statements) {
    // Programs and statements that are not ready get no entry, so a missing name in results does
    // not mean that it failed.
    if (s.status != Status::Ready || s.kind == Kind::Program) continue;
    // A failure becomes this statement's entry and the loop goes on to the next.
    results[s.name] = outcome(ev.stmt(s.name));
  }
  Json doc = Json::object();
  doc["format"] = "kiv.zuverur.answer/1";
  doc["digest"] = Answer::digest(answer.text);
  doc["results"] = std::move(results);
  return doc;
}

Result<Json> verified(const Json& arguments, const Context& context) {
  auto text = text_of(arguments);
  if (!text.ok()) return text.error();
  // The signer is optional; when given, a receipt signed by someone else is an Error, not a false
  // verdict.
  return verify(*text, context.memory_bytes, json::string_member(arguments, "signer"));
}

Result<Json> marker(const Json& arguments, const Context& context) {
  // The statement is checked before the text, so a request with neither is told about the
  // statement.
  auto statement = json::string_member(arguments, "statement");
  if (!statement) return members::missing("give \"statement\": the seal's name");
  auto text = text_of(arguments);
  if (!text.ok()) return text.error();
  auto line = marker_line(*text, *statement, context.memory_bytes, context.key);
  if (!line.ok()) return std::move(line).error();
  return Json{{"marker", std::move(line).value()}};
}

}  // namespace

// Names match exactly, case included: "Parse" falls through to the error below. prompt ignores its
// arguments.
Result<Json> call(std::string_view name, const Json& arguments, const Context& context) {
  if (name == "parse") return document(arguments, true);
  if (name == "snapshot") return document(arguments, false);
  if (name == "value") return value_of(arguments, context);
  if (name == "evaluate") return evaluate(arguments, context);
  if (name == "verify") return verified(arguments, context);
  if (name == "marker") return marker(arguments, context);
  if (name == "prompt") return Json{{"prompt", prompt()}};
  return Error{"no answer call " + text::excerpt(name) +
               ": parse, snapshot, value, evaluate, verify, marker or prompt"};
}

}  // namespace kiv_zuverur::engine::answer::eval
