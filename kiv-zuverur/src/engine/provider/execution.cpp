/*
 * Builds the execution record a client states and checks records from outside. `client_execution`
 * turns a request body into JSON without judging it, so what it returns may still be refused.
 * `execution_problem` goes through its rules in a fixed order and returns the first one broken as
 * a sentence; later rules rely on the types that earlier ones have established. Both walk the same
 * table of step names, which ties a step's place in `StepWords` to its member in the record.
 */
#include "engine/provider/execution.hpp"

#include <algorithm>

#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::provider {

namespace {

// The order matters twice: `client_execution` pairs entry i with `words[i]`, and
// `execution_problem` reports the first bad step in this order.
constexpr std::array<std::string_view, 5> kStepNames = {"mitigation", "twirling", "decoupling", "remapping",
                                                    "optimisation"};
// The last five entries repeat `kStepNames`. A step added there and not here would be demanded by
// the word check and then refused as no member.
constexpr std::array<std::string_view, 9> kRecordMembers = {"stated_by", "sent",     "verbatim",  "note",        "mitigation",
                                                      "twirling",  "decoupling", "remapping", "optimisation"};

// The words a step may take when `stater` states the record.
std::vector<std::string_view> words_of(std::string_view stater) {
  // "default" belongs to the client alone, "none" to the provider alone. The last return serves
  // "nobody", since the caller has already refused other staters.
  if (stater == "client") return {"off", "on", "default"};
  if (stater == "provider") return {"off", "on", "none", "unknown"};
  return {"unknown"};
}

// ["off", "on", "default"]
std::string word_list(const std::vector<std::string_view>& words) {
  std::string text = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ", ";
    text += text::quoted(words[i]);
  }
  return text + "]";
}

// The value at an RFC 6901 pointer, or none.
const Json* at_pointer(const Json& body, const std::string& pointer) {
  try {
    // A malformed pointer throws here, while a well-formed one that finds nothing is settled by
    // `contains`; both end as nullptr.
    const Json::json_pointer path(pointer);
    return body.contains(path) ? &body.at(path) : nullptr;
  } catch (const Json::exception&) {
    return nullptr;  // not a pointer, or an index that does not read
  }
}

// The first reference token of a pointer, unescaped ("~1" then "~0").
std::string first_token(std::string_view pointer) {
  // Needs a non-empty pointer, which the caller ensures by testing for the leading slash. The
  // token is cut before unescaping so that an escaped slash does not split it: "/a~1b/c" gives
  // "a~1b", then "a/b".
  std::string_view token = pointer.substr(1);
  token = token.substr(0, token.find('/'));
  std::string text;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '~' && i + 1 < token.size() && token[i + 1] == '1') {
      text.push_back('/');
      ++i;
    } else {
      text.push_back(token[i]);
    }
  }
  // The second pass must follow the first. "~01" stays as it is in the first and becomes "~1"
  // here; the other way round it would end as "/".
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~' && i + 1 < text.size() && text[i + 1] == '0') {
      unescaped.push_back('~');
      ++i;
    } else {
      unescaped.push_back(text[i]);
    }
  }
  return unescaped;
}

bool ascending_strings(const Json& fields) {
  if (!fields.is_array()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].is_string()) return false;
    // Strictly less, so a repeated name fails as well as one out of order. The previous element
    // was found to be a string one turn earlier, so `get_ref` cannot throw.
    if (i > 0 && !(fields[i - 1].get_ref<const std::string&>() < fields[i].get_ref<const std::string&>())) return false;
  }
  return true;
}

std::optional<std::string> sent_problem(const Json& record) {
  const Json* sent = json::member(record, "sent");
  if (sent == nullptr) return "a client states what it `sent`";
  const Json* fields = json::member(*sent, "fields");
  const Json* settings = json::member(*sent, "settings");
  // A size of two with both members present rules out a third. Passing `ascending_strings` also
  // lets the loop below read each field as a string.
  if (!sent->is_object() || sent->size() != 2 || fields == nullptr || !ascending_strings(*fields) ||
      settings == nullptr || !settings->is_object()) {
    return "`sent` holds `fields`, the request's members in order, and `settings`";
  }
  for (const auto& [name, value] : settings->items()) {
    // The empty name is tested first because `front()` needs a character. A name without a leading
    // slash is accepted as it stands; a pointer must start in one of `fields`, so with no fields
    // every pointer is refused. The init capture is there because a lambda cannot capture a
    // structured binding before C++20.
    const bool refused =
        name.empty() ||
        (name.front() == '/' && std::none_of(fields->begin(), fields->end(), [&, &name = name](const Json& field) {
           return field.get_ref<const std::string&>() == first_token(name);
         }));
    if (refused) return "the setting " + text::quoted(name) + " is neither a pointer into a member sent nor a name";
  }
  // One setting of any kind is enough here; it is not matched to the step that is off or on.
  if (settings->empty()) {
    for (std::string_view step : kStepNames) {
      const Json& word = json::member_or_null(record, step);
      if (word == "off" || word == "on") return "a client that turns something off or on says by which setting";
    }
  }
  return std::nullopt;
}

}  // namespace

Json client_execution(const Json& body, const std::vector<std::string>& pointers,
                      const std::optional<std::pair<std::string, Json>>& extra, const StepWords& words, bool verbatim,
                      std::string_view note) {
  Json fields = Json::array();
  if (body.is_object()) {
    // An ordered object yields its members as inserted, so the names are sorted to meet the
    // strictly ascending order `sent_problem` asks for.
    std::vector<std::string> names;
    for (const auto& [name, value] : body.items()) names.push_back(name);
    std::sort(names.begin(), names.end());
    for (std::string& name : names) fields.push_back(std::move(name));
  }
  Json settings = Json::object();
  for (const std::string& pointer : pointers) {
    if (const Json* value = at_pointer(body, pointer)) settings[pointer] = *value;
  }
  // Written last, so it replaces a value found by a pointer of the same name.
  if (extra) settings[extra->first] = extra->second;

  // `ordered_json` keeps insertion order, so these assignments fix the order of the written text.
  Json record = Json::object();
  record["stated_by"] = "client";
  record["sent"] = Json{{"fields", std::move(fields)}, {"settings", std::move(settings)}};
  record["verbatim"] = verbatim;
  record["note"] = std::string(note);
  for (std::size_t i = 0; i < kStepNames.size(); ++i) record[std::string(kStepNames[i])] = std::string(words[i]);
  return record;
}

std::optional<std::string> execution_problem(const Json& record) {
  if (!record.is_object()) return "`execution` is an object";
  const Json& stated_by = json::member_or_null(record, "stated_by");
  if (stated_by != "client" && stated_by != "provider" && stated_by != "nobody") {
    return "`stated_by` is client, provider or nobody";
  }
  // `get_ref` holds because `stated_by` has just compared equal to one of three strings.
  const std::string& stater = stated_by.get_ref<const std::string&>();
  const std::vector<std::string_view> words = words_of(stater);
  for (std::string_view step : kStepNames) {
    const Json& word = json::member_or_null(record, step);
    // The type is tested first, since `get_ref` throws on a value that is not a string.
    const bool known = word.is_string() && std::find(words.begin(), words.end(),
                                                     std::string_view(word.get_ref<const std::string&>())) != words.end();
    if (!known) {
      return "`" + std::string(step) + "` is one of " + word_list(words) + " when the " + stater + " states it";
    }
  }
  const Json* verbatim = json::member(record, "verbatim");
  const bool nobody = stater == "nobody";
  if (verbatim == nullptr || (nobody ? !verbatim->is_null() : !verbatim->is_boolean())) {
    return "`verbatim` is true or false, or null when nobody states it";
  }
  // A null never equals true, so records stated by nobody skip this. `at` finds both steps because
  // the loop above accepted their words. "default" and "unknown" are refused here too: the step
  // must be known not to have run.
  if (*verbatim == true) {
    for (std::string_view step : {"remapping", "optimisation"}) {
      const Json& word = record.at(std::string(step));
      if (word != "off" && word != "none") return "a program run as written is neither remapped nor optimised";
    }
  }
  if (stater == "client") {
    if (auto problem = sent_problem(record)) return problem;
  } else if (json::member(record, "sent") != nullptr) {
    return "only a client states what it `sent`";
  }
  if (const Json* note = json::member(record, "note"); note != nullptr && !note->is_string()) {
    return "`note` is a sentence";
  }
  // Stray members come last, so a record with a bad word and an unknown member is faulted for the
  // word.
  for (const auto& [name, value] : record.items()) {
    if (std::find(kRecordMembers.begin(), kRecordMembers.end(), name) == kRecordMembers.end()) {
      return "`" + name + "` is not a member of execution";
    }
  }
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::provider
