/*
 * Binds each command name to the arguments it takes, the lane it runs on, the function that
 * answers it and, for many quick commands, a route that decides how the call goes on. A text that
 * carries a document can have a reader, which parses it into either a refusal or a value kept with
 * the call. The body then takes the parsed value by its position, while the route takes the raw
 * text at that same position. The rows hold no state of their own: what a body needs, such as
 * `key` and `job_bytes`, comes with the call as `Velmora`. The table is built on first use and
 * shared from then on.
 */
#include "main/commands/commands.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/bodies/answer_command.hpp"
#include "main/bodies/compile_command.hpp"
#include "main/bodies/convert.hpp"
#include "main/bodies/estimate_command.hpp"
#include "main/bodies/landscape_command.hpp"
#include "main/bodies/program_checks.hpp"
#include "main/bodies/qec_command.hpp"
#include "main/bodies/shortcuts.hpp"
#include "main/bodies/verdict.hpp"
#include "main/bodies/verify.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/argument_members.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/commands/course.hpp"
#include "main/commands/discover.hpp"
#include "main/commands/methods.hpp"
#include "main/commands/model_credential.hpp"
#include "main/commands/model_proxy.hpp"
#include "main/commands/provider_commands.hpp"
#include "main/commands/pulse_command.hpp"
#include "main/commands/run_job.hpp"
#include "main/commands/save.hpp"
#include "main/commands/signer.hpp"
#include "main/commands/target_commands.hpp"
#include "main/commands/tools.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/inputs.hpp"
#include "main/frame/json_argument.hpp"
#include "main/updater/update.hpp"

namespace kiv_zuverur_desktop {

namespace {

using kiv_zuverur::json::Json;
using ArgRead = kiv_zuverur::Result<ArgValue, Refused>;

// Keeps an omitted text apart from an empty one: a null pointer becomes nullopt, while a pointer
// to "" becomes a view of length 0 that is present. The view borrows the string it was given, so
// it must not outlive the call's `Arguments`.
std::optional<std::string_view> optional_view(const std::string* text) {
  // The first branch spells out the optional because a plain string and `std::nullopt` have no
  // common type for the conditional to take.
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// A module's reading of a text as the value an argument holds.
ArgRead held(ArgumentReading<Json> read) {
  // A refusal passes through unchanged, so the words the module chose are the ones the caller
  // gets.
  if (!read.ok()) return std::move(read).error();
  // The document is moved into a shared, constant tree. Whoever copies the pointer reads the same
  // tree without copying it, and nobody can change it under another reader, which matters because
  // both the body and `noted` look at it.
  return ArgValue(std::make_shared<const Json>(std::move(read).value()));
}

// For a module that may read a text successfully and still find no document in it. There are three
// outcomes: a refusal, an empty value or a document. Which `held` runs follows from the type the
// module's reader returns, so changing that type also changes what the argument holds and which
// accessor the row's body must use.
ArgRead held(ArgumentReading<std::optional<Json>> read) {
  if (!read.ok()) return std::move(read).error();
  // No document is not a failure: the argument holds the empty alternative and the call goes on.
  // This test must stay ahead of the next line, which dereferences the optional.
  if (!read->has_value()) return ArgValue(std::monostate{});
  // The first star opens the result, the second the optional inside it. The move takes the tree
  // out instead of copying it, which counts for large documents.
  return ArgValue(std::make_shared<const Json>(std::move(**read)));
}

// Inputs are held by value and not as a JSON tree, so rows whose reader ends here take them with
// `a.inputs(i)`, never with `document`.
ArgRead held(ArgumentReading<Inputs> read) {
  if (!read.ok()) return std::move(read).error();
  return ArgValue(std::move(read).value());
}

// The readers of the texts that carry documents, each refusing as its
// command always has. The named tools' refusal names the operation, their
// first argument.
// Each checked against its command's table of members once it reads
// (`argument_members`), the operation named by the first argument.
ArgReader tool_args(std::string_view command) {
  // The lambda keeps a view of the command's name, not its characters, and it lives in the table
  // as long as the table does. Callers must therefore pass text that lasts as long; the rows pass
  // string literals.
  return [command](const Arguments& a, std::size_t at) {
    // `at` is the position of the text being read, and position 0 must hold the operation. For
    // `rewrite` the row lists "name" and then "args", so `at` is 1 and `a.text(0)` is the
    // operation. It is used twice: to word a refusal and to choose the members that are checked.
    return held(with_members_checked(tool_arguments(a.text(0), a.text(at)), command, a.text(0)));
  };
}
// Shaped like `tool_args`, but its parser takes the text alone. The operation matters here only
// for the check of the members, so "op" must stay the first argument of the row.
ArgRead telemetry_args(const Arguments& a, std::size_t at) {
  return held(with_members_checked(telemetry_arguments(a.text(at)), "telemetry", a.text(0)));
}
// The name given to the check must be the one the row gives `noted`, or the members checked on the
// way in and those reported in the notes would come from different tables.
ArgRead answer_args(const Arguments& a, std::size_t at) {
  return held(with_members_checked(answer_arguments(a.text(at)), "answer", a.text(0)));
}
// No check of members follows the reading, and accordingly the row does not wrap its answer in
// `noted`. In this table the two go together: a reader that checks members is paired with a body
// that is noted under the same command name.
ArgRead novelty_args(const Arguments& a, std::size_t at) { return held(novelty_arguments(a.text(at))); }
// The edit stands at position 1 behind the program, and this command has no operation. The
// operation is therefore given as empty; `a.text(0)` would pass the whole program text as an
// operation's name.
ArgRead visual_edit_arg(const Arguments& a, std::size_t at) {
  return held(with_members_checked(visual_edit_argument(a.text(at)), "visual_edit", {}));
}
// The body gets the parsed request through `document(a, 0)`, while `convert_route` gets the raw
// text at the same position, so the text has to stay available after it was read.
ArgRead convert_request(const Arguments& a, std::size_t at) { return held(conversion_request(a.text(at))); }
ArgRead estimate_verify_arg(const Arguments& a, std::size_t at) { return held(estimate_verify_body(a.text(at))); }
// Makes the reader for the commands that start with a specification. Each row passes its own name,
// since the members are looked up by command. The specification is the first argument, so there is
// no operation before it and the check gets an empty one.
ArgReader discover_spec(std::string_view command) {
  return [command](const Arguments& a, std::size_t at) {
    return held(with_members_checked(specification(a.text(at)), command, {}));
  };
}
ArgRead plan_request_arg(const Arguments& a, std::size_t at) { return held(plan_request(a.text(at))); }
ArgRead verdict_job_arg(const Arguments& a, std::size_t at) { return held(verdict_job(a.text(at))); }
// The body takes the result with `a.optional_json(1)`, unlike the job beside it, which it takes
// with `document`. A verdict without an intent is thus a case the body is handed, not one refused
// at the call.
ArgRead verdict_intent_arg(const Arguments& a, std::size_t at) { return held(verdict_intent(a.text(at))); }
// Goes through `optional_text` because the rows of `lint` and `critique` declare the argument
// optional: a null pointer reaches the check as nullopt, an empty text as an empty view. Their
// routes convert the raw text in the same way, so the route and the reader agree on what was
// omitted.
ArgRead check_inputs(const Arguments& a, std::size_t at) {
  return held(checked_inputs(optional_view(a.optional_text(at))));
}
// Here the inputs are a required text, so it is read directly and by a parser of its own. The body
// still takes the outcome with `a.inputs(1)`, as the optional ones do.
ArgRead instantiate_inputs_arg(const Arguments& a, std::size_t at) {
  return held(instantiate_inputs(a.text(at)));
}
// Repair options refuse only a choice written twice: anything else that does
// not read means the defaults.
ArgRead repair_options(const Arguments& a, std::size_t at) { return held(repair_choices(a.text(at))); }

// The wrapper type picks the overload that works on a parsed document. `visual_edit`, for one,
// also has a form taking the edit's text, which would parse it a second time. The position must be
// one whose reader yields a JSON document.
JsonDocument document(const Arguments& a, std::size_t i) { return JsonDocument{a.json(i)}; }

// A body's answer with the members its document's table passes over said in
// its notes; the operation is the call's first argument unless given.
std::string noted(std::string answer, const Arguments& a, std::string_view command,
                  std::optional<std::string_view> op = std::nullopt, std::size_t document_at = 1) {
  // Runs after the body has answered and reads the same document again, so the body must not have
  // emptied it. The defaults fit rows with the operation at 0 and the document at 1. A row without
  // an operation must give an empty view explicitly: it counts as given, whereas leaving it out
  // falls back to `a.text(0)`. `discover_start` passes an empty view and 0, so its specification
  // at position 0 is looked at and is not also taken for the operation.
  return with_passed_over_noted(std::move(answer), a.json(document_at), command, op ? *op : a.text(0));
}

// Positions tie a row together. In `course_hint` the arguments are lesson, qasm, level and locale,
// so the body reads the level with `a.count(2)`; reordering the list means changing the body, the
// route and any reader that looks at a fixed position. The accessor must also match the kind
// declared: `count`, `flag`, `text` or `optional_text`. The row lambdas capture nothing, and calls
// such as `pending_update()` or `with_kept_credential` sit inside them, so they are made at each
// call and not when the table is built.
std::vector<Command> build_command_table() {
  // Fields are filled in order, so a row with a route must first write out `Unfinished` and the
  // nullptr before it; rows that stop earlier take the defaults. `run_job` alone has no ordinary
  // body and fills that later place with a function that gets no `Velmora`. Routes stand only on
  // quick rows. `draw` and `layout` share one, so they are refused at the same size: on 4,096
  // qubits, 12 columns make 49,152 cells and pass the 50,000 bound, while 13 make 53,248 and do
  // not. The braced list is copied into the vector, so `Command` must stay copyable.
  return {
      {"run_job", {{"request", ArgKind::Text}}, true, Runs::Background, nullptr, Unfinished::FailsCall,
       [](const Arguments& a) { return run_job(a.text(0), running_executable); }},
      {"plan_job", {{"request", ArgKind::Text, plan_request_arg}}, true, Runs::Quick, [](const Velmora& s, const Arguments& a) { return plan_job(s, document(a, 0)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return plan_job_route(a.text(0)); }},
      {"cancel", {}, true, Runs::Quick, [](const Velmora& s, const Arguments&) { return cancel(s); }},
      {"compile", {{"request", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return compile(a.text(0), s.key); }},
      {"estimate", {{"request", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return estimate(a.text(0), s.key); }},
      {"estimate_verify", {{"body", ArgKind::Text, estimate_verify_arg}}, false, Runs::Background, [](const Velmora&, const Arguments& a) { return estimate_verify(document(a, 0)); }, Unfinished::AnswersError},
      {"verdict", {{"job", ArgKind::Text, verdict_job_arg}, {"intent", ArgKind::Text, verdict_intent_arg}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return verdict(document(a, 0), a.optional_json(1), s.job_bytes); }},
      {"verify", {{"job", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return verify(a.text(0)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return verify_route(a.text(0)); }},
      {"signer", {}, true, Runs::Quick, [](const Velmora& s, const Arguments&) { return signer(s); }},
      {"save_job", {{"name", ArgKind::Text}, {"job", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return save_command(a.text(0), a.text(1)); }},
      {"save_program", {{"name", ArgKind::Text}, {"text", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return save_command(a.text(0), a.text(1)); }},
      {"qec", {{"op", ArgKind::Text}, {"args", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return qec(a.text(0), a.text(1), s.key, s.job_bytes); }},
      {"pulse", {{"op", ArgKind::Text}, {"args", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return pulse(a.text(0), a.text(1), s.key, s.job_bytes); }},
      {"landscape", {{"op", ArgKind::Text}, {"request", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return landscape(a.text(0), a.text(1), s.key); }},
      {"debug", {{"name", ArgKind::Text}, {"args", ArgKind::Text}}, false, Runs::Background, [](const Velmora&, const Arguments& a) { return debug(a.text(0), a.text(1)); }, Unfinished::AnswersError},
      {"shortcuts", {{"qasm", ArgKind::Text}, {"thorough", ArgKind::Flag}}, false, Runs::Background, [](const Velmora&, const Arguments& a) { return shortcuts(a.text(0), a.flag(1)); }, Unfinished::AnswersError},
      {"answer", {{"op", ArgKind::Text}, {"args", ArgKind::Text, answer_args}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return noted(answer(a.text(0), document(a, 1), s), a, "answer"); }},
      {"course", {{"locale", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return course(a.text(0)); }},
      {"course_lesson", {{"lesson", ArgKind::Text}, {"locale", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return course_lesson(a.text(0), a.text(1)); }},
      {"course_check", {{"lesson", ArgKind::Text}, {"qasm", ArgKind::Text}, {"locale", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return course_check(a.text(0), a.text(1), a.text(2), s.job_bytes); }},
      {"course_hint", {{"lesson", ArgKind::Text}, {"qasm", ArgKind::Text}, {"level", ArgKind::Count32}, {"locale", ArgKind::Text}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return course_hint(a.text(0), a.text(1), static_cast<std::uint32_t>(a.count(2)), a.text(3), s.job_bytes); }},
      {"lint", {{"qasm", ArgKind::Text}, {"inputs", ArgKind::OptionalText, check_inputs}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return lint(a.text(0), a.inputs(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return lint_route(a.text(0), optional_view(a.optional_text(1))); }},
      {"critique", {{"qasm", ArgKind::Text}, {"inputs", ArgKind::OptionalText, check_inputs}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return critique(a.text(0), a.inputs(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return critique_route(a.text(0), optional_view(a.optional_text(1))); }},
      {"variants", {{"qasm", ArgKind::Text}}, false, Runs::Quick, [](const Velmora& s, const Arguments& a) { return variants(a.text(0), s.job_bytes); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return variants_route(a.text(0)); }},
      {"instantiate", {{"qasm", ArgKind::Text}, {"inputs", ArgKind::Text, instantiate_inputs_arg}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return instantiate(a.text(0), a.inputs(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return instantiate_route(a.text(0), a.text(1)); }},
      {"repair", {{"qasm", ArgKind::Text}, {"options", ArgKind::Text, repair_options}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return repair(a.text(0), document(a, 1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return repair_route(a.text(0), a.text(1)); }},
      {"rewrite", {{"name", ArgKind::Text}, {"args", ArgKind::Text, tool_args("rewrite")}}, false, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(rewrite(a.text(0), document(a, 1), s.job_bytes), a, "rewrite"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return rewrite_route(a.text(0), a.text(1)); }},
      {"equivalent", {{"a", ArgKind::Text}, {"b", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return equivalent(a.text(0), a.text(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return equivalent_route(a.text(0), a.text(1)); }},
      {"convert", {{"request", ArgKind::Text, convert_request}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return convert(document(a, 0)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return convert_route(a.text(0)); }},
      {"methods", {}, true, Runs::Quick, [](const Velmora& s, const Arguments&) { return methods(s.job_bytes); }},
      {"draw", {{"qasm", ArgKind::Text}, {"width", ArgKind::Count32}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return draw(a.text(0), a.count(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return drawing_route(a.text(0)); }},
      {"layout", {{"qasm", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return layout(a.text(0)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return drawing_route(a.text(0)); }},
      {"picture", {{"qasm", ArgKind::Text}, {"format", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return picture(a.text(0), a.text(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return picture_route(a.text(0), a.text(1)); }},
      {"visual_edit", {{"qasm", ArgKind::Text}, {"edit", ArgKind::Text, visual_edit_arg}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return noted(visual_edit(a.text(0), document(a, 1)), a, "visual_edit", std::string_view()); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return visual_edit_route(a.text(0), a.text(1)); }},
      {"taste", {{"name", ArgKind::Text}, {"args", ArgKind::Text, tool_args("taste")}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return noted(taste(a.text(0), document(a, 1)), a, "taste"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return tool_route(a.text(1)); }},
      {"converge", {{"name", ArgKind::Text}, {"args", ArgKind::Text, tool_args("converge")}}, false, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(converge(s, a.text(0), document(a, 1)), a, "converge"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return converge_route(a.text(0), a.text(1)); }},
      {"history", {{"name", ArgKind::Text}, {"args", ArgKind::Text, tool_args("history")}}, true, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(history(s, a.text(0), document(a, 1)), a, "history"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return history_route(a.text(1)); }},
      {"locks", {{"name", ArgKind::Text}, {"args", ArgKind::Text, tool_args("locks")}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return noted(locks(a.text(0), document(a, 1)), a, "locks"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return tool_route(a.text(1)); }},
      {"novelty", {{"args", ArgKind::Text, novelty_args}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return novelty(document(a, 0)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return novelty_route(a.text(0)); }},
      {"study", {{"name", ArgKind::Text}, {"args", ArgKind::Text, tool_args("study")}}, true, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(study(s, a.text(0), document(a, 1)), a, "study"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return study_route(a.text(0), a.text(1)); }},
      {"targets", {}, false, Runs::Quick, [](const Velmora&, const Arguments&) { return targets(); }},
      {"target", {{"spec", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return target(a.text(0)); }},
      {"target_place", {{"qasm", ArgKind::Text}, {"target", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return target_place(a.text(0), a.text(1)); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return target_place_route(a.text(0), a.text(1)); }},
      {"telemetry", {{"op", ArgKind::Text}, {"args", ArgKind::Text, telemetry_args}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return noted(telemetry(a.text(0), document(a, 1)), a, "telemetry"); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return telemetry_route(a.text(1)); }},
      {"providers_list", {}, false, Runs::Quick, [](const Velmora&, const Arguments&) { return providers_list(); }},
      {"provider_jobs", {}, false, Runs::Quick, [](const Velmora&, const Arguments&) { return provider_jobs(); }, Unfinished::FailsCall, nullptr,
       [](const Arguments&) { return provider_jobs_route(); }},
      {"provider_estimate", {{"name", ArgKind::Text}, {"request", ArgKind::Text}}, false, Runs::Background, [](const Velmora&, const Arguments& a) { return provider_estimate(a.text(0), a.text(1)); }},
      {"run_on_provider", {{"name", ArgKind::Text}, {"request", ArgKind::Text}, {"confirmCost", ArgKind::Flag}, {"plan", ArgKind::OptionalText}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return run_on_provider(a.text(0), a.text(1), a.flag(2), a.optional_text(3), s.key); }},
      {"provider_job", {{"id", ArgKind::Text}, {"cancel", ArgKind::Flag}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return provider_job(a.text(0), a.flag(1), s.key); }},
      {"discover_start", {{"spec", ArgKind::Text, discover_spec("discover_start")}}, true, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(discover_start(document(a, 0), s.key), a, "discover_start", std::string_view(), 0); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return discover_start_route(a.text(0)); }},
      {"discover_evaluate", {{"spec", ArgKind::Text, discover_spec("discover_evaluate")}, {"source", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return noted(discover_evaluate(document(a, 0), a.text(1)), a, "discover_evaluate", std::string_view(), 0); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return discover_route(a.text(0), {}, a.text(1)); }},
      {"discover_novelty", {{"spec", ArgKind::Text, discover_spec("discover_novelty")}, {"archive", ArgKind::Text}, {"id", ArgKind::Text}}, true, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(discover_novelty(s, document(a, 0), a.text(1), a.text(2)), a, "discover_novelty", std::string_view(), 0); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return discover_novelty_route(a.text(0), a.text(1)); }},
      {"discover_submit", {{"spec", ArgKind::Text, discover_spec("discover_submit")}, {"archive", ArgKind::Text}, {"source", ArgKind::Text}, {"parent", ArgKind::OptionalText}, {"proposer", ArgKind::Text}, {"note", ArgKind::OptionalText}}, true, Runs::Quick, [](const Velmora& s, const Arguments& a) { return noted(discover_submit(s, document(a, 0), a.text(1), a.text(2), optional_view(a.optional_text(3)), a.text(4), optional_view(a.optional_text(5))), a, "discover_submit", std::string_view(), 0); }, Unfinished::FailsCall, nullptr,
       [](const Arguments& a) { return discover_route(a.text(0), a.text(1), a.text(2)); }},
      {"discover_search", {{"spec", ArgKind::Text, discover_spec("discover_search")}, {"archive", ArgKind::Text}, {"seed", ArgKind::Count64}, {"evaluations", ArgKind::Count64}}, true, Runs::Background, [](const Velmora& s, const Arguments& a) { return noted(discover_search(document(a, 0), a.text(1), a.count(2), a.count(3), s.key), a, "discover_search", std::string_view(), 0); }, Unfinished::AnswersError},
      {"chat", {{"endpoint", ArgKind::Text}, {"body", ArgKind::Text}}, false, Runs::Background, [](const Velmora&, const Arguments& a) { return chat(with_kept_credential(a.text(0)), a.text(1)); }},
      {"models", {{"endpoint", ArgKind::Text}}, false, Runs::Background, [](const Velmora&, const Arguments& a) { return models(with_kept_credential(a.text(0))); }},
      {"model_credential", {{"endpoint", ArgKind::Text}, {"credential", ArgKind::Text}}, false, Runs::Quick, [](const Velmora&, const Arguments& a) { return model_credential(a.text(0), a.text(1)); }},
      {"update_check", {}, false, Runs::Background, [](const Velmora&, const Arguments&) { return update_check(pending_update(), this_build()); }},
      {"update_install", {}, false, Runs::Background, [](const Velmora&, const Arguments&) { return update_install(pending_update(), restart_application); }},
  };
}

}  // namespace

// Hands out a view, not a copy. It stays valid between calls because the vector behind it is
// constant and never grows or moves.
std::span<const Command> command_table() {
  // A static local is initialised once, on the first call, even if several threads arrive
  // together; the others wait until it is built. Building it here and not at namespace scope also
  // keeps it independent of the order in which other globals are set up.
  static const std::vector<Command> table = build_command_table();
  return table;
}

}  // namespace kiv_zuverur_desktop
