// The job request read once: members, views, readings and the cached form.
#include "engine/request/job_request.hpp"

#include "engine/catalog/registry.hpp"
#include "engine/verdict/verdict.hpp"
#include "json.hpp"
#include "engine/request/form.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {

// Folds three cases into one null pointer: the value is not an object, it has no such member, or
// the member is null. The pointer returned aims into `object` and lasts no longer than it does.
const Json* present_in(const Json& object, std::string_view name) {
  const Json* m = object.is_object() ? json::member(object, name) : nullptr;
  return m == nullptr || m->is_null() ? nullptr : m;
}

// Accepts a null pointer, so a lookup can be passed straight in. The view aliases the string
// inside the JSON value rather than copying it.
std::optional<std::string_view> text_of(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

// The canonical length of a member as sent, null included; 0 without it.
std::uint64_t length_of(const Json& request, std::string_view name) {
  // Looks the member up directly, because `present_in` would drop a null one: {"shots":null} must
  // give 4, the length of `null`, not 0.
  const Json* m = request.is_object() ? json::member(request, name) : nullptr;
  return m == nullptr ? 0 : canonical_len(*m);
}

}  // namespace

JobRequest::JobRequest(const Json& request) : JobRequest(Json(request)) {}

// Members initialise in declaration order, so `sent_` is filled before the contract and fabric are
// read. Both read `sent_`, never `request`, which has been moved from by then.
JobRequest::JobRequest(Json&& request)
    : sent_(std::move(request)),
      raw_(&sent_),
      contract_(planner::Contract::of(present_in(sent_, "contract"))),
      fabric_(fabric::asked(sent_)) {
  read();
}

void JobRequest::read() {
  const Json& request = sent_;
  if (request.is_object()) {
    for (auto it = request.begin(); it != request.end(); ++it) {
      // The names and pointers collected here aim into `sent_`. They stay valid because `sent_` is
      // const and the class can be neither copied nor moved.
      names_.emplace_back(it.key());
      if (!it.value().is_null()) present_.emplace_back(it.key(), &it.value());
    }
  }
  // `member` searches `present_`, so the loop above has to finish before any lookup from here on.
  given_ = Given{.method = member("method"),
                 .noise = member("noise"),
                 .options = member("options"),
                 .target = member("target"),
                 .params = member("params"),
                 .inputs = member("inputs"),
                 .pulse = member("pulse"),
                 .repair = member("repair")};
  has_target_ = given_.target != nullptr;
  has_noise_ = given_.noise != nullptr;
  has_mitigate_ = member("mitigate") != nullptr;
  has_intent_ = member("intent") != nullptr;
  has_contract_ = member("contract") != nullptr;
  names_provider_ = member("provider") != nullptr;
  shots_sent_ = member("shots") != nullptr;
  seed_sent_ = member("seed") != nullptr;
  if (given_.options != nullptr) options_ = Options(*given_.options);
  qasm_ = text_of(member("qasm"));
  if (const auto name = text_of(member("method"))) method_ = std::string(*name);
  if (const Json* options = member("options")) controls_ = present_in(*options, "controls");
  provider_ = text_of(member("provider"));
  if (const Json* source = member("source")) source_format_ = text_of(present_in(*source, "format"));
  if (const Json* compile = member("compile")) {
    if (const Json* passes = present_in(*compile, "passes"); passes != nullptr && passes->is_array()) {
      // Entries that are not strings are skipped without a refusal: ["cancel",3,"merge"] leaves
      // "cancel" and "merge".
      for (const Json& name : *passes) {
        if (name.is_string()) compile_passes_.push_back(name.get<std::string>());
      }
    }
  }
  const Json* verdict = member("verdict");
  // Asks the request itself, since `present_` holds no nulls and a null "verdict" must count as
  // sent but not boolean.
  const Json* verdict_sent = request.is_object() ? json::member(request, "verdict") : nullptr;
  verdict_not_boolean_ = verdict_sent != nullptr && !verdict_sent->is_boolean();
  verdict_true_ = verdict != nullptr && verdict->is_boolean() && verdict->get<bool>();
  verdict_asked_ = member("intent") != nullptr || verdict_true_;
  shots_ = whole_number(member("shots"));
  seed_ = whole_number(member("seed"));
  shots_length_ = length_of(request, "shots");
  seed_length_ = length_of(request, "seed");
  // An empty list of intents asks for no verdict of its own.
  if (const Json* intent = member("intent"); intent != nullptr && !(intent->is_array() && intent->empty())) {
    std::vector<std::uint64_t> lengths;
    if (intent->is_array()) {
      for (const Json& one : *intent) lengths.push_back(canonical_len(one));
    } else {
      // An intent given outside a list counts as a single one, with one length.
      lengths.push_back(canonical_len(*intent));
    }
    intent_lengths_ = std::move(lengths);
  }
  // These four come last because they depend on what is set above: the question on `shots_`, the
  // other three on `fabric_`, `method_`, `controls_` or the members.
  question_ = question_asked();
  fab_ = fabric_named();
  may_run_whole_ = whole_allowed();
  reads_whole_ = method_reads_whole();
}

// Noise wins over everything else, then a non-zero shot count. Without shots, ["Z0"] under
// "observables" gives "expectations", while amplitudes, alone or beside observables, give
// "amplitudes". The answers are string literals, so `question_` can hold a view of them.
std::string_view JobRequest::question_asked() const {
  if (!is_object()) return "counts";
  const auto listed = [&](std::string_view name) {
    const Json* value = member(name);
    return value != nullptr && value->is_array() && !value->empty();
  };
  const bool observables = listed("observables");
  const bool amplitudes = listed("amplitudes");
  // Shots written as a whole number say it; otherwise what is asked does.
  const bool no_shots = shots_ ? *shots_ == 0 : observables || amplitudes;
  if (member("noise") != nullptr) return "noise";
  if (!no_shots) return "counts";
  return observables && !amplitudes ? "expectations" : "amplitudes";
}

planner::FabricKind JobRequest::fabric_named() const {
  const std::optional<std::string_view> word = text_of(member("fabric"));
  // A "fabric" that is not text, such as 5, leaves `word` empty; it equals neither word and ends
  // as Other, not Automatic.
  if (member("fabric") == nullptr || word == "auto") return planner::FabricKind::Automatic;
  if (word == "cpu") return planner::FabricKind::Processor;
  return planner::FabricKind::Other;
}

bool JobRequest::whole_allowed() const {
  // Presence alone rules whole gates out, whatever the kind of value: "provider":7 does so too.
  for (const char* name : {"compile", "noise", "mitigate", "target", "provider"}) {
    if (member(name) != nullptr) return false;
  }
  // The `ok` test must come first, as `fabric_` holds no value to look into when its reading
  // failed.
  if (!fabric_.ok() || fabric_->form != fabric::Ask::Form::Auto) return false;
  return text_of(controls_) != "standard";
}

bool JobRequest::controls_whole() const { return text_of(controls_) == "whole"; }

bool JobRequest::method_reads_whole() const {
  // A "method" that is not a string also leaves `method_` empty, so it reads whole just as "auto"
  // does.
  if (!method_ || *method_ == "statevector" || *method_ == "auto") return true;
  if (*method_ != "exact") return false;
  return text_of(controls_) == "whole";
}

const Json* JobRequest::member(std::string_view name) const {
  for (const auto& [key, value] : present_) {
    if (key == name) return value;
  }
  return nullptr;
}

// Works on a copy, so the views into `sent_` are untouched. The request must be an object, since
// erasing by key throws on other JSON kinds.
Json JobRequest::with_program(std::string_view program) const {
  Json request = *raw_;
  request["qasm"] = std::string(program);
  request.erase("params");
  return request;
}

Json JobRequest::without_provider() const {
  Json request = *raw_;
  request.erase("provider");
  return request;
}

// The first call binds the caches to its registry, so asking has a lasting effect. Registries are
// compared by address, not by content, and the noise and form readings share this binding.
bool JobRequest::cached_under(const registry::Registry& registry) const {
  if (registry_ == nullptr) registry_ = &registry;
  return registry_ == &registry;
}

const Result<std::vector<Json>>& JobRequest::intents() const {
  if (!intents_) {
    const Json* intent = member("intent");
    intents_ = intent == nullptr ? Result<std::vector<Json>>(std::vector<Json>{}) : verdict::intents(*intent);
  }
  return *intents_;
}

const Result<Noise>& JobRequest::noise(const registry::Registry& registry) const {
  if (!cached_under(registry)) {
    ++noise_reads_;
    // Each call under another registry reads again and adds an entry. A deque keeps references to
    // earlier entries valid as it grows, so results already handed out survive.
    return other_noise_.emplace_back(noise_in(registry.channels, *this));
  }
  if (!noise_) {
    ++noise_reads_;
    noise_ = noise_in(registry.channels, *this);
  }
  return *noise_;
}

const FormRead& JobRequest::form(const registry::Registry& registry, bool whole) const {
  const std::size_t way = whole ? 1 : 0;
  if (!cached_under(registry)) {
    ++form_reads_[way];
    return other_forms_.emplace_back(read_form(registry, *this, whole));
  }
  if (!forms_[way]) {
    ++form_reads_[way];
    // The slot is filled once and never reassigned, so the reference returned stays good for the
    // life of the request. A refusal fills it too.
    forms_[way] = read_form(registry, *this, whole);
  }
  return *forms_[way];
}

}  // namespace kiv_zuverur::engine::catalog
