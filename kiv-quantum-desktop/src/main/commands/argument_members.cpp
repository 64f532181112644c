/*
 * Checks the JSON document given to a command against a constant table of the members it may hold,
 * chosen by command and operation. The tables are built from the inside out: member lists first,
 * then tables over them, then shapes that nest one table in another, and `kForms` ties each
 * finished table to its call. `document_shape` finds the entry, `with_members_checked` turns a
 * misfit into a refusal, and `with_passed_over_noted` runs the same check again once the answer
 * exists, to collect notes. An operation without a row in `kForms` has its document passed on
 * unchecked, so a new one needs both a table and a row.
 */
#include "main/commands/argument_members.hpp"

#include <utility>

#include "json.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace members = kiv_zuverur::engine::members;
using members::Kind;
using members::Member;
using members::Shape;
using members::Table;

// A member with no shape of its own: its name and kind are checked here, and what lies inside it
// is left to whoever reads the value. The default kind suits members that may come in more than
// one form, such as a history.
constexpr Member of(std::string_view name, Kind kind = Kind::Any) { return {name, {}, members::Fate::Read, {}, kind}; }
// A member whose value is checked in turn against `shape`. A shape's first pointer is the table
// for the value itself and its second the shape for each element of a list. Both are addresses, so
// the tables and shapes they name need static storage.
constexpr Member holding(std::string_view name, const Shape& shape, Kind kind) {
  return {name, shape, members::Fate::Read, {}, kind};
}

// The rules of `locks` and the version histories.
// The page writes its rules as texts and a flag; the rules' own reader
// judges each value.
constexpr Member kRuleMembers[] = {of("gates"), of("qubits"), of("avoid_gates"), of("avoid_text"), of("region")};
// Nested under `locks` in the check and brief calls, so a misspelt rule is refused with its path
// from the top, such as `locks.qubit`.
constexpr Table kRules{"the rules", kRuleMembers};
constexpr Member kLocksHeldMembers[] = {of("source", Kind::Text), of("inputs", Kind::Object)};
constexpr Member kLocksCheckMembers[] = {of("base", Kind::Text), of("proposed", Kind::Text),
                                         holding("locks", {&kRules}, Kind::Object), of("inputs", Kind::Object)};
constexpr Member kLocksBriefMembers[] = {of("base", Kind::Text), holding("locks", {&kRules}, Kind::Object)};
constexpr Table kLocksHeld{"a held call's arguments", kLocksHeldMembers};
constexpr Table kLocksCheck{"a check call's arguments", kLocksCheckMembers};
constexpr Table kLocksBrief{"a brief call's arguments", kLocksBriefMembers};

// A history is sent whole (its own reader checks it) or named by its digest.
constexpr Member kByMembers[] = {of("kind", Kind::Text), of("name", Kind::Text)};
constexpr Table kBy{"a version's author", kByMembers};
// Named once because the start, commit, merge and propose calls all nest the same author.
constexpr Shape kByShape{&kBy};
constexpr Member kLogMembers[] = {of("history"), of("signer", Kind::Text)};
// There is no `history` member here, unlike in commit, merge and propose, so a start call that
// sends one is refused.
constexpr Member kStartMembers[] = {of("source", Kind::Text), holding("by", kByShape, Kind::Object),
                                    of("note", Kind::Text), of("at", Kind::Count)};
constexpr Member kCommitMembers[] = {
    of("history"),          of("parent", Kind::Text), of("source", Kind::Text), holding("by", kByShape, Kind::Object),
    of("note", Kind::Text), of("at", Kind::Count)};
constexpr Member kMergeMembers[] = {of("history"),
                                    of("a", Kind::Text),
                                    of("b", Kind::Text),
                                    of("source", Kind::Text),
                                    holding("by", kByShape, Kind::Object),
                                    of("note", Kind::Text),
                                    of("at", Kind::Count)};
// `blocked` and `accepted` are checked to be lists and no further: without an element shape, what
// they hold is left to the body.
constexpr Member kProposeMembers[] = {of("history"),
                                      of("blocked", Kind::List),
                                      of("parent", Kind::Text),
                                      of("proposed", Kind::Text),
                                      of("accepted", Kind::List),
                                      holding("by", kByShape, Kind::Object),
                                      of("note", Kind::Text),
                                      of("at", Kind::Count)};
constexpr Member kApplyMembers[] = {of("base", Kind::Text), of("proposed", Kind::Text), of("accepted", Kind::List)};
constexpr Member kChangesMembers[] = {of("base", Kind::Text), of("proposed", Kind::Text)};
constexpr Member kBlameMembers[] = {of("history"), of("version", Kind::Text), of("inputs", Kind::Object)};
// `job` has neither kind nor shape here, so a fault inside it has to be found by the job's own
// reader.
constexpr Member kCheckJobMembers[] = {of("history"), of("job"), of("signer", Kind::Text)};
constexpr Table kLog{"a log call's arguments", kLogMembers};
constexpr Table kStart{"a start call's arguments", kStartMembers};
constexpr Table kCommit{"a commit call's arguments", kCommitMembers};
constexpr Table kMerge{"a merge call's arguments", kMergeMembers};
constexpr Table kPropose{"a propose call's arguments", kProposeMembers};
constexpr Table kApply{"an apply call's arguments", kApplyMembers};
constexpr Table kChanges{"a changes call's arguments", kChangesMembers};
constexpr Table kBlame{"a blame call's arguments", kBlameMembers};
// Blame and attest share one member list but have separate tables, so that each has its own label.
// A member added to `kBlameMembers` is accepted by both calls.
constexpr Table kAttest{"an attest call's arguments", kBlameMembers};
constexpr Table kCheckJob{"a check_job call's arguments", kCheckJobMembers};

// The checked rewrites.
constexpr Member kOneProgramMembers[] = {of("qasm", Kind::Text), of("inputs", Kind::Object)};
// Operation names repeat across commands: this `apply` takes `id` and `qasm`, while the one of
// `history` takes `base`, `proposed` and `accepted`. `kForms` therefore pairs the operation with
// its command.
constexpr Member kRewriteApplyMembers[] = {of("id", Kind::Text), of("qasm", Kind::Text), of("inputs", Kind::Object)};
constexpr Member kTwoProgramsMembers[] = {of("a", Kind::Text), of("b", Kind::Text), of("inputs", Kind::Object)};
constexpr Table kRewriteOptions{"an options call's arguments", kOneProgramMembers};
constexpr Table kRewriteSimplify{"a simplify call's arguments", kOneProgramMembers};
constexpr Table kRewriteApply{"an apply call's arguments", kRewriteApplyMembers};
constexpr Table kRewriteProve{"a prove call's arguments", kTwoProgramsMembers};
constexpr Table kRewriteExplain{"an explain call's arguments", kTwoProgramsMembers};

// The taste model: every call reads the profile, the task and the inputs.
constexpr Member kProfileMembers[] = {of("taste", Kind::Count), of("name", Kind::Text), of("choices", Kind::List)};
constexpr Table kProfile{"a taste profile", kProfileMembers};
constexpr Member kCandidateMembers[] = {of("name", Kind::Text), of("qasm", Kind::Text), of("cost", Kind::Number)};
constexpr Table kCandidate{"a candidate", kCandidateMembers};
// A shape of its own, because a list's shape points at the shape of its elements and needs an
// object with a lasting address.
constexpr Shape kEachCandidate{&kCandidate};
// A macro, since one array cannot be spliced into another's braced initializer. It expands to
// three elements without a trailing comma, so each use adds the comma itself when more members
// follow.
#define KIV_TASTE_COMMON \
  holding("profile", {&kProfile}, Kind::Object), of("task", Kind::Text), of("inputs", Kind::Object)
// The null first pointer says that the list itself has no table; the second has each element
// checked as a candidate. A misspelt `cots` in one candidate is thus refused before any ranking
// starts.
constexpr Member kRankMembers[] = {KIV_TASTE_COMMON, holding("candidates", {nullptr, &kEachCandidate}, Kind::List),
                                   of("dial", Kind::Number)};
// Differs from rank by having no `dial`, so a `dial` sent to next is refused as an unknown member.
constexpr Member kNextMembers[] = {KIV_TASTE_COMMON, holding("candidates", {nullptr, &kEachCandidate}, Kind::List)};
constexpr Member kChooseMembers[] = {KIV_TASTE_COMMON, of("chosen", Kind::Text), of("other", Kind::Text),
                                     of("part", Kind::Text), of("at", Kind::Count)};
constexpr Member kSummaryMembers[] = {KIV_TASTE_COMMON};
constexpr Member kFeaturesMembers[] = {KIV_TASTE_COMMON, of("qasm", Kind::Text)};
#undef KIV_TASTE_COMMON
constexpr Table kRank{"a rank call's arguments", kRankMembers};
constexpr Table kNext{"a next call's arguments", kNextMembers};
constexpr Table kChoose{"a choose call's arguments", kChooseMembers};
constexpr Table kSummary{"a summary call's arguments", kSummaryMembers};
constexpr Table kFeatures{"a features call's arguments", kFeaturesMembers};

// The convergence monitor.
constexpr Member kDesignMembers[] = {of("name", Kind::Text), of("qasm", Kind::Text), of("at", Kind::Count)};
constexpr Table kDesign{"a cohort's program", kDesignMembers};
constexpr Shape kEachDesign{&kDesign};
constexpr Member kConvergeHistoryMembers[] = {of("history"), of("inputs", Kind::Object), of("windows", Kind::Count)};
// Takes a list of programs, each checked as a design, where the history call above takes a
// `history`; `inputs` and `windows` are common to both.
constexpr Member kCohortMembers[] = {holding("programs", {nullptr, &kEachDesign}, Kind::List),
                                     of("inputs", Kind::Object), of("windows", Kind::Count)};
constexpr Table kConvergeHistory{"a history call's arguments", kConvergeHistoryMembers};
constexpr Table kConvergeCohort{"a cohort call's arguments", kCohortMembers};

// The study. A protocol to be sealed or checked is read here whole; a sealed
// one, and a record, are held to their seals by their own readers, which
// read what they hold as it was sealed.
constexpr Member kConditionMembers[] = {of("name", Kind::Text), of("flags", Kind::Object)};
constexpr Table kCondition{"a condition", kConditionMembers};
constexpr Shape kEachCondition{&kCondition};
constexpr Member kAnalysisMembers[] = {of("resamples", Kind::Number), of("seed", Kind::Number),
                                       of("level", Kind::Number)};
constexpr Table kAnalysis{"an analysis", kAnalysisMembers};
constexpr Member kProtocolDocumentMembers[] = {
    of("study", Kind::Text),   of("hypotheses"),
    of("primary", Kind::Text), holding("conditions", {nullptr, &kEachCondition}, Kind::List),
    of("control", Kind::Text), holding("analysis", {&kAnalysis}, Kind::Object)};
constexpr Table kProtocolDocument{"a protocol", kProtocolDocumentMembers};
// Used for both sealing and checking, so the two calls accept the same protocol document at every
// depth.
constexpr Member kProtocolMembers[] = {holding("protocol", {&kProtocolDocument}, Kind::Object)};
// `sealed` is held to being an object and its members are not listed, so this table need not
// follow what a sealed protocol contains.
constexpr Member kSealedMembers[] = {of("sealed", Kind::Object)};
constexpr Member kAssignMembers[] = {of("sealed", Kind::Object), of("participant", Kind::Text)};
constexpr Member kScoreProbeMembers[] = {of("probe", Kind::Text), of("qasm", Kind::Text)};
constexpr Member kRecordMembers[] = {of("record", Kind::Object)};
constexpr Member kStudyCohortMembers[] = {of("sealed", Kind::Object), of("records", Kind::List)};
constexpr Table kSealProtocol{"a seal_protocol call's arguments", kProtocolMembers};
constexpr Table kCheckProtocol{"a check_protocol call's arguments", kProtocolMembers};
constexpr Table kOpenProtocol{"an open_protocol call's arguments", kSealedMembers};
constexpr Table kAssign{"an assign call's arguments", kAssignMembers};
// An empty member list is itself a rule: a document with any member at all is refused, while `{}`
// passes. Four `study` operations and the `prompt` of `answer` share it.
constexpr Table kNothing{"a call that takes no arguments", {}};
constexpr Table kScoreProbe{"a score_probe call's arguments", kScoreProbeMembers};
constexpr Table kSealRecord{"a seal_record call's arguments", kRecordMembers};
constexpr Table kMeasure{"a measure call's arguments", kRecordMembers};
constexpr Table kStudyCohort{"a cohort call's arguments", kStudyCohortMembers};

// The correctness record: what an entry keeps, as the page sends it and as
// a kept entry holds it (its format beside). The run is the shots of the
// run's request, copied as the request held them; the page sends nothing
// else of it, so a kept entry holds nothing else.
constexpr Member kRunMembers[] = {of("shots")};
constexpr Table kRun{"a record's run", kRunMembers};
// Names `kHeldVerdict`, which is declared further down. That works because a macro is looked up
// where it is expanded, in `kFieldsMembers` and `kEntryMembers`; those two arrays must stay below
// the verdict's table.
#define KIV_ENTRY_MEMBERS                                                                                           \
  of("at", Kind::Count), of("surface", Kind::Text), of("model"), of("task", Kind::Text), of("program", Kind::Text), \
      of("intent"), holding("run", {&kRun}, Kind::Object), of("codes", Kind::List),                                 \
      holding("verdict", {&kHeldVerdict}, Kind::Object), of("repairs", Kind::List), of("decision", Kind::Text),     \
      of("receipt", Kind::Text)
constexpr Member kHeldVerdictMembers[] = {of("level", Kind::Text), of("holds")};
constexpr Table kHeldVerdict{"a record's verdict", kHeldVerdictMembers};
constexpr Member kFieldsMembers[] = {KIV_ENTRY_MEMBERS};
// Same members as the fields plus `format`. Keeping both lists on one macro means a member added
// for new records is also accepted when kept ones come back in a corpus call.
constexpr Member kEntryMembers[] = {of("format", Kind::Text), KIV_ENTRY_MEMBERS};
#undef KIV_ENTRY_MEMBERS
constexpr Table kFields{"a record's fields", kFieldsMembers};
constexpr Table kEntry{"a kept record", kEntryMembers};
constexpr Shape kEachEntry{&kEntry};
constexpr Member kTelemetryRecordMembers[] = {holding("fields", {&kFields}, Kind::Object)};
constexpr Member kCorpusMembers[] = {holding("records", {nullptr, &kEachEntry}, Kind::List)};
constexpr Table kTelemetryRecord{"a record call's arguments", kTelemetryRecordMembers};
constexpr Table kCorpus{"a corpus call's arguments", kCorpusMembers};

// The answer documents.
constexpr Member kTextMembers[] = {of("text", Kind::Text)};
constexpr Member kValueMembers[] = {of("text", Kind::Text), of("name", Kind::Text), of("complete", Kind::Flag)};
constexpr Member kVerifyMembers[] = {of("text", Kind::Text), of("signer", Kind::Text)};
// The page sends the names its seal holds beside the marker's statement.
constexpr Member kMarkerMembers[] = {
    of("text", Kind::Text),
    of("statement", Kind::Text),
    {"sealed", {}, members::Fate::PassedOver, "the marker reads what its statement seals from the text"}};
constexpr Table kParse{"a parse call's arguments", kTextMembers};
constexpr Table kSnapshot{"a snapshot call's arguments", kTextMembers};
constexpr Table kEvaluate{"an evaluate call's arguments", kTextMembers};
constexpr Table kValue{"a value call's arguments", kValueMembers};
constexpr Table kAnswerVerify{"a verify call's arguments", kVerifyMembers};
// `sealed` is listed as passed over, so sending it is no error; its reason text is what
// `with_passed_over_noted` later adds to the answer.
constexpr Table kMarker{"a marker call's arguments", kMarkerMembers};

// A visual edit of the circuit.
constexpr Member kEditMembers[] = {of("op", Kind::Text),     of("name", Kind::Text),  of("params", Kind::List),
                                   of("qubits", Kind::List), of("gate", Kind::Count), of("before", Kind::Count),
                                   of("after", Kind::Count)};
// One table serves every kind of edit, so it lists the union of their members. The edit
// `{"op":"insert","name":"h","qubits":[3]}` uses three of them; whether the members present suit
// the `op` is not judged here.
constexpr Table kEdit{"an edit", kEditMembers};

// A search specification, as the page writes it and as a kept one holds it.
constexpr Member kCostMembers[] = {
    of("qubits", Kind::Number),       of("gates", Kind::Number),       of("one_qubit", Kind::Number),
    of("two_qubit", Kind::Number),    of("three_qubit", Kind::Number), of("t_count", Kind::Number),
    of("non_clifford", Kind::Number), of("depth", Kind::Number),       of("two_qubit_depth", Kind::Number)};
constexpr Table kCost{"a cost", kCostMembers};
constexpr Member kBudgetMembers[] = {of("evaluations", Kind::Count), of("seconds", Kind::Number),
                                     of("joules", Kind::Number)};
constexpr Table kBudget{"a budget", kBudgetMembers};
constexpr Member kSpecMembers[] = {of("name", Kind::Text),
                                   of("task", Kind::Text),
                                   of("reference", Kind::Text),
                                   of("inputs"),
                                   of("gates"),
                                   of("connectivity", Kind::Text),
                                   holding("cost", {&kCost}, Kind::Object),
                                   of("axes", Kind::List),
                                   holding("budget", {&kBudget}, Kind::Object)};
// The five `discover_` commands share this table, so a change to it changes what each of them
// accepts. `inputs` and `gates` carry no kind and are left to the specification's reader.
constexpr Table kSpec{"a specification", kSpecMembers};

// One row of the lookup. The table is held by value and the shapes made later point at it inside
// the row, so the rows must stay where they are for the life of the program.
struct Form {
  std::string_view command;
  std::string_view op;
  Table table;
};

// Every command whose document is checked here, by operation; a command
// without operations is listed with an empty one.
constexpr Form kForms[] = {
    {"locks", "held", kLocksHeld},
    {"locks", "check", kLocksCheck},
    {"locks", "brief", kLocksBrief},
    {"history", "log", kLog},
    {"history", "start", kStart},
    {"history", "commit", kCommit},
    {"history", "merge", kMerge},
    {"history", "propose", kPropose},
    {"history", "apply", kApply},
    {"history", "changes", kChanges},
    {"history", "blame", kBlame},
    {"history", "attest", kAttest},
    {"history", "check_job", kCheckJob},
    {"rewrite", "options", kRewriteOptions},
    {"rewrite", "apply", kRewriteApply},
    {"rewrite", "prove", kRewriteProve},
    {"rewrite", "simplify", kRewriteSimplify},
    {"rewrite", "explain", kRewriteExplain},
    {"taste", "rank", kRank},
    {"taste", "next", kNext},
    {"taste", "choose", kChoose},
    {"taste", "summary", kSummary},
    {"taste", "features", kFeatures},
    {"converge", "history", kConvergeHistory},
    {"converge", "cohort", kConvergeCohort},
    {"study", "seal_protocol", kSealProtocol},
    {"study", "open_protocol", kOpenProtocol},
    {"study", "check_protocol", kCheckProtocol},
    {"study", "assign", kAssign},
    {"study", "flags", kNothing},
    {"study", "measures", kNothing},
    {"study", "probes", kNothing},
    {"study", "ownership_items", kNothing},
    {"study", "score_probe", kScoreProbe},
    {"study", "seal_record", kSealRecord},
    {"study", "measure", kMeasure},
    {"study", "cohort", kStudyCohort},
    {"telemetry", "record", kTelemetryRecord},
    {"telemetry", "corpus", kCorpus},
    {"answer", "parse", kParse},
    {"answer", "snapshot", kSnapshot},
    {"answer", "value", kValue},
    {"answer", "evaluate", kEvaluate},
    {"answer", "verify", kAnswerVerify},
    {"answer", "marker", kMarker},
    {"answer", "prompt", kNothing},
    {"visual_edit", "", kEdit},
    {"discover_start", "", kSpec},
    {"discover_evaluate", "", kSpec},
    {"discover_novelty", "", kSpec},
    {"discover_submit", "", kSpec},
    {"discover_search", "", kSpec},
};

// One shape for each form, made once.
struct Shaped {
  // Points into `kForms` to give the lookup its command and operation without copying them.
  const Form* form;
  Shape shape;
};

}  // namespace

// The shapes are made on the first call, and the language guarantees that simultaneous first calls
// build them once. The vector is not changed afterwards, so the returned pointer stays good and
// callers do not own it.
const members::Shape* document_shape(std::string_view command, std::string_view op) {
  static const std::vector<Shaped> shapes = [] {
    std::vector<Shaped> made;
    // Bound by reference on purpose: both stored addresses must be those of the row in `kForms`. A
    // copy in the loop variable would leave them dangling after its pass.
    for (const Form& form : kForms) made.push_back({&form, Shape{&form.table}});
    return made;
  }();
  for (const Shaped& shaped : shapes) {
    // Both names must match exactly. `cohort` alone would be ambiguous, being an operation of
    // `converge` and of `study`, and a command without operations matches an empty `op` and no
    // other.
    if (shaped.form->command == command && shaped.form->op == op) return &shaped.shape;
  }
  return nullptr;
}

// Works as a filter on a reading: a reading that already failed keeps its own refusal, and a
// command without a shape passes through untouched. Otherwise the document comes back unchanged or
// is replaced by the refusal.
ArgumentReading<kiv_zuverur::json::Json> with_members_checked(ArgumentReading<kiv_zuverur::json::Json> read,
                                                              std::string_view command, std::string_view op) {
  if (!read.ok()) return read;
  const Shape* shape = document_shape(command, op);
  if (shape == nullptr) return read;
  // Just the failure matters at this point. Any notes the check returns are dropped, because there
  // is no answer yet to put them in.
  auto checked = members::check(read.value(), *shape, "J003");
  if (!checked.ok()) return Refused{error_json(checked.error().message)};
  return read;
}

// Checks the document a second time to get the notes, so it must be given the same command and
// operation as the first check.
std::string with_passed_over_noted(std::string answer, const kiv_zuverur::json::Json& document,
                                   std::string_view command, std::string_view op) {
  const Shape* shape = document_shape(command, op);
  if (shape == nullptr) return answer;
  auto notes = members::check(document, *shape, "J003");
  // Leaving here when there are no notes spares the common call from parsing and rewriting its
  // answer, which may be long.
  if (!notes.ok() || notes->empty()) return answer;
  auto read = kiv_zuverur::json::read_as_written(answer, kiv_zuverur::json::kMostNesting);
  if (!read.ok() || !read->value.is_object()) return answer;
  kiv_zuverur::json::Json& value = read.value().value;
  // Indexing an object creates a missing `notes` as null, and the next line makes that an array.
  // Notes the body wrote itself are kept, with the new ones after them: one present and one passed
  // over gives two.
  kiv_zuverur::json::Json& said = value["notes"];
  if (!said.is_array()) said = kiv_zuverur::json::Json::array();
  for (std::string& note : *notes) said.push_back(std::move(note));
  return kiv_zuverur::json::dump(value);
}

}  // namespace kiv_zuverur_desktop
