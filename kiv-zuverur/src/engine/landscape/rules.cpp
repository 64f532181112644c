// The rules every saved landscape answer keeps, whatever its operation: the
// result's stamp, the request's members, the label, a provider's members,
// the operation, the member with its kernels, parities, demotion and
// capacity, and the audits and refusals. The rules of each operation follow
// from here.
#include <cmath>
#include <cstddef>
#include <span>
#include <string>

#include "engine/landscape/rules.hpp"
#include "json.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::engine::landscape {

namespace reading {

// A key whose value is null is still present. provider_members depends on this to catch provider
// members that were left in as null.
bool present(const Json& object, std::string_view key) { return json::member(object, key) != nullptr; }

bool given(const Json& object, std::string_view key) {
  const Json* value = json::member(object, key);
  return value != nullptr && !value->is_null();
}

// Integers become doubles as well, so a value above 2^53 may be rounded: 2^53 + 1 reads as 2^53.
std::optional<double> number(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

// 3 and 3.0 both pass and 2.5 does not. The finite test is needed because the truncation of
// infinity equals itself.
bool whole(const Json& value) {
  const auto x = number(value);
  return x && std::isfinite(*x) && std::trunc(*x) == *x;
}

// The type is settled by whole() first, so get<double>() is reached only for a number. There is no
// upper limit.
bool count(const Json& value) { return whole(value) && value.get<double>() >= 0.0; }

bool whole_within(const Json& value, double least, double most) {
  if (!whole(value)) return false;
  const double x = value.get<double>();
  return x >= least && x <= most;
}

// The type test must come first, because get_ref throws on a value that is not a string. A missing
// member, read as null, is therefore simply false.
bool is_string(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

bool one_of(const Json& value, std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    if (is_string(value, word)) return true;
  }
  return false;
}

bool kernel_word(const Json& value) { return one_of(value, {kSettleKernel, kSampleKernel}); }

bool parity_word(const Json& value) { return one_of(value, {"bit-exact", "statistical", "reference", "uncertified"}); }

bool non_empty_string(const Json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

// Refusing empty text matters to amount_form: in "12." the part after the point is empty, and that
// is what makes the amount fail.
bool digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The length is in bytes, and capital letters are refused.
bool lower_hex(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace reading

// The tests compare these messages letter for letter, so a change to the wording or the number has
// to be made there too.
void add_rule(Problems& problems, int rule, std::string_view text) {
  problems.push_back("rule " + std::to_string(rule) + ": " + std::string(text));
}

namespace {

using namespace reading;

// The size limit is the program reader's own, but the messages in request_members spell the limits
// out in words. A new value here needs a new message there.
constexpr std::size_t kMostProgramBytes = zuverur_landscape::program::kMostBytes;
// Held as a double because whole_within compares doubles.
constexpr double kMostSeeds = 100000;
constexpr std::size_t kMostTemperatures = 64;
constexpr std::size_t kMostIdBytes = 64;

// A missing key reads as a JSON null, and so does a key looked up in a value that is no object.
// Lookups can thus be chained, as in at(at(result, "audit"), "checked"), and the form checks just
// fail without a separate test for absence.
const Json& at(const Json& object, std::string_view key) { return json::member_or_null(object, key); }

// An object whose members are exactly `names`, in any order.
bool exactly(const Json& value, std::initializer_list<std::string_view> names) {
  // Equal size and every name present together rule out extra members, since an object's keys are
  // unique. This needs `names` to hold no repeats. A provider with a seventh member fails on the
  // size alone.
  if (!value.is_object() || value.size() != names.size()) return false;
  for (const std::string_view name : names) {
    if (!present(value, name)) return false;
  }
  return true;
}

// Capitals and the colon are left out, so neither "gpu:One" nor "gpu:a:b" can be an id.
bool id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool id_part(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!id_character(c)) return false;
  }
  return true;
}

// From 1 to 64 entries, both ends included; an empty list is refused even though leaving the
// member out is allowed.
bool temperature_list(const Json& value) {
  if (!value.is_array() || value.empty() || value.size() > kMostTemperatures) return false;
  for (const Json& entry : value) {
    if (!temperature_value(entry)) return false;
  }
  return true;
}

void result_stamp(const Json& result, Problems& problems) {
  // One message covers both members, so a result lacking the two still adds a single problem.
  if (!(is_string(at(result, "protocol"), kProtocol) && is_string(at(result, "schema"), kProtocol))) {
    add_rule(problems, 2, "the result's protocol and schema are not each kiv.zuverur.landscape/1");
  }
  const Json& engine = at(result, "engine");
  if (!(is_string(at(engine, "name"), "kiv-quantum") && at(engine, "version").is_string())) {
    add_rule(problems, 2, "the result's engine is not kiv-quantum with a version");
  }
}

// Checks the form of each member by itself and never returns early, so one request can collect
// several messages, in this order. Only the program is required: the others are checked when
// given, and a null counts as left out.
void request_members(const Json& request, Problems& problems) {
  const Json& program = at(request, "program");
  if (!(program.is_string() && program.get_ref<const std::string&>().size() <= kMostProgramBytes)) {
    add_rule(problems, 3, "the request's program is not a string of at most 4,194,304 bytes");
  }
  // Only the form is judged here. The text "18446744073709551615", the largest 64-bit value,
  // passes, and a seed that differs from the answer's is left to rule 10.
  if (given(request, "seed") && !seed_value(at(request, "seed")).good) {
    add_rule(problems, 3, "the request's seed is of no form");
  }
  if (given(request, "temperature") && !temperature_value(at(request, "temperature"))) {
    add_rule(problems, 3, "the request's temperature is of no form");
  }
  // Whole numbers from 1 to 100,000 pass; 2.5 and the text "1" do not.
  if (given(request, "seeds") && !whole_within(at(request, "seeds"), 1, kMostSeeds)) {
    add_rule(problems, 3, "the request's seeds are not from 1 to 100,000");
  }
  if (given(request, "temperatures") && !temperature_list(at(request, "temperatures"))) {
    add_rule(problems, 3, "the request's temperatures are not 1 to 64 temperatures");
  }
  if (given(request, "parity") && !one_of(at(request, "parity"), {"bit-exact", "statistical"})) {
    add_rule(problems, 3, "the request's parity is not bit-exact or statistical");
  }
  if (given(request, "protocol") && !is_string(at(request, "protocol"), kProtocol)) {
    add_rule(problems, 3, "the request's protocol is not kiv.zuverur.landscape/1");
  }
  // An empty string fails here but still counts as given, so provider_members goes on to ask for a
  // provider's members as well.
  if (given(request, "provider") && !non_empty_string(at(request, "provider"))) {
    add_rule(problems, 3, "the request's provider is not a string, not empty");
  }
}

bool provenance_form(const Json& value) {
  if (!value.is_string()) return false;
  const std::string_view text = value.get_ref<const std::string&>();
  if (text == "silicon") return true;
  // With no colon, find gives npos and substr keeps the whole text. "simulator:fast" is cut to
  // "simulator" and passes, while "silicon:x" is cut to "silicon", which is accepted only when it
  // stands alone, and fails.
  const std::string_view head = text.substr(0, text.find(':'));
  return head == "emulator" || head == "simulator";
}

// `named` is the provider the request asked for, and the answer must repeat it exactly. The name's
// own string test keeps two equal values of another type from passing.
bool provider_form(const Json& provider, const Json& named) {
  return exactly(provider, {"name", "kind", "protocol", "device", "provenance", "describe"}) &&
         at(provider, "name").is_string() && at(provider, "name") == named &&
         one_of(at(provider, "kind"), {"process", "http"}) &&
         is_string(at(provider, "protocol"), "kiv.zuverur.provider/1") && non_empty_string(at(provider, "device")) &&
         provenance_form(at(provider, "provenance")) && hex_of(at(provider, "describe")).has_value();
}

// Digits, optionally a point and more digits.
bool amount_form(const Json& value) {
  if (!value.is_string()) return false;
  const std::string_view text = value.get_ref<const std::string&>();
  // "12.00" splits into "12" and "00", which are both digits. In "1.2.3" the second part is "2.3",
  // whose point is no digit, so it fails; ".5" and "12." fail on an empty part, and "-12" on its
  // sign.
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return digits(text);
  return digits(text.substr(0, point)) && digits(text.substr(point + 1));
}

bool cost_form(const Json& cost) {
  if (!exactly(cost, {"free", "estimate", "charged", "confirmed"})) return false;
  const Json& free = at(cost, "free");
  const Json& confirmed = at(cost, "confirmed");
  // The two flags must be opposites: a free run is not confirmed and a run that costs is. Equal
  // flags fail, whether both are true or both false.
  if (!free.is_boolean() || !confirmed.is_boolean() || free.get<bool>() == confirmed.get<bool>()) return false;
  if (!at(cost, "estimate").is_object()) return false;
  const Json& charged = at(cost, "charged");
  // A null charge is accepted, but the key itself must be there, since `exactly` has already asked
  // for all four.
  return charged.is_null() || (exactly(charged, {"amount", "currency"}) && amount_form(at(charged, "amount")) &&
                               non_empty_string(at(charged, "currency")));
}

void provider_members(const Json& request, const Json& result, Problems& problems) {
  if (!given(request, "provider")) {
    // Tests for the key and not its value, so a provider, job or cost left as null still breaks
    // the rule when the request names no provider.
    if (present(result, "provider") || present(result, "job") || present(result, "cost")) {
      add_rule(problems, 13, "a job that names no provider carries a provider's members");
    }
    return;
  }
  // There is no return after this message. A missing member reads as null below and fails its form
  // check too, so an answer without a cost gives two problems.
  if (!(present(result, "provider") && present(result, "job") && present(result, "cost"))) {
    add_rule(problems, 13, "a provider's job lacks its provider, job or cost");
  }
  if (!provider_form(at(result, "provider"), at(request, "provider"))) {
    add_rule(problems, 13, "the provider is not of its form");
  }
  const Json& job = at(result, "job");
  if (!(exactly(job, {"id", "polls"}) && non_empty_string(at(job, "id")) && count(at(job, "polls")))) {
    add_rule(problems, 13, "the job is not an id and its polls");
  }
  if (!cost_form(at(result, "cost"))) {
    add_rule(problems, 13, "the cost is not of its form, or a run that is not free is not confirmed");
  }
}

bool any_parity(const std::vector<Pair>& pairs, std::string_view parity) {
  for (const Pair& pair : pairs) {
    if (pair.parity == parity) return true;
  }
  return false;
}

bool kernel_list(const Json& kernels) {
  if (!kernels.is_array() || kernels.empty()) return false;
  // Points at the kernel words seen so far inside `kernels`, which is not changed during the loop.
  // As only two words are allowed and a repeat ends the check, a good list has at most two
  // entries.
  std::vector<const Json*> seen;
  for (const Json& entry : kernels) {
    if (!(exactly(entry, {"kernel", "parity"}) && kernel_word(at(entry, "kernel")) &&
          parity_word(at(entry, "parity")))) {
      return false;
    }
    for (const Json* earlier : seen) {
      if (*earlier == at(entry, "kernel")) return false;
    }
    seen.push_back(&at(entry, "kernel"));
  }
  return true;
}

bool member_keys(const Json& member, bool single) {
  if (!member.is_object()) return false;
  static constexpr std::string_view kOneKernel[] = {"id", "class", "kernel", "parity"};
  static constexpr std::string_view kKernels[] = {"id", "class", "kernels"};
  // The two arrays differ in length, so both are turned into spans to give the conditional one
  // type. They are static, so the span never outlives them.
  const std::span<const std::string_view> required =
      single ? std::span<const std::string_view>(kOneKernel) : std::span<const std::string_view>(kKernels);
  for (const std::string_view name : required) {
    if (!present(member, name)) return false;
  }
  for (auto it = member.begin(); it != member.end(); ++it) {
    const std::string& name = it.key();
    // `demoted` and `capacity` are the optional members; their contents are judged by rules 7 and
    // 8.
    bool allowed = name == "demoted" || name == "capacity";
    for (const std::string_view r : required) allowed = allowed || name == r;
    if (!allowed) return false;
  }
  return true;
}

bool id_form(const Json& id, const Json& member_class) {
  if (!id.is_string() || !member_class.is_string()) return false;
  const std::string_view text = id.get_ref<const std::string&>();
  const std::string_view named_class = member_class.get_ref<const std::string&>();
  // The length comparison comes before the indexing and keeps text[named_class.size()] inside the
  // text. For "gpu:one" and class "gpu", character 3 is the colon and "one" goes to id_part;
  // "gpu:" leaves an empty part, which fails. The limit of 64 bytes covers the class and colon
  // too.
  if (text.size() > kMostIdBytes || text.size() <= named_class.size() || !text.starts_with(named_class) ||
      text[named_class.size()] != ':') {
    return false;
  }
  return id_part(text.substr(named_class.size() + 1));
}

// A run or a replay states one kernel and parity on the member itself, while a sweep or a
// comparison states a list. `pairs` holds the stated kernels and parities in one shape for both.
void member_rules(const Json& member, std::string_view op, const std::vector<Pair>& pairs, Problems& problems) {
  const bool single = op == "run" || op == "replay";
  if (!member_keys(member, single)) add_rule(problems, 6, "the member is not an object of exactly its members");
  const Json& member_class = at(member, "class");
  const char* const id_message = "the member's id is not its class, a colon and a name";
  // Without a known class no id can be right, so both messages are added and the id itself is not
  // looked at.
  if (!one_of(member_class, {"cpu", "gpu", "fpga"})) {
    add_rule(problems, 6, "the member's class is not cpu, gpu or fpga");
    add_rule(problems, 6, id_message);
  } else if (!id_form(at(member, "id"), member_class)) {
    add_rule(problems, 6, id_message);
  }
  if (single) {
    if (!kernel_word(at(member, "kernel"))) add_rule(problems, 6, "the member's kernel is not one of the two");
    if (!parity_word(at(member, "parity"))) add_rule(problems, 6, "the member's parity is not one of the four");
  } else {
    const Json& kernels = at(member, "kernels");
    if (!kernel_list(kernels)) {
      add_rule(problems, 6, "the member's kernels are not a list of kernels, each once, with their parities");
    }
    // The array and size tests guard kernels[0]. A value that is no list therefore gets this
    // message on top of the one above.
    if (op == "compare" &&
        !(kernels.is_array() && kernels.size() == 1 && is_string(at(kernels[0], "kernel"), kSampleKernel))) {
      add_rule(problems, 6, "a comparison's member names other kernels than the sampling kernel");
    }
  }
  const bool reference = is_string(at(member, "id"), kReferenceId);
  // The flags gather over all pairs, so a list with two bad parities still adds each message once.
  bool reference_broken = false;
  bool statistical_broken = false;
  for (const Pair& pair : pairs) {
    // Broken when exactly one side says reference. For cpu:reference graded bit-exact this
    // compares false with true and is set; for gpu:one graded uncertified both are false and it
    // stays clear.
    reference_broken = reference_broken || (pair.parity == "reference") != reference;
    statistical_broken = statistical_broken || (pair.parity == "statistical" && pair.kernel != kSampleKernel);
  }
  if (reference_broken) {
    add_rule(problems, 6, "a parity is reference where the member is not cpu:reference, or other where it is");
  }
  if (statistical_broken) add_rule(problems, 6, "a parity is statistical for another kernel than the sampling kernel");
}

void demotion_rule(const Json& member, const std::vector<Pair>& pairs, Problems& problems) {
  if (!present(member, "demoted")) return;
  // A null `demoted` is present but no string, so it fails. The loop then requires every stated
  // pair to be uncertified, so a demoted reference member always fails when it states its own
  // parity.
  bool holds = at(member, "demoted").is_string();
  for (const Pair& pair : pairs) holds = holds && pair.parity == "uncertified";
  if (!holds) {
    add_rule(problems, 7, "a demoted member states a parity other than uncertified, or why it was demoted is not a string");
  }
}

// The part of a capacity that figures at temperature 0 or above it.
bool regime_form(const Json& regime) {
  // An empty object is refused, so a regime with no figures has to be left out.
  if (!regime.is_object() || regime.empty()) return false;
  for (auto it = regime.begin(); it != regime.end(); ++it) {
    const std::string& name = it.key();
    if (!(name == "cost" || name == "field" || name == "field_bound") || !count(it.value())) return false;
  }
  return true;
}

bool capacity_form(const Json& capacity) {
  if (!capacity.is_object() || capacity.empty()) return false;
  for (auto it = capacity.begin(); it != capacity.end(); ++it) {
    const std::string& name = it.key();
    // The two regimes are nested objects and every other known name is a plain count. Any one
    // known name is enough, but an unknown name fails the whole capacity.
    if (name == "at_zero" || name == "above_zero") {
      if (!regime_form(it.value())) return false;
    } else if (name == "cells" || name == "sweeps" || name == "couplings" || name == "table_entries" ||
               name == "uncertain_span" || name == "chains_per_call") {
      if (!count(it.value())) return false;
    } else {
      return false;
    }
  }
  return true;
}

struct Floor {
  std::string_view name;
  double least;
};

// A figure that is missing or not a number is skipped, so only figures actually stated can be too
// low. One equal to its floor passes: cells 32 is fine and 31 is not.
bool under(const Json& object, std::initializer_list<Floor> floors) {
  for (const Floor& floor : floors) {
    const auto value = number(at(object, floor.name));
    if (value && *value < floor.least) return true;
  }
  return false;
}

void capacity_rule(const Json& member, const std::vector<Pair>& pairs, Problems& problems) {
  if (!present(member, "capacity")) return;
  const Json& capacity = at(member, "capacity");
  if (is_string(at(member, "id"), kReferenceId)) add_rule(problems, 8, "the reference states a capacity");
  if (!capacity_form(capacity)) add_rule(problems, 8, "the capacity is not of its form");
  // The floors apply once any kernel is graded statistical or bit-exact; an uncertified member may
  // state smaller figures.
  const bool certified = any_parity(pairs, "statistical") || any_parity(pairs, "bit-exact");
  if (!certified || !capacity.is_object()) return;
  bool below = under(capacity, {{"cells", 32},
                                {"couplings", 992},
                                {"table_entries", 31},
                                {"uncertain_span", 61},
                                {"sweeps", 5000}});
  for (const char* regime : {"at_zero", "above_zero"}) {
    const Json& figures = at(capacity, regime);
    if (figures.is_object()) below = below || under(figures, {{"field", 40}, {"field_bound", 41}, {"cost", 8}});
  }
  // However many figures fall short, one message is added. In {"cells":31,"at_zero":{"cost":8}}
  // the cells alone set it, as 8 is not below 8.
  if (below) add_rule(problems, 8, "a certified member's capacity is under the floor");
}

// An answer without refusals must leave the member out, since an empty list fails. Entries may
// carry more than the two members tested.
bool refusals_form(const Json& refusals) {
  if (!refusals.is_array() || refusals.empty()) return false;
  for (const Json& entry : refusals) {
    if (!entry.is_object() || !at(entry, "member").is_string() || !at(entry, "why").is_string()) return false;
  }
  return true;
}

void audit_rules(const Json& result, const std::vector<Pair>& pairs, Problems& problems) {
  // The audit and the bit-exact grade need each other: an audit without the grade fails, and so
  // does the grade without an audit. An audit that checked nothing gets the first message, not the
  // second.
  const bool bit_exact = any_parity(pairs, "bit-exact");
  if (present(result, "audit")) {
    const Json& checked = at(at(result, "audit"), "checked");
    if (!(bit_exact && checked.is_array() && !checked.empty())) {
      add_rule(problems, 9, "an audit stands where no kernel is graded bit-exact, or checked nothing");
    }
  } else if (bit_exact) {
    add_rule(problems, 9, "a kernel graded bit-exact gave an answer with no audit");
  }
  if (present(result, "refusals") && !refusals_form(at(result, "refusals"))) {
    add_rule(problems, 9, "the refusals are not a list of members, each with why");
  }
}

}  // namespace

// Runs the rules in a fixed order and returns every message. The order of the calls is the order
// of the list, which the tests compare whole, so moving a call changes results even when each rule
// stays the same.
std::vector<std::string> answer_problems(const Json& given_request, const Json& result) {
  Problems problems;
  result_stamp(result, problems);
  const Json empty = Json::object();
  // A request that is no object is replaced by an empty one, so the later rules read its members
  // as absent. `empty` is a named local because `request` may refer to it until the end.
  const Json& request = given_request.is_object() ? given_request : empty;
  if (!given_request.is_object()) {
    add_rule(problems, 3, "the request is not an object");
  } else {
    request_members(request, problems);
  }
  if (!non_empty_string(at(result, "label"))) add_rule(problems, 5, "the label is not a string, not empty");
  provider_members(request, result, problems);
  const auto op = op_of(result);
  if (!op) {
    // Every rule below depends on the operation, so the check stops here and a bad member goes
    // unreported.
    add_rule(problems, 4, "the answer is of no operation: it has none of lines, rows and state");
    return problems;
  }
  const Json& member = at(result, "member");
  // Read once and shared, so that the grades checked by rules 6 to 9 are the very ones that
  // row_rule compares the rows with.
  const std::vector<Pair> pairs = stated(member, *op == "run" || *op == "replay");
  member_rules(member, *op, pairs, problems);
  demotion_rule(member, pairs, problems);
  capacity_rule(member, pairs, problems);
  audit_rules(result, pairs, problems);
  if (*op == "replay") {
    replay_rule(request, result, problems);
  } else if (*op == "run") {
    run_rule(request, result, problems);
  } else {
    // Sweeps and comparisons both answer in rows; the operation is passed on so the rule can tell
    // them apart.
    row_rule(request, result, *op, pairs, problems);
  }
  return problems;
}

}  // namespace kiv_zuverur::engine::landscape
