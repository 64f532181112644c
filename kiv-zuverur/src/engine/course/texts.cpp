#include "engine/course/texts.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/course/mod.hpp"
#include "json.hpp"
#include "numeric/tolerance.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::course {

namespace {

// A bound's member when it is a whole number of 0 or more, in plain decimal.
std::optional<std::string> whole_text(const Json& bound, std::string_view key) {
  const Json* value = json::member(bound, key);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return std::to_string(value->get<std::int64_t>());
  return std::nullopt;
}

std::string max_text(const Json& bound) { return whole_text(bound, "max").value_or("?"); }

// Chinese lists of phrases are joined with the enumeration comma.
std::string_view list_separator(std::string_view locale) { return locale == kChinese ? "、" : ", "; }
// Clauses and outcome phrases with the full-width comma.
std::string_view clause_separator(std::string_view locale) { return locale == kChinese ? "，" : ", "; }

double as_double(const Json* value) { return value && value->is_number() ? value->get<double>() : 0.0; }

using text::joined;

std::string intent_kind(const Json& intent) {
  for (const char* kind : {"distribution", "sampled", "equivalent"}) {
    if (json::member(intent, kind)) return kind;
  }
  return "prepares";
}

}  // namespace

std::string num(double x) {
  if (x == 0.0) return "0";
  if (std::fabs(x) < 0.001) return text::exponent(x, 2);
  std::string out = text::fixed(x, 4);
  if (out.find('.') == std::string::npos) return out;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

std::string bound_text(const Json& bound, std::string_view gate, std::string_view locale) {
  const auto min = whole_text(bound, "min");
  const auto max = whole_text(bound, "max");
  if (min && max && *min != *max) return say(locale, "constraint.between", {{"min", *min}, {"max", *max}, {"gate", gate}});
  if (min && max) return say(locale, "constraint.exactly", {{"n", *min}, {"gate", gate}});
  if (min) return say(locale, "constraint.at_least", {{"n", *min}, {"gate", gate}});
  if (max) return say(locale, "constraint.at_most", {{"n", *max}, {"gate", gate}});
  return {};
}

std::vector<ConstraintText> constraint_texts(const Json& constraints, std::string_view locale) {
  std::vector<ConstraintText> items;
  if (!constraints.is_object()) return items;
  const auto strings_of = [](const Json* list) {
    std::vector<std::string> out;
    if (list && list->is_array()) {
      for (const Json& entry : *list) {
        if (entry.is_string()) out.push_back(entry.get<std::string>());
      }
    }
    return out;
  };
  if (const Json* allow = json::member(constraints, "allow")) {
    items.push_back({"allow", "", say(locale, "constraint.allow", {{"gates", joined(strings_of(allow), ", ")}})});
  }
  if (const Json* counts = json::member(constraints, "counts"); counts && counts->is_object()) {
    for (auto it = counts->begin(); it != counts->end(); ++it)
      items.push_back({"count", it.key(), bound_text(it.value(), it.key(), locale)});
  }
  if (const Json* bound = json::member(constraints, "t_count"))
    items.push_back({"t_count", "", say(locale, "constraint.t_count", {{"n", max_text(*bound)}})});
  if (const Json* bound = json::member(constraints, "two_qubit"))
    items.push_back({"two_qubit", "", say(locale, "constraint.two_qubit", {{"n", max_text(*bound)}})});
  if (const Json* smells = json::member(constraints, "no_smells")) {
    std::vector<std::string> kinds;
    for (const std::string& kind : strings_of(smells)) kinds.push_back(say(locale, "smell." + kind));
    items.push_back(
        {"no_smells", "", say(locale, "constraint.no_smells", {{"kinds", joined(kinds, list_separator(locale))}})});
  }
  if (const Json* estimate = json::member(constraints, "estimate"); estimate && estimate->is_object()) {
    for (auto it = estimate->begin(); it != estimate->end(); ++it) {
      const std::string what = say(locale, "estimate." + it.key());
      items.push_back(
          {"estimate", it.key(), say(locale, "constraint.estimate", {{"n", max_text(it.value())}, {"what", what}})});
    }
  }
  if (const Json* bound = json::member(constraints, "qubits"))
    items.push_back({"qubits", "", say(locale, "constraint.qubits", {{"n", max_text(*bound)}})});
  if (const Json* inject = json::member(constraints, "inject"); inject && inject->is_string()) {
    const std::string input = inject->get<std::string>();
    items.push_back({"inject", input, say(locale, "constraint.inject", {{"input", input}})});
  }
  return items;
}

std::string outcomes(const Json& distribution, std::string_view locale) {
  if (!distribution.is_object()) return {};
  std::vector<std::string> parts;
  for (auto it = distribution.begin(); it != distribution.end(); ++it) {
    parts.push_back(say(locale, "intent.outcome", {{"outcome", it.key()}, {"p", num(as_double(&it.value()))}}));
  }
  return joined(parts, clause_separator(locale));
}

Json public_intent(const Json& intent, std::string_view locale) {
  const std::string kind = intent.is_object() ? intent_kind(intent) : "prepares";
  Json view = Json::object();
  view["kind"] = kind;
  if (kind == "distribution") {
    view["distribution"] = intent["distribution"];
    const Json* tolerance = json::member(intent, "tolerance");
    view["tolerance"] = tolerance && tolerance->is_number() ? tolerance->get<double>() : tolerance::kSameProbability;
    std::string text = say(locale, "intent.distribution", {{"outcomes", outcomes(intent["distribution"], locale)}});
    if (tolerance) {
      text += clause_separator(locale);
      text += say(locale, "intent.tolerance", {{"tolerance", num(as_double(tolerance))}});
    }
    view["text"] = std::move(text);
  } else if (kind == "sampled") {
    for (const char* member : {"sampled", "test", "alpha", "shots"}) view[member] = json::member_or_null(intent, member);
    std::string test;
    if (const auto named = json::string_member(intent, "test")) {
      test = std::string(*named);
      for (char& c : test) {
        if (c == '_') c = '-';
      }
    }
    const Json* shots = json::member(intent, "shots");
    view["text"] = say(locale, "intent.sampled",
                       {{"outcomes", outcomes(intent["sampled"], locale)},
                         {"test", test},
                         {"alpha", num(as_double(json::member(intent, "alpha")))},
                         {"shots", shots ? json::dump(*shots) : "null"}});
  } else {
    view["text"] = say(locale, "intent." + kind);
  }
  return view;
}

Json public_intents(const Json& intent, std::string_view locale) {
  if (intent.is_null()) return nullptr;
  Json views = Json::array();
  if (intent.is_array()) {
    for (const Json& one : intent) views.push_back(public_intent(one, locale));
  } else {
    views.push_back(public_intent(intent, locale));
  }
  return views;
}

}  // namespace kiv_zuverur::engine::course
