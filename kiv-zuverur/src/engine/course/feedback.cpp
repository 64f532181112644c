/*
 * Turns a verdict into the items a learner reads, in their locale. verdict_wrongs picks one of
 * three routes: a program that did not read, one that read but was not run, or the list of intent
 * checks, where each check that does not hold gives an item. The helpers fill in the text and the
 * next step through say, and keep the engine's own words apart in the engine field. The case index
 * is stamped on at the end, so no helper has to know about it.
 */
#include "engine/course/feedback.hpp"

#include <utility>

#include "engine/course/mod.hpp"
#include "engine/course/texts.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {

namespace {

// A code that is missing or not a string shows as "?", so the sentence still has something in its
// place.
std::string code_in(const Json& record) { return std::string(json::string_member(record, "code").value_or("?")); }

// A missing number reads as 0 and is shown to the learner as such.
double number_in(const Json& record, std::string_view key) { return json::number_member(record, key).value_or(0.0); }

// "|01⟩" out of a reason that names the input basis state where two circuits part.
std::optional<std::string> input_state(std::string_view why) {
  // The closing ket takes three bytes in UTF-8, so it is searched for as a string and its full
  // size is kept in the cut. In "they differ on |10⟩ and |01⟩" the bar is at 15 and the ket at 18,
  // giving 18 + 3 - 15 = 6 bytes: "|10⟩", the first state named.
  constexpr std::string_view kKet = "⟩";
  const std::size_t bar = why.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  // Searching from the bar keeps end past bar, so the length below cannot wrap around.
  const std::size_t end = why.find(kKet, bar);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(why.substr(bar, end + kKet.size() - bar));
}

// The inputs are named only when the verdict gives no line; with a line, the line is the better
// place to send the learner.
Wrong refused(const Json& parsed, std::string_view locale, const Json& inputs) {
  Wrong item = Wrong::of("refused", "", "");
  const std::string code = code_in(parsed);
  if (const auto line = json::int_member(parsed, "line")) {
    const std::string at = std::to_string(*line);
    item.text = say(locale, "wrong.refused", {{"line", at}, {"code", code}});
    item.pointer = say(locale, "pointer.refused", {{"line", at}});
    item.lines.push_back(*line);
  } else {
    item.text = say(locale, "wrong.refused_case", {{"inputs", inputs_text(inputs)}, {"code", code}});
    item.pointer = say(locale, "pointer.refused_any");
  }
  // The reader's text wins over its message; with neither, engine stays unset.
  if (const auto text = json::string_member(parsed, "text")) {
    item.engine = std::string(*text);
  } else if (const auto message = json::string_member(parsed, "message")) {
    item.engine = std::string(*message);
  }
  return item;
}

Wrong distribution(const Json& check, std::string_view locale) {
  Wrong item = Wrong::of("distribution", "", "");
  item.text = say(locale, "wrong.distribution",
                  {{"distance", num(number_in(check, "distance"))}, {"tolerance", num(number_in(check, "tolerance"))}});
  std::string first;
  const Json& gaps = json::member_or_null(check, "largest_gaps");
  // The first gap is taken as the furthest one and named in the pointer. Nothing is sorted here,
  // so the list has to arrive with the largest gap first.
  if (gaps.is_array() && !gaps.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      const std::string outcome(json::string_member(gaps[i], "outcome").value_or(""));
      if (i == 0) first = outcome;
      if (i) joined += locale == kChinese ? "；" : "; ";
      joined += say(locale, "wrong.gap",
                    {{"outcome", outcome},
                     {"program", num(number_in(gaps[i], "program"))},
                     {"intent", num(number_in(gaps[i], "intent"))}});
    }
    item.text += " " + joined;
  }
  item.pointer = say(locale, "pointer.distribution", {{"outcome", first}});
  return item;
}

// Serves both a check the engine left undecided and a failed check of a kind that failed_check
// does not know.
Wrong unchecked(std::string_view locale) {
  return Wrong::of("unchecked", say(locale, "wrong.unchecked"), say(locale, "pointer.unchecked"));
}

Wrong failed_check(const Json& check, std::string_view locale) {
  const std::string why(json::string_member(check, "why").value_or(""));
  const std::string kind(json::string_member(check, "kind").value_or(""));
  Wrong item;
  if (kind == "distribution") {
    item = distribution(check, locale);
  } else if (kind == "equivalent") {
    // The pointer names an input state only if the reason contains one; otherwise it gives the
    // general advice, which sampled uses too.
    const auto state = input_state(why);
    item = Wrong::of("equivalent", say(locale, "wrong.equivalent"),
                     state ? say(locale, "pointer.equivalent_on", {{"state", *state}}) : say(locale, "pointer.equivalent"));
  } else if (kind == "prepares") {
    item = Wrong::of("prepares", say(locale, "wrong.prepares"), say(locale, "pointer.prepares"));
  } else if (kind == "sampled") {
    item = Wrong::of("sampled", say(locale, "wrong.sampled"), say(locale, "pointer.equivalent"));
  } else {
    item = unchecked(locale);
  }
  // Set after the branches so that every kind keeps the engine's reason; an empty one leaves the
  // field unset.
  if (!why.empty()) item.engine = why;
  return item;
}

}  // namespace

// Anything but an object gives an empty text. Members keep the document's order, and values are
// written as JSON, so a string value would show its quotes.
std::string inputs_text(const Json& inputs) {
  std::string out;
  if (!inputs.is_object()) return out;
  for (auto it = inputs.begin(); it != inputs.end(); ++it) {
    if (!out.empty()) out += ", ";
    out += it.key() + " = " + json::dump(it.value());
  }
  return out;
}

std::vector<Wrong> verdict_wrongs(const Json& verdict, std::optional<std::size_t> case_index, std::string_view locale,
                                  const Json& inputs) {
  std::vector<Wrong> items;
  const Json& parsed = json::member_or_null(verdict, "parsed");
  const Json& refusal = json::member_or_null(verdict, "refusal");
  // Only a JSON true counts as read; a missing or null ok is treated as a refusal. This comes
  // first because checks mean nothing for a program that did not read.
  if (json::member_or_null(parsed, "ok") != true) {
    items.push_back(refused(parsed, locale, inputs));
  } else if (!refusal.is_null()) {
    Wrong item = Wrong::of("not_run", say(locale, "wrong.not_run", {{"code", code_in(refusal)}}),
                           say(locale, "pointer.unchecked"));
    if (const auto message = json::string_member(refusal, "message")) item.engine = std::string(*message);
    items.push_back(std::move(item));
  } else if (const Json& checks = json::member_or_null(verdict, "intent"); checks.is_array()) {
    for (const Json& check : checks) {
      const Json& outcome = json::member_or_null(check, "outcome");
      // A check that holds adds nothing, so an empty result means no fault was reported.
      if (outcome == "holds") continue;
      // Settled before the kind is looked at: an undecided "prepares" must not tell the learner
      // that the preparation is wrong.
      if (outcome == "unchecked") {
        Wrong item = unchecked(locale);
        if (const auto why = json::string_member(check, "why"); why && !why->empty()) item.engine = std::string(*why);
        items.push_back(std::move(item));
        continue;
      }
      // Any other outcome, a missing one included, is told as a failure.
      items.push_back(failed_check(check, locale));
    }
  }
  for (Wrong& item : items) item.case_index = case_index;
  return items;
}

}  // namespace kiv_zuverur::engine::course
