// The answer document: the JSON form of a read and resolved answer.
#include <nlohmann/json.hpp>

#include "engine/answer/resolve.hpp"
#include "engine/refusal.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "qasm/diag.hpp"

namespace kiv_zuverur::engine::answer {

namespace {

using json::Json;

// The outcome word of a diagnostic's code: a J code's kind, else a Q
// code's, else "refused".
std::string_view outcome_of(std::string_view code) {
  if (const auto* row = refusal::find_code(code)) return refusal::outcome_word(row->outcome);
  if (const auto* row = qasm::diag::find_code(code)) return qasm::diag::outcome_word(row->outcome);
  // A code found in neither table thus counts as an error in is_error.
  return "refused";
}

bool is_error(std::string_view outcome) { return outcome == "refused" || outcome == "dropped"; }

// An absent view or call is left out of the object, whereas to_json writes an absent root or
// receipt as null.
Json statement_json(const Checked& c) {
  Json s = Json::object();
  s["name"] = c.name;
  s["line"] = c.line;
  s["kind"] = std::string(kind_word(c.kind));
  s["status"] = std::string(status_word(c.status));
  s["deps"] = c.deps;
  if (c.view) s["view"] = *c.view;
  if (c.call) s["call"] = *c.call;
  if (const syntax::Expr* e = c.expr()) {
    s["expr"] = e->to_json();
  } else if (const Program* p = c.program()) {
    s["qasm"] = p->text;
    s["lines"] = Json::array({c.line, p->closing_line});
    s["reads"] = p->reads;
    // Readers must look at reads first: qubits and bits exist only when it is true.
    if (p->reads) {
      s["qubits"] = p->qubits;
      s["bits"] = p->bits;
    }
  }
  return s;
}

}  // namespace

// The digest is lowercase or uppercase as hash::hex writes it; evaluate in eval.cpp uses this same
// function, so its digest can be compared with the one in to_json.
std::string Answer::digest(std::string_view bytes) { return hash::hex(hash::blake3(bytes)); }

Json Answer::to_json() const {
  Json doc = Json::object();
  doc["format"] = "kiv.zuverur.answer/1";
  doc["complete"] = complete;
  doc["root"] = root ? Json(*root) : Json(nullptr);
  doc["order"] = order;
  Json list = Json::array();
  for (const Checked& c : statements) list.push_back(statement_json(c));
  doc["statements"] = std::move(list);
  Json diags = Json::array();
  std::size_t errors = 0;
  for (const Diag& d : diagnostics) {
    const std::string_view outcome = outcome_of(d.code);
    // Severity below uses the same test, so the totals agree with the listed entries.
    errors += is_error(outcome) ? 1 : 0;
    Json o = Json::object();
    o["code"] = d.code;
    o["outcome"] = std::string(outcome);
    o["severity"] = is_error(outcome) ? "error" : "warning";
    o["line"] = d.line;
    o["column"] = d.column;
    o["message"] = d.message;
    o["statement"] = d.statement ? Json(*d.statement) : Json(nullptr);
    diags.push_back(std::move(o));
  }
  doc["diagnostics"] = std::move(diags);
  doc["errors"] = errors;
  // At most one error is counted per diagnostic, so this cannot wrap below zero: five diagnostics
  // with two refused give errors 2 and warnings 3.
  doc["warnings"] = diagnostics.size() - errors;
  doc["digest"] = digest(text);
  // The receipt is held as JSON text and parsed here; the dereference relies on that text being
  // readable JSON.
  doc["receipt"] = receipt ? *json::read(*receipt) : Json(nullptr);
  return doc;
}

}  // namespace kiv_zuverur::engine::answer
