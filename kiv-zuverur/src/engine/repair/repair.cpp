#include "engine/repair/repair.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/refusal.hpp"
#include "engine/repair/dyadic.hpp"
#include "engine/repair/held.hpp"
#include "engine/repair/rules.hpp"
#include "engine/verdict/document.hpp"
#include "json.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::repair {

namespace {

using json::Json;

// A repair runs at most this many passes of one rule each.
constexpr int kMostPasses = 64;
// Every pass goes over the whole text under repair: it reads it, and to
// apply an edit lexes it, holds the edit to its lines and reads the result.
// The passes are priced by the text they go over, at most this much in all,
// so that a long text missing many `;` gets fewer passes, not minutes of
// them; the person is told where the passes stopped.
constexpr std::uint64_t kMostPassBytes = std::uint64_t{8} << 20;
// The times an applied edit goes over the text after the pass's reading.
constexpr std::uint64_t kApplyingReads = 3;
constexpr std::uint64_t kMostIterations = 1000000;
constexpr std::uint64_t kMostDyadicBits = 32;
constexpr std::uint64_t kMostSize = 65536;
// The bits of the grid a proposal's angles are tested on when none are chosen.
constexpr std::uint32_t kProposalBits = 31;

Error choice_error(std::string message) { return Error{refusal::tag(std::move(message), "J022")}; }

// A whole number from 1 to `most`, however written (2e0 is 2); a fraction or
// a sign does not count.
std::optional<std::uint32_t> whole_within(const Json& value, std::uint64_t most) {
  const std::optional<std::uint64_t> n = json::whole_count(value);
  if (!n || *n < 1 || *n > most) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

Result<Choices> read_choices(const Json& value) {
  Choices choices;
  if (value.is_null() || (value.is_boolean() && value.get<bool>())) return choices;
  if (!value.is_object()) {
    return choice_error(
        "a repair's choices are an object: {\"max_iterations\": N, \"dyadic_bits\": K, \"sizes\": {\"q\": 3}}, or "
        "true");
  }
  static constexpr std::string_view kNames[] = {"max_iterations", "dyadic_bits", "sizes",
                                                "proposed",       "diagnostics", "rules"};
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (std::find(std::begin(kNames), std::end(kNames), it.key()) == std::end(kNames)) {
      return choice_error("`" + it.key() +
                          "` is not a repair's choice (max_iterations, dyadic_bits, sizes, proposed, diagnostics, "
                          "rules)");
    }
  }
  if (const Json* v = json::member(value, "max_iterations")) {
    choices.max_iterations = whole_within(*v, kMostIterations);
    if (!choices.max_iterations) {
      return choice_error("max_iterations is a whole number, 1 to " + std::to_string(kMostIterations));
    }
  }
  if (const Json* v = json::member(value, "dyadic_bits")) {
    choices.dyadic_bits = whole_within(*v, kMostDyadicBits);
    if (!choices.dyadic_bits) {
      return choice_error(
          "dyadic_bits is a whole number, 1 to 32: an angle is rounded to a multiple of 2π/2^dyadic_bits");
    }
  }
  if (const Json* v = json::member(value, "sizes")) {
    if (!v->is_object()) return choice_error("sizes is an object of register names and sizes, as {\"q\": 3}");
    for (auto it = v->begin(); it != v->end(); ++it) {
      const auto size = whole_within(*it, kMostSize);
      if (!size) return choice_error("sizes: " + it.key() + " takes a size, 1 to " + std::to_string(kMostSize));
      choices.sizes[it.key()] = *size;
    }
  }
  if (const Json* v = json::member(value, "proposed")) {
    if (!v->is_string()) return choice_error("proposed is the repaired program's text");
    choices.proposed = v->get<std::string>();
  }
  if (const Json* v = json::member(value, "diagnostics")) {
    if (!v->is_array()) return choice_error("diagnostics is a list of codes, or of diagnostics with their code");
    for (const Json& item : *v) {
      const Json* code = item.is_object() ? json::member(item, "code") : &item;
      if (code == nullptr || !code->is_string()) {
        return choice_error("a diagnostic is a code, as \"Q500\", or an object with its code");
      }
      choices.diagnostics.insert(code->get<std::string>());
    }
  }
  if (const Json* v = json::member(value, "rules")) {
    if (!v->is_boolean()) return choice_error("rules is true or false");
    choices.rules = v->get<bool>();
  }
  return choices;
}

Json line_or_null(const qasm::diag::Diagnostic& d) {
  return d.location() ? Json(d.location()->line) : Json(nullptr);
}

Json lines_json(const std::set<std::size_t>& lines) {
  Json list = Json::array();
  for (const std::size_t line : lines) list.push_back(line);
  return list;
}

Json person_entry(std::string_view code, Json line, std::string_view message, std::string_view advice) {
  return Json{{"code", code}, {"line", std::move(line)}, {"message", message}, {"advice", advice}};
}

// Why the passes stopped before the rules were done: the text they went over.
std::string stopped_advice(int passes, std::size_t bytes) {
  return "the repair stopped after " + std::to_string(passes) + " passes: each goes over the whole text (" +
         std::to_string(bytes) + " bytes) about 4 times, and the passes go over at most " +
         std::to_string(kMostPassBytes) + " bytes in all; repair the result again to go on, or mend it by hand";
}

bool same_place(const qasm::diag::Diagnostic& a, const qasm::diag::Diagnostic& b) {
  return a.code() == b.code() && a.location() == b.location();
}

// The lines a proposal for `text` may change: those the text's diagnostics
// name, and those the repair's own rules would change.
std::set<std::size_t> flagged_lines(std::string_view text, const Choices& choices, bool rounding_asked) {
  std::set<std::size_t> flagged;
  auto read = qasm::read_with(text, qasm::Inputs{});
  if (read) {
    for (const auto& note : read->notes) {
      if (note.location()) flagged.insert(note.location()->line);
    }
    if (rounding_asked || choices.dyadic_bits) {
      const auto rounded = dyadic(text, choices.dyadic_bits.value_or(kProposalBits));
      if (const auto* r = std::get_if<Rule>(&rounded)) flagged.insert(r->lines.begin(), r->lines.end());
    }
    return flagged;
  }
  const auto answered = rule(text, read.error(), choices);
  if (const auto* r = std::get_if<Rule>(&answered)) flagged = r->lines;
  if (read.error().location()) flagged.insert(read.error().location()->line);
  return flagged;
}

// The state of one repair: the text under repair and what was done to it.
class Run {
 public:
  Run(std::string_view given, const Choices& choices) : text_(given), choices_(choices) {}

  Status propose(std::string_view given, const std::string& proposed) {
    const bool rounding = choices_.diagnostics.contains("Q500");
    const std::set<std::size_t> flagged = flagged_lines(given, choices_, rounding);
    if (flagged.empty()) {
      return Error{refusal::tag(
          "nothing is flagged: the program reads and no diagnostic names a line, so no line may change; nothing was "
          "changed",
          "J021")};
    }
    KIV_TRY(const std::vector<Edit> edits, held_to(given, proposed, flagged));
    const auto read = qasm::read_with(given, qasm::Inputs{});
    repairs_.push_back(Json{{"code", read ? Json(nullptr) : Json(read.error().code())},
                            {"rule", "the proposal, held to the flagged lines"},
                            {"by", "proposal"},
                            {"flagged", lines_json(flagged)},
                            {"edits", edits_json(edits)}});
    text_ = proposed;
    return success();
  }

  // Passes of one rule each until nothing is left to do, a person's case, the
  // last pass, or the text the passes may go over.
  void passes() {
    const bool rounding = choices_.diagnostics.contains("Q500");
    std::uint64_t gone_over = 0;
    for (int started = 1; started <= kMostPasses; ++started) {
      auto read = qasm::read_with(text_, qasm::Inputs{});
      gone_over += text_.size();
      // Whether the pass may go on to apply an edit, within the price.
      const auto within = [&] {
        if (gone_over + kApplyingReads * text_.size() > kMostPassBytes) return false;
        gone_over += kApplyingReads * text_.size();
        return true;
      };
      const auto stopped_here = [&](std::string_view code, Json line, std::string_view message) {
        needs_.push_back(person_entry(code, std::move(line), message, stopped_advice(started - 1, text_.size())));
      };
      if (read) {
        if (!rounding && !choices_.dyadic_bits) return;
        if (!within()) return stopped_here("Q500", nullptr, "an angle the bit-exact method refuses");
        auto rounded = dyadic(text_, choices_.dyadic_bits);
        if (std::holds_alternative<NothingToRound>(rounded)) return;
        if (const auto* person = std::get_if<PersonCase>(&rounded)) {
          needs_.push_back(person_entry("Q500", nullptr, "an angle the bit-exact method refuses", person->reason));
          return;
        }
        if (!apply(std::get<Rule>(std::move(rounded)), "Q500", nullptr)) return;
        continue;
      }
      const qasm::diag::Diagnostic refused = read.error();
      if (!within()) return stopped_here(refused.code(), line_or_null(refused), refused.to_string());
      auto answered = rule(text_, refused, choices_);
      if (const auto* person = std::get_if<PersonCase>(&answered)) {
        needs_.push_back(person_entry(refused.code(), line_or_null(refused), refused.to_string(), person->reason));
        return;
      }
      if (!apply(std::get<Rule>(std::move(answered)), refused.code(), &refused)) return;
    }
  }

  Json document(std::string_view given) {
    const verdict::Parsed read = verdict::parsed(text_);
    const bool reads = json::bool_member(read.object, "ok") == true;
    Json judged = verdict::base(read.object);
    if (reads) judged["critique"] = verdict::smells(text_);
    verdict::conclude(judged);
    judged["repairs"] = repairs_;
    verdict::conclude(judged);
    const Json& parsed = json::member_or_null(judged, "parsed");
    const auto ok = json::bool_member(parsed, "ok");
    Json out = Json::object();
    out["ok"] = ok.value_or(false);
    out["changed"] = text_ != given;
    out["qasm"] = text_;
    out["repairs"] = repairs_;
    out["needs_person"] = needs_;
    out["verdict"] = std::move(judged);
    return out;
  }

 private:
  // Records the rule's edit when it keeps to its lines and moves the reading
  // on; false when the passes end here.
  bool apply(Rule made, const std::string& code, const qasm::diag::Diagnostic* answered) {
    auto edits = held_to(text_, made.text, made.lines);
    if (!edits) {
      const Json first = made.lines.empty() ? Json(nullptr) : Json(*made.lines.begin());
      needs_.push_back(
          person_entry(code, first, "the " + code + " rule's edit did not keep to its lines", edits.error().message));
      return false;
    }
    if (answered != nullptr) {
      const auto again = qasm::read_with(made.text, qasm::Inputs{});
      if (!again && same_place(again.error(), *answered)) {
        needs_.push_back(person_entry(code, line_or_null(again.error()), again.error().to_string(), advice(code)));
        return false;
      }
    }
    Json entry{{"code", code},
               {"rule", made.description},
               {"by", "engine"},
               {"flagged", lines_json(made.lines)},
               {"edits", edits_json(*edits)}};
    if (made.note) entry["note"] = *made.note;
    repairs_.push_back(std::move(entry));
    text_ = std::move(made.text);
    return true;
  }

  std::string text_;
  const Choices& choices_;
  Json repairs_ = Json::array();
  Json needs_ = Json::array();
};

}  // namespace

Result<Json> repair(std::string_view text, const Json& choices_value) {
  KIV_TRY(const Choices choices, read_choices(choices_value));
  Run run(text, choices);
  if (choices.proposed) KIV_CHECK(run.propose(text, *choices.proposed));
  if (choices.rules) run.passes();
  return run.document(text);
}

}  // namespace kiv_zuverur::engine::repair
