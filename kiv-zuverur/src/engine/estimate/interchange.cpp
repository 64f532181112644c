/*
 * Reads logical counts given from outside, either as a flat object of counts or as a tree of
 * routines, and writes the counts of an estimate in the same two forms. A routine document is
 * walked twice: Checker refuses a wrong shape, then Totaller, relying on that shape, folds the
 * children's resources into their parents. `read_routine` maps the resulting names to counts,
 * falling back on the ports for the qubits. Numbers from either form pass through `whole` before
 * they become counts, so they share one range.
 */
#include "engine/estimate/interchange.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/estimate/derive.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::estimate::interchange {

namespace {

using json::Json;

// Up to here each whole number has a double of its own; 2^53 + 1 would already round to 2^53, so
// larger counts could not be told apart.
constexpr double kMostWhole = 9007199254740991.0;  // 2^53 − 1

Error malformed(std::string message) { return Error::coded(std::move(message), "QE07"); }

constexpr std::array<std::string_view, 7> kCountKeys{"numQubits", "tCount",   "rotationCount",   "rotationDepth",
                                                     "cczCount",  "ccixCount", "measurementCount"};
// Known but not modelled: `read_counts` takes these keys only with the value 0.
constexpr std::array<std::string_view, 3> kMemoryKeys{"numComputeQubits", "readFromMemoryCount",
                                                      "writeToMemoryCount"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

using text::joined;

// A count that may be absent (0); a present null is refused by `whole`.
Result<std::uint64_t> count_or_zero(const Json& document, std::string_view key) {
  const Json* value = json::member(document, key);
  if (value == nullptr) return std::uint64_t{0};
  return whole(*value, key);
}

// The top routine has no parent, so its path is "main" and not ".main"; a child's is "main.sub".
std::string path_of(const std::string& parent, std::string_view name) {
  return parent.empty() ? std::string(name) : parent + "." + std::string(name);
}

// The result is a view into the argument, which must outlive it. Text of blanks alone gives an
// empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// There is always at least one part, and empty parts are kept: "a..b" gives "a", "" and "b", and
// "" gives one empty part. Callers rely on this, because `is_name` refuses an empty part and so
// catches stray dots.
std::vector<std::string_view> dotted_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Any number of dots will do, as long as there is a name on both sides of each.
bool all_names(std::string_view dotted) {
  const auto parts = dotted_parts(dotted);
  return std::all_of(parts.begin(), parts.end(), is_name);
}

// Makes an explicit null the same as an absent member, so the checks that take this pointer have
// one case for "not given" and let it pass.
const Json* listed_member(const Json& routine, std::string_view key) {
  const Json* value = json::member(routine, key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

bool is_list_of_names(const Json* value) {
  if (value == nullptr) return true;
  if (!value->is_array()) return false;
  return std::all_of(value->begin(), value->end(),
                     [](const Json& item) { return item.is_string() && all_names(item.get_ref<const std::string&>()); });
}

// Iterating over a JSON object gives its values, so only these are checked, and only for being
// text: neither the keys nor the expressions are read.
bool maps_to_expressions(const Json* value) {
  if (value == nullptr) return true;
  if (!value->is_object()) return false;
  return std::all_of(value->begin(), value->end(), [](const Json& item) { return item.is_string(); });
}

// The source is "N" or "child.N", at most two parts. Each target needs a dot and may go deeper:
// "child.N" passes, "N" alone does not. An empty list of targets passes, and whether the routines
// named exist is not looked up.
bool is_link(const Json& link) {
  if (!link.is_object()) return false;
  const auto source = json::string_member(link, "source");
  if (!source) return false;
  const auto parts = dotted_parts(*source);
  if (parts.size() > 2 || !std::all_of(parts.begin(), parts.end(), is_name)) return false;
  const Json* targets = json::member(link, "targets");
  if (targets == nullptr || !targets->is_array()) return false;
  return std::all_of(targets->begin(), targets->end(), [](const Json& target) {
    if (!target.is_string()) return false;
    const std::string& text = target.get_ref<const std::string&>();
    return text.find('.') != std::string::npos && all_names(text);
  });
}

bool is_links(const Json* value) {
  if (value == nullptr) return true;
  return value->is_array() && std::all_of(value->begin(), value->end(), is_link);
}

// One routine checked, its children first; `routines` counts every routine
// met so far in the document.
class Checker {
 public:
  // Answers the routine's own port names, which the parent needs to check connections ending at
  // child.port. `depth` is 1 for the top routine.
  Result<std::vector<std::string>> routine(const Json& routine, const std::string& parent, std::size_t depth) {
    // Tested before anything else, so that a deeply nested document is refused before the
    // recursion can exhaust the stack.
    if (depth > kMostRoutineNesting) {
      return malformed(parent + ": routines nest more than " + std::to_string(kMostRoutineNesting) + " deep");
    }
    // Counted across the whole tree and not per parent, so many small branches reach the limit
    // just as one long list does.
    if (++routines_ > kMostRoutines) {
      return malformed("a routine document holds at most " + std::to_string(kMostRoutines) + " routines");
    }
    // The routine's own name is not known yet, so the message can only give the parent's path.
    if (!routine.is_object()) return malformed(parent + ": a routine is an object");
    const auto name = json::string_member(routine, "name");
    if (!name || !is_name(*name)) {
      return malformed(parent + ": a routine has a `name` of letters, digits and `_`, not starting with a digit");
    }
    const std::string path = path_of(parent, *name);
    if (const Json* type = json::member(routine, "type"); type != nullptr && !type->is_string() && !type->is_null()) {
      return malformed(path + ": `type` is a string");
    }
    KIV_TRY(std::vector<std::string> ports, named_list(routine, "ports", path, check_port));
    // Called for its checks alone; the names are of no use here, while those of the ports are
    // answered.
    KIV_TRY(const auto resources, named_list(routine, "resources", path, check_resource));
    (void)resources;

    std::map<std::string, std::vector<std::string>, std::less<>> children;
    if (const Json* list = json::member(routine, "children"); list != nullptr && !list->is_null()) {
      if (!list->is_array()) return malformed(path + ": `children` is a list");
      for (const Json& child : *list) {
        // Children are done before the connections, since these can only be checked once the ports
        // of every child are known.
        KIV_TRY(std::vector<std::string> child_ports, this->routine(child, path, depth + 1));
        const std::string child_name(json::string_member(child, "name").value_or(""));
        // `emplace` inserts nothing when the name is already there and says so in `second`. With
        // two children of one name, an end written child.port would be ambiguous.
        if (!children.emplace(child_name, std::move(child_ports)).second) {
          return malformed(path + ": two children are named " + child_name);
        }
      }
    }
    KIV_CHECK(connections(routine, path, ports, children));
    if (!is_list_of_names(listed_member(routine, "input_params"))) {
      return malformed(path + ": `input_params` is a list of names");
    }
    if (!maps_to_expressions(listed_member(routine, "local_variables"))) {
      return malformed(path + ": `local_variables` maps names to expressions");
    }
    if (!is_links(listed_member(routine, "linked_params"))) {
      return malformed(path + ": `linked_params` is a list of {\"source\", \"targets\"}");
    }
    if (const Json* meta = listed_member(routine, "meta"); meta != nullptr && !meta->is_object()) {
      return malformed(path + ": `meta` is an object");
    }
    return ports;
  }

 private:
  using Children = std::map<std::string, std::vector<std::string>, std::less<>>;

  // "out" must be a port of the routine itself and "a.out" a port of its child a. "a.b.out" has
  // three parts and is refused, so a connection reaches no deeper than the direct children.
  static bool names_port(std::string_view end, const std::vector<std::string>& ports, const Children& children) {
    const auto parts = dotted_parts(end);
    if (parts.size() > 2 || !std::all_of(parts.begin(), parts.end(), is_name)) return false;
    const auto has = [](const std::vector<std::string>& names, std::string_view name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (parts.size() == 1) return has(ports, parts[0]);
    const auto child = children.find(parts[0]);
    return child != children.end() && has(child->second, parts[1]);
  }

  static Status connections(const Json& routine, const std::string& path, const std::vector<std::string>& ports,
                            const Children& children) {
    const Json* list = json::member(routine, "connections");
    if (list == nullptr || list->is_null()) return success();
    if (!list->is_array()) return malformed(path + ": `connections` is a list");
    for (const Json& connection : *list) {
      std::string source;
      std::string target;
      if (connection.is_string()) {
        const std::string& text = connection.get_ref<const std::string&>();
        // Split at the first arrow: "a -> b -> c" leaves "b -> c" as the target, which is not a
        // name and is refused below.
        const std::size_t arrow = text.find("->");
        if (arrow == std::string::npos) {
          return malformed(path + ": a connection written as text is \"source -> target\", not " +
                           text::quoted(text));
        }
        source = trimmed(std::string_view(text).substr(0, arrow));
        target = trimmed(std::string_view(text).substr(arrow + 2));
      } else if (connection.is_object()) {
        // An end that cannot be read as text becomes the empty string, which `names_port` refuses,
        // so it needs no message of its own.
        source = json::string_member(connection, "source").value_or("");
        target = json::string_member(connection, "target").value_or("");
      } else {
        return malformed(path + ": a connection is \"source -> target\" or {\"source\", \"target\"}");
      }
      for (const std::string& end : {source, target}) {
        if (!names_port(end, ports, children)) {
          return malformed(path + ": the connection " + source + " -> " + target + " ends at " + end +
                           ", which is neither a port of the routine nor child.port of one of its children");
        }
      }
    }
    return success();
  }

  std::size_t routines_ = 0;
};

// Folds an arriving child entry into the merged list by the arriving type.
void merge(Totals& merged, Entry arriving) {
  const auto it = std::find_if(merged.begin(), merged.end(), [&](const Entry& e) { return e.name == arriving.name; });
  if (it == merged.end()) {
    // A resource of type "other" has no rule for being combined, so it stays with the routine that
    // gives it and does not rise to the parent.
    if (arriving.type != "other") merged.push_back(std::move(arriving));
    return;
  }
  // A text here is a message saying why the value could not be read. Once one part of a total is
  // unknown the total is too, so the first message stays and later numbers are not added to it.
  if (std::holds_alternative<std::string>(it->value)) return;
  if (std::holds_alternative<std::string>(arriving.value)) {
    it->value = std::move(arriving.value);
    return;
  }
  double& held = std::get<double>(it->value);
  const double value = std::get<double>(arriving.value);
  // Children giving 3 and 4 make 7 when additive and 12 when multiplicative; for qubits, 5 and 8
  // make 8, the larger and not the sum. The entry keeps the type it first came with.
  if (arriving.type == "additive") {
    held = held + value;
  } else if (arriving.type == "multiplicative") {
    held = held * value;
  } else if (arriving.type == "qubits") {
    if (value > held) held = value;
  }
}

// The second walk, over a document Checker has passed: what is missing is read as empty or
// skipped, not reported. The limits on nesting and number are kept again because `totals` can be
// called by itself.
class Totaller {
 public:
  // Answers the routine's own resources in the order written, then those of its children that it
  // does not give itself.
  Result<Totals> routine(const Json& routine, const std::string& parent, std::size_t depth) {
    if (depth > kMostRoutineNesting) {
      return malformed(parent + ": routines nest more than " + std::to_string(kMostRoutineNesting) + " deep");
    }
    if (++routines_ > kMostRoutines) {
      return malformed("a routine document holds at most " + std::to_string(kMostRoutines) + " routines");
    }
    const std::string path = path_of(parent, json::string_member(routine, "name").value_or(""));
    // Refused because the totals would otherwise count the repeated part once, with nothing to
    // show it.
    if (const Json* repetition = json::member(routine, "repetition"); repetition != nullptr && !repetition->is_null()) {
      return malformed(path + " repeats (`repetition`), which is not read here: give its totals as its resources");
    }
    Totals own;
    if (const Json* resources = json::member(routine, "resources"); resources != nullptr && resources->is_array()) {
      for (const Json& resource : *resources) {
        const std::string name(json::string_member(resource, "name").value_or(""));
        const std::string type(json::string_member(resource, "type").value_or(""));
        const Json* value = json::member(resource, "value");
        if (value == nullptr) continue;
        auto read = number(*value, path + "." + name);
        // A null value passes the check but gives no entry, so a total from the children, if there
        // is one, stands in for it.
        if (!read) continue;
        if (*read) {
          own.push_back(Entry{name, type, read->value()});
        } else {
          // An expression is not refused here, only remembered as its message: a depth of "3*N"
          // does no harm if nobody needs it as a count, while a T count of "3*N" is refused when
          // `read_routine` reads it.
          own.push_back(Entry{name, type, read->error().message});
        }
      }
    }
    Totals merged;
    if (const Json* children = json::member(routine, "children"); children != nullptr && children->is_array()) {
      for (const Json& child : *children) {
        KIV_TRY(Totals child_totals, this->routine(child, path, depth + 1));
        for (Entry& entry : child_totals) merge(merged, std::move(entry));
      }
    }
    for (Entry& entry : merged) {
      // What a routine says of itself replaces its children's total and is not added to it. With
      // children giving T as 3 and 4, a routine that gives T as 10 has 10, and one that gives none
      // has 7.
      const bool given = std::any_of(own.begin(), own.end(), [&](const Entry& e) { return e.name == entry.name; });
      if (!given) own.push_back(std::move(entry));
    }
    return own;
  }

 private:
  std::size_t routines_ = 0;
};

enum class Counted { t_gates, toffolis, qubits, rotations, rotation_depth, measurements };

// The match is exact, with case: "T" is known and "t" is not. A name outside the table is no
// error; the caller decides what to do with it.
std::optional<Counted> counted_as(std::string_view name) {
  static const std::map<std::string_view, Counted> kNames{
      {"T", Counted::t_gates},           {"T_gates", Counted::t_gates},
      {"t_gates", Counted::t_gates},     {"T_count", Counted::t_gates},
      {"t_count", Counted::t_gates},     {"toffolis", Counted::toffolis},
      {"toffoli", Counted::toffolis},    {"Toffoli", Counted::toffolis},
      {"toffs", Counted::toffolis},      {"ccz", Counted::toffolis},
      {"CCZ", Counted::toffolis},        {"ccix", Counted::toffolis},
      {"qubits", Counted::qubits},       {"num_qubits", Counted::qubits},
      {"logical_qubits", Counted::qubits}, {"rotations", Counted::rotations},
      {"rotation_count", Counted::rotations}, {"arbitrary_rotations", Counted::rotations},
      {"rotation_depth", Counted::rotation_depth}, {"measurements", Counted::measurements},
      {"measurement_count", Counted::measurements},
  };
  const auto it = kNames.find(name);
  if (it == kNames.end()) return std::nullopt;
  return it->second;
}

// A total as a whole number; a non-finite one reads as null.
Result<std::uint64_t> whole_total(const Entry& entry) {
  // The message was made when the value was read and is passed on as it stands, not wrapped a
  // second time.
  if (const auto* message = std::get_if<std::string>(&entry.value)) return Error{*message};
  const double value = std::get<double>(entry.value);
  // Text such as "inf" or "nan" parses as a double, and sums or products can grow to infinity. As
  // null, such a value fails the first test in `whole` and is refused like any other value that is
  // not a number.
  return whole(std::isfinite(value) ? Json(value) : Json(nullptr), entry.name);
}

// The larger of the program's input and output sizes, through ports.
Result<std::uint64_t> qubits_from_ports(const Json& program) {
  std::uint64_t inputs = 0;
  std::uint64_t outputs = 0;
  const Json* ports = json::member(program, "ports");
  // With no ports either, the program has 0 qubits; this is an answer and not a refusal.
  if (ports == nullptr || !ports->is_array()) return std::uint64_t{0};
  for (const Json& port : *ports) {
    const std::string name(json::string_member(port, "name").value_or(""));
    const std::string context = "the port " + name;
    const Json* size_value = json::member(port, "size");
    auto size = size_value == nullptr ? std::nullopt : number(*size_value, context);
    // A size of null is allowed by `check_port`, but here it is needed, as no resource gave the
    // qubits.
    if (!size) {
      return malformed(context + " has no size, and no `qubits` resource gives the program's qubits");
    }
    KIV_TRY(const double read, std::move(*size));
    KIV_TRY(const std::uint64_t qubits, whole(std::isfinite(read) ? Json(read) : Json(nullptr), context));
    const std::string direction(json::string_member(port, "direction").value_or(""));
    // A through port counts on both sides. With an input of 3, an output of 1 and a through port
    // of 2, the inputs are 5, the outputs 3 and the answer 5.
    if (direction != "output" && __builtin_add_overflow(inputs, qubits, &inputs)) {
      return malformed("the counts overflow 64 bits");
    }
    if (direction != "input" && __builtin_add_overflow(outputs, qubits, &outputs)) {
      return malformed("the counts overflow 64 bits");
    }
  }
  return std::max(inputs, outputs);
}

json::Json resource(std::string_view name, std::string_view type, std::uint64_t value) {
  return Json{{"name", name}, {"type", type}, {"value", value}};
}

}  // namespace

// The ranges are spelt out so that the locale plays no part; any byte outside ASCII makes the text
// no name.
bool is_name(std::string_view text) {
  if (text.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(text.front())) return false;
  return std::all_of(text.begin() + 1, text.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

Result<std::uint64_t> whole(const Json& value, std::string_view name) {
  if (!value.is_number()) return malformed(std::string(name) + " is a number, not " + json::dump(value));
  // Integers are compared as integers, because a large one turned into a double first could round
  // into the permitted range.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMostWhole)) {
    return value.get<std::uint64_t>();
  }
  // The library's `is_number_integer` is true of unsigned values too, hence the exclusion. A value
  // built in code from an int is stored signed even when positive, so this branch is needed beside
  // the one above.
  if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= 0 &&
      value.get<std::int64_t>() <= static_cast<std::int64_t>(kMostWhole)) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  const double x = value.get<double>();
  // Accepts 5.0 and 1e3 as whole; 2.5 fails the comparison with its floor, and a NaN fails every
  // comparison.
  if (value.is_number_float() && x >= 0.0 && x <= kMostWhole && x == std::floor(x)) {
    return static_cast<std::uint64_t>(x);
  }
  return malformed(std::string(name) + " is a whole number from 0 to 2^53 − 1, not " + text::display(x));
}

// There are three outcomes: nothing when the value is neither number nor text, a double when it is
// a number or text that spells one, and an error when the text is something else. Callers must
// test the optional before the result inside it.
std::optional<Result<double>> number(const Json& value, std::string_view context) {
  if (value.is_number()) return Result<double>(value.get<double>());
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  std::string_view digits = trimmed(text);
  // `from_chars` takes neither leading blanks nor a plus sign, so both are removed first: " +12 "
  // reads as 12.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double parsed = 0.0;
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // The parse must use up the whole text. "12*N" stops after 12, and without the test on `end` it
  // would pass as 12.
  if (!digits.empty() && fault == std::errc{} && end == digits.data() + digits.size()) {
    return Result<double>(parsed);
  }
  return Result<double>(malformed(std::string(context) + " is " + text::quoted(text) +
                                  ", an expression in the routine's parameters: give the routine with its values"));
}

// Only numQubits is required; each other count is 0 when absent.
Result<Imported> read_counts(const Json& document) {
  if (!document.is_object()) {
    return malformed(
        "the logical counts are a JSON object: {\"numQubits\", \"tCount\", \"rotationCount\", \"rotationDepth\", "
        "\"cczCount\", \"ccixCount\", \"measurementCount\"}");
  }
  // Unknown keys are refused and not passed over, since a misspelt "tcount" would otherwise leave
  // the T count at 0 unnoticed.
  for (const auto& [key, value] : document.items()) {
    if (one_of(kCountKeys, key)) continue;
    if (one_of(kMemoryKeys, key)) {
      KIV_TRY(const std::uint64_t given, whole(value, key));
      if (given != 0) {
        return malformed(key + " is " + json::dump(value) + ": memory reads and writes are not modelled here; give 0");
      }
      continue;
    }
    return malformed(key + ": not a logical count; the keys are " + joined(kCountKeys, ", "));
  }
  const Json* qubits = json::member(document, "numQubits");
  if (qubits == nullptr) return malformed("numQubits is missing: the program's logical qubits");
  Imported out;
  KIV_TRY(out.qubits, whole(*qubits, "numQubits"));
  KIV_TRY(out.rotations, count_or_zero(document, "rotationCount"));
  KIV_TRY(out.rotation_depth, count_or_zero(document, "rotationDepth"));
  // With the next check this leaves two possibilities: both are 0, or the depth lies from 1 to the
  // number of rotations. Ten rotations allow a depth of 1 to 10.
  if (out.rotation_depth > out.rotations) {
    return malformed("rotationDepth " + std::to_string(out.rotation_depth) + " is more than rotationCount " +
                     std::to_string(out.rotations) + ": each layer counted holds a rotation");
  }
  if (out.rotations != 0 && out.rotation_depth == 0) {
    return malformed("rotationCount is not 0 but rotationDepth is: give the layers holding a rotation, at least 1");
  }
  KIV_TRY(out.measurements, count_or_zero(document, "measurementCount"));
  KIV_TRY(out.t_gates, count_or_zero(document, "tCount"));
  KIV_TRY(const std::uint64_t ccz, count_or_zero(document, "cczCount"));
  KIV_TRY(const std::uint64_t ccix, count_or_zero(document, "ccixCount"));
  // `whole` holds each term to 2^53 − 1, so the sum stays below 2^54; the overflow test matters
  // only if that limit is ever raised.
  if (__builtin_add_overflow(ccz, ccix, &out.toffolis)) return malformed("cczCount + ccixCount overflows");
  return out;
}

// Answers the names of a list's items in order and hands each item to `item_check` for the rest.
// An absent or null list is an empty one.
Result<std::vector<std::string>> named_list(const Json& routine, std::string_view key, const std::string& path,
                                            ItemCheck item_check) {
  std::vector<std::string> names;
  const Json* list = json::member(routine, key);
  if (list == nullptr || list->is_null()) return names;
  const std::string member(key);
  if (!list->is_array()) return malformed(path + ": `" + member + "` is a list");
  for (const Json& item : *list) {
    if (!item.is_object()) return malformed(path + ": each of `" + member + "` is an object");
    const auto name = json::string_member(item, "name");
    if (!name || !is_name(*name)) {
      return malformed(path + ": each of `" + member +
                       "` has a `name` of letters, digits and `_`, not starting with a digit");
    }
    // A linear search for every item, so the cost grows with the square of the list's length.
    if (std::find(names.begin(), names.end(), *name) != names.end()) {
      return malformed(path + ": two of `" + member + "` are named " + std::string(*name));
    }
    // Runs after the name is known to be good, because the path given to the check ends in it.
    KIV_CHECK(item_check(item, path + "." + std::string(*name)));
    names.emplace_back(*name);
  }
  return names;
}

namespace {
// Null counts as given but unknown and is accepted; a null pointer means the member is absent, and
// that is refused.
bool number_text_or_null(const Json* value) {
  return value != nullptr && (value->is_number() || value->is_string() || value->is_null());
}
}  // namespace

Status check_port(const Json& port, const std::string& path) {
  const auto direction = json::string_member(port, "direction");
  if (!direction || (*direction != "input" && *direction != "output" && *direction != "through")) {
    return malformed(path + ": a port's `direction` is input, output or through");
  }
  if (!number_text_or_null(json::member(port, "size"))) {
    return malformed(path + ": a port's `size` is a number, an expression or null");
  }
  return success();
}

// `merge` knows just these four types; any other would leave a held total unchanged without a
// word.
Status check_resource(const Json& resource, const std::string& path) {
  const auto type = json::string_member(resource, "type");
  if (!type || (*type != "additive" && *type != "multiplicative" && *type != "qubits" && *type != "other")) {
    return malformed(path + ": a resource's `type` is additive, multiplicative, qubits or other");
  }
  if (!number_text_or_null(json::member(resource, "value"))) {
    return malformed(path + ": a resource's `value` is a number, an expression or null");
  }
  return success();
}

// A fresh Checker for each call starts the count of routines at zero, so the limit applies to one
// document.
Result<std::vector<std::string>> check(const Json& routine, const std::string& path) {
  return Checker{}.routine(routine, path, 1);
}

// Meant for a routine that `check` has accepted, as nameless or misshapen parts are not reported
// on this walk.
Result<Totals> totals(const Json& routine, const std::string& path) { return Totaller{}.routine(routine, path, 1); }

Result<Imported> read_routine(const Json& document) {
  const auto version = json::string_member(document, "version");
  if (!document.is_object() || !version || *version != "v1") {
    return malformed("a routine document is {\"version\": \"v1\", \"program\": routine}");
  }
  const Json* program = json::member(document, "program");
  if (program == nullptr) return malformed("a routine document has a `program`");
  // Must come before `totals`, which does not report a wrong shape.
  KIV_CHECK(check(*program, ""));
  KIV_TRY(const Totals entries, totals(*program, ""));

  Imported out;
  // Optional, because "not given" and 0 differ: missing qubits are taken from the ports, and a
  // missing depth from the rotations, while a given 0 is kept and checked.
  std::optional<std::uint64_t> qubits;
  std::optional<std::uint64_t> rotations;
  std::optional<std::uint64_t> depth;
  bool measured = false;
  for (const Entry& entry : entries) {
    const auto counted = counted_as(entry.name);
    if (!counted) {
      // A resource with an unfamiliar name still counts towards the qubits if its type says so,
      // the largest such value being taken. Everything else unknown is listed in `not_read`, so
      // the caller can tell what had no effect.
      if (entry.type == "qubits" && std::holds_alternative<double>(entry.value)) {
        KIV_TRY(const std::uint64_t value, whole_total(entry));
        qubits = qubits ? std::max(*qubits, value) : value;
      } else {
        out.not_read.push_back(entry.name);
      }
      continue;
    }
    // An expression kept by Totaller as a message turns into a refusal at this point, since the
    // value is now needed.
    KIV_TRY(const std::uint64_t value, whole_total(entry));
    switch (*counted) {
      case Counted::t_gates: out.t_gates = value; break;
      case Counted::toffolis: out.toffolis = value; break;
      case Counted::qubits: qubits = value; break;
      case Counted::rotations: rotations = value; break;
      case Counted::rotation_depth: depth = value; break;
      case Counted::measurements:
        out.measurements = value;
        measured = true;
        break;
    }
  }
  (void)measured;
  if (qubits) {
    out.qubits = *qubits;
  } else {
    KIV_TRY(out.qubits, qubits_from_ports(*program));
  }
  out.rotations = rotations.value_or(0);
  // Without a depth each rotation is taken to stand in a layer of its own: 10 rotations give a
  // depth of 10, the greatest allowed. `depth_defaulted` records that this was assumed.
  out.rotation_depth = depth.value_or(out.rotations);
  out.depth_defaulted = !depth && out.rotations != 0;
  // The default equals the rotations and passes both checks, so they can only refuse a depth the
  // document gave. A depth without any rotations falls to the second.
  if (out.rotations != 0 && out.rotation_depth == 0) {
    return malformed("the routine has rotations and a rotation_depth of 0: give the layers holding a rotation, at "
                     "least 1");
  }
  if (out.rotation_depth > out.rotations) {
    return malformed("rotation_depth " + std::to_string(out.rotation_depth) + " is more than the routine's " +
                     std::to_string(out.rotations) + " rotations");
  }
  return out;
}

// All Toffolis go under cczCount and ccixCount is 0; `read_counts` adds the two, so the total
// survives being read back.
Json export_counts(const Derived& derived) {
  return Json{{"numQubits", derived.logical_qubits},     {"tCount", derived.t_gates},
              {"rotationCount", derived.rotation_count}, {"rotationDepth", derived.rotation_depth},
              {"cczCount", derived.toffolis},            {"ccixCount", 0},
              {"measurementCount", derived.measurements}};
}

// Makes any text pass `is_name`: "my adder-2" becomes "my_adder_2", "3x" becomes "_3x", and an "é"
// of two bytes becomes a single "_". Different names can therefore end up the same.
std::string routine_name(const std::optional<std::string>& given) {
  const std::string_view source = given ? std::string_view(*given) : std::string_view("program");
  std::string name;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const auto byte = static_cast<unsigned char>(source[i]);
    const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    if (alnum) {
      name += static_cast<char>(byte);
      continue;
    }
    name += '_';
    // A character of several bytes is one character: skip its continuation bytes.
    if (byte >= 0xC0) {
      while (i + 1 < source.size() && (static_cast<unsigned char>(source[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  // Each character leaves at least one behind, so this is reached only when the given name was
  // empty.
  if (name.empty()) return "program";
  if (name.front() >= '0' && name.front() <= '9') name.insert(name.begin(), '_');
  return name;
}

Json export_routine(const Derived& derived, const std::optional<std::string>& name) {
  Json resources = Json::array();
  // The resources stand in byte order of their names, capitals first. Each count goes out under a
  // name `counted_as` knows, so `read_routine` can take it back in.
  resources.push_back(resource("T_gates", "additive", derived.t_gates));
  // Written only when known. Its type "other" keeps it from being combined into a parent, and on
  // reading back it lands among the names not read.
  if (derived.depth) resources.push_back(resource("depth", "other", *derived.depth));
  resources.push_back(resource("measurements", "additive", derived.measurements));
  resources.push_back(resource("qubits", "qubits", derived.logical_qubits));
  resources.push_back(resource("rotation_depth", "additive", derived.rotation_depth));
  resources.push_back(resource("rotations", "additive", derived.rotation_count));
  if (derived.t_depth) resources.push_back(resource("t_depth", "other", *derived.t_depth));
  resources.push_back(resource("toffs", "additive", derived.toffolis));

  Json about = Json::object();
  about["format"] = "kiv.zuverur.estimate/1";
  about["origin"] = derived.origin;
  about["digest"] = hash::hex(derived.digest);
  about["ancillas"] = derived.ancillas;
  about["rotation_t"] = derived.rotation_t;
  // Without rotations there is no error per rotation to state, so null is written, as it is for a
  // value that is not finite.
  about["epsilon_each"] = derived.rotation_count != 0 && std::isfinite(derived.epsilon_each)
                              ? Json(derived.epsilon_each)
                              : Json(nullptr);
  const Json* bound = json::member(derived.counts, "bound");
  about["bound"] = bound != nullptr ? *bound : Json(nullptr);

  Json program = Json::object();
  program["name"] = routine_name(name);
  // The port takes its size from `qubits` while the resource above holds `logical_qubits`.
  // `read_routine` prefers the resource and would look at the port only if that were absent.
  program["ports"] = Json::array({Json{{"name", "q"}, {"direction", "through"}, {"size", derived.qubits}}});
  program["resources"] = std::move(resources);
  // Kept under a key of its own in `meta`, which Checker only requires to be an object and
  // `read_routine` does not take counts from.
  program["meta"] = Json{{"kiv.zuverur.estimate", std::move(about)}};
  return Json{{"version", "v1"}, {"program", std::move(program)}};
}

}  // namespace kiv_zuverur::engine::estimate::interchange
