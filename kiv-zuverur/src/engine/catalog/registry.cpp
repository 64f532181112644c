/*
 * Admits simulation methods, passes, noise channels and front ends into per-kind lists, gives them
 * a digest of what they declare, and looks them up again. Admission runs through Registry::add,
 * which checks the component's answers, gathers them into one JSON descriptor, and hashes its
 * canonical text, so a change to that text changes the digests. Further down, validate tests a
 * channel's operators numerically at given parameter values. The Job methods at the end hand
 * planning and running the forms of a program they need, computing a form on first request under a
 * once flag and sharing it between threads. Jobs borrow the registry, request and form by pointer,
 * so these must outlive the job.
 */
#include "engine/catalog/registry.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <type_traits>

#include "engine/format_names.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "qasm/diag.hpp"
#include "qasm/program.hpp"
#include "numeric/quantum.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::registry {

namespace {

// check_method compares a method's classes with these words byte for byte, and class_words lists
// them in this order in the refusal.
constexpr std::string_view kClassWords[] = {"bit-exact", "exact", "single", "bounded", "estimate", "heuristic"};

// 1 to 64 bytes of ASCII letters, digits, `_ - . +`, the first a letter or
// a digit.
bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  const auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  if (!alnum(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return alnum(c) || c == '_' || c == '-' || c == '.' || c == '+'; });
}

// The admission checks refuse through here, which gives their messages the J063 tag that the
// header promises for add.
Status refuse(std::string message) { return Error{refusal::tag(std::move(message), "J063")}; }

// The class list of a refusal: ["a", "b"], each in quoted form.
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += text::quoted(items[i]);
  }
  out += ']';
  return out;
}

std::string class_words() {
  std::string out;
  for (std::string_view word : kClassWords) {
    if (!out.empty()) out += ", ";
    out += word;
  }
  return out;
}

// The checks of one kind, after the common ones; `name` is the component's.
Status check_method(const Method& m, const std::string& name) {
  // The name is reserved for methods alone; a pass or channel called auto gets past these checks.
  if (name == "auto") return refuse("a method named auto: auto is the engine's choice of a method");
  const std::vector<std::string> classes = m.classes();
  // all_of is true for an empty list, so a method that declares no class has to be caught by the
  // separate empty() test below.
  const bool known = std::all_of(classes.begin(), classes.end(), [](const std::string& c) {
    return std::find(std::begin(kClassWords), std::end(kClassWords), c) != std::end(kClassWords);
  });
  if (classes.empty() || !known) {
    return refuse("the method " + name + ": its accuracy classes " + quoted_list(classes) + " are one or more of " +
                  class_words());
  }
  return success();
}

Status check_pass(const Pass& p, const std::string& name) {
  const std::optional<double> bound = p.check();
  // Written as a negated range test so that NaN, for which comparisons are false, is refused too.
  // A pass without a bound is accepted, and so is a bound of exactly 0.
  if (bound && !(std::isfinite(*bound) && *bound >= 0.0)) {
    return refuse("the pass " + name + ": its fidelity check's bound is a finite distance, at least 0, not " +
                  text::display(*bound));
  }
  return success();
}

Status check_channel(const Channel& c, const std::string& name) {
  const std::uint32_t arity = c.arity();
  if (arity != 1 && arity != 2) {
    return refuse("the channel " + name + ": it acts on 1 or 2 qubits, not " + std::to_string(arity));
  }
  const std::vector<Param> params = c.params();
  // The finiteness tests come before min <= p.max, so infinities and NaN are refused. A range of
  // one point, with min equal to max, is accepted.
  const bool good = !params.empty() && std::all_of(params.begin(), params.end(), [](const Param& p) {
    return plain_name(p.name) && std::isfinite(p.min) && std::isfinite(p.max) && p.min <= p.max;
  });
  if (!good) {
    return refuse("the channel " + name +
                  ": it has at least one parameter, each with a plain name and a finite range, its least value first");
  }
  return success();
}

// The canonical text of a double, by the registry's own number rules.
void canonical_double(double x, std::string& out) {
  if (!std::isfinite(x)) {
    // Descriptors never hold these; write them as the RFC writer would.
    out += "null";
    return;
  }
  constexpr double kTwo53 = 9007199254740992.0;
  // Whole values below 2^53 are written as integers, so the double 3.0 gives "3", the same text as
  // the integer 3, and -0.0 gives "0". The bound also keeps the cast within the range of int64_t.
  if (std::fabs(x) < kTwo53 && x == std::trunc(x)) {
    out += std::to_string(static_cast<std::int64_t>(x));
    return;
  }
  if (x < 0) out += '-';
  const receipt::Digits d = receipt::shortest(std::fabs(x));
  const std::string& digits = d.digits;
  const int k = static_cast<int>(digits.size());
  const int e = d.n - 1;  // the power of ten of the first digit
  // Positional form. With digits "12345" and e = 3 the result is 1234.5; with digits "12" and e =
  // -4 it is 0.00012, three zeros being put after the point. Outside the range, digits "15" with e
  // = -7 give 1.5e-7.
  if (e >= -5 && e <= 15) {
    // The value is whole here, and smaller whole values have already returned, so this branch
    // serves magnitudes from 2^53 up to just below 10^16. 2^53 itself comes out as
    // 9007199254740992.0.
    if (k <= e + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(e + 1 - k), '0');
      out += ".0";
    } else if (e >= 0) {
      out.append(digits, 0, static_cast<std::size_t>(e + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(e + 1));
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out += digits;
    }
    return;
  }
  out += digits[0];
  if (k > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += e < 0 ? '-' : '+';
  out += std::to_string(e < 0 ? -e : e);
}

}  // namespace

std::string_view kind_word(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::Method: return "method";
    case ComponentKind::Pass: return "pass";
    case ComponentKind::Channel: return "channel";
    case ComponentKind::FrontEnd: return "front end";
  }
  return "method";
}

std::string_view kind_json(ComponentKind kind) {
  return kind == ComponentKind::FrontEnd ? "front_end" : kind_word(kind);
}

std::string_view origin_json(Origin origin) { return origin == Origin::BuiltIn ? "built-in" : "registered"; }

std::string_view auto_case_word(AutoCase c) {
  switch (c) {
    case AutoCase::Noise: return "noise";
    case AutoCase::Counts: return "counts";
    case AutoCase::Expectations: return "expectations";
    case AutoCase::Amplitudes: return "amplitudes";
  }
  return "noise";
}

std::string_view gate_set_word(GateSet set) {
  switch (set) {
    case GateSet::Any: return "any";
    case GateSet::Basis: return "basis";
    case GateSet::CliffordT: return "clifford_t";
  }
  return "any";
}

std::string_view placement_word(Placement placement) {
  return placement == Placement::AfterGate ? "after_gate" : "on_readout";
}

Json Identity::to_json() const {
  Json j = Json::object();
  j["kind"] = kind_json(kind);
  j["name"] = name;
  j["version"] = version;
  j["digest"] = digest;
  j["origin"] = origin_json(origin);
  // A built-in component gets no "certified" key at all, rather than one set to true.
  if (origin == Origin::Registered) j["certified"] = false;
  return j;
}

bool Identity::slice_contains(std::span<const Identity> list, const Identity& identity) {
  // Uses the defaulted equality, so kind, name, version, digest and origin must all agree; the
  // same name with another digest does not match.
  return std::find(list.begin(), list.end(), identity) != list.end();
}

// The pointer is borrowed from the entry's unique_ptr. The component lives on the heap, so the
// pointer survives the entry being moved when its list grows, which a pointer to the Entry itself
// does not.
const Method* Entry::method() const {
  const auto* p = std::get_if<std::unique_ptr<Method>>(&component);
  return p ? p->get() : nullptr;
}
const Pass* Entry::pass() const {
  const auto* p = std::get_if<std::unique_ptr<Pass>>(&component);
  return p ? p->get() : nullptr;
}
const Channel* Entry::channel() const {
  const auto* p = std::get_if<std::unique_ptr<Channel>>(&component);
  return p ? p->get() : nullptr;
}
const FrontEnd* Entry::front_end() const {
  const auto* p = std::get_if<std::unique_ptr<FrontEnd>>(&component);
  return p ? p->get() : nullptr;
}

// Nothing is written to the lists until the push_back at the end, so a refusal at an earlier step
// leaves the registry as it was. A successful add may reallocate the list, which invalidates Entry
// and Identity pointers handed out for that kind before.
Status Registry::add(Component component, Origin origin) {
  struct Asked {
    ComponentKind kind;
    std::string name;
    std::string version;
    Json declared;
  };
  // Collects the common answers once, whatever the kind, so the checks below need no visitor. The
  // kind follows from the pointee type of the unique_ptr held in the variant, with Method as the
  // starting value.
  const Asked asked = std::visit(
      [](const auto& c) {
        using T = std::decay_t<decltype(*c)>;
        ComponentKind kind = ComponentKind::Method;
        if constexpr (std::is_same_v<T, Pass>) kind = ComponentKind::Pass;
        if constexpr (std::is_same_v<T, Channel>) kind = ComponentKind::Channel;
        if constexpr (std::is_same_v<T, FrontEnd>) kind = ComponentKind::FrontEnd;
        // Must come before the calls through c on the next line; a null unique_ptr is a fault of
        // the caller, not a refusal.
        if (!c) internal_fault("a component added to the registry is missing");
        return Asked{kind, c->name(), c->version(), c->descriptor()};
      },
      component);
  const std::string word(kind_word(asked.kind));
  if (!plain_name(asked.name)) {
    return refuse("a " + word + " named " + text::quoted(asked.name) +
                  ": a name is 1 to 64 letters, digits, `_ - . +`, starting with a letter or digit");
  }
  if (!plain_name(asked.version)) {
    return refuse("the " + word + " " + asked.name + ": its version " + text::quoted(asked.version) +
                  " is 1 to 64 letters, digits, `_ - . +`");
  }
  if (!asked.declared.is_object()) {
    return refuse("the " + word + " " + asked.name + ": its descriptor is a JSON object of what it declares");
  }
  // Goes through identity, so a new front end also clashes when its name is another name for the
  // format of one already held. The same name under a different kind does not clash.
  if (const Entry* held = identity(asked.kind, asked.name)) {
    const char* who = held->identity.origin == Origin::BuiltIn ? "a built-in" : "a registered";
    return refuse("the " + word + " " + asked.name + ": " + who + " " + word + " holds that name already");
  }

  Json full;
  std::vector<Entry>* list = nullptr;
  switch (asked.kind) {
    case ComponentKind::Method: {
      const Method& m = *std::get<std::unique_ptr<Method>>(component);
      // The kind's own checks run before its descriptor is built, and a refusal leaves add from
      // here. Front ends have no such step and pass on the common checks alone.
      KIV_CHECK(check_method(m, asked.name));
      full = descriptor_of_method(m);
      list = &methods;
      break;
    }
    case ComponentKind::Pass: {
      const Pass& p = *std::get<std::unique_ptr<Pass>>(component);
      KIV_CHECK(check_pass(p, asked.name));
      full = descriptor_of_pass(p);
      list = &passes;
      break;
    }
    case ComponentKind::Channel: {
      const Channel& c = *std::get<std::unique_ptr<Channel>>(component);
      KIV_CHECK(check_channel(c, asked.name));
      full = descriptor_of_channel(c);
      list = &channels;
      break;
    }
    case ComponentKind::FrontEnd: {
      full = descriptor_of_front_end(*std::get<std::unique_ptr<FrontEnd>>(component));
      list = &front_ends;
      break;
    }
  }
  // The digest does not take in the origin, so the same declarations give the same digest whether
  // the component is built in or registered. The identity is completed before the component is
  // moved into the entry.
  Identity id{asked.kind, asked.name, asked.version, digest_of(asked.kind, asked.name, asked.version, full), origin};
  list->push_back(Entry{std::move(id), std::move(component)});
  return success();
}

Error Registry::unknown_method(std::string_view name) const {
  const std::string names =
      text::joined(methods, ", ", [](const Entry& entry) -> std::string_view { return entry.identity.name; });
  return refusal::tag("unknown method " + text::excerpt(name) + "; the methods here are " + names +
                          ", each listed with the qubits it holds by the methods command",
                      "J010");
}

const Entry* Registry::identity(ComponentKind kind, std::string_view name) const {
  const std::vector<Entry>* list = nullptr;
  switch (kind) {
    case ComponentKind::Method: list = &methods; break;
    case ComponentKind::Pass: list = &passes; break;
    case ComponentKind::Channel: list = &channels; break;
    case ComponentKind::FrontEnd: list = &front_ends; break;
  }
  // Parsed once, before the loop, and for front ends alone. For the other kinds format stays empty
  // and the second test in the loop never matches.
  const std::optional<formats::Format> format =
      kind == ComponentKind::FrontEnd ? formats::parse_format(name) : std::nullopt;
  for (const Entry& e : *list) {
    if (e.identity.name == name) return &e;
    // Resolves an alias: the asked name is parsed to a format, and the entry held under that
    // format's own name is returned. The returned pointer is good until the list next grows.
    if (format && e.identity.name == formats::format_name(*format)) return &e;
  }
  return nullptr;
}

const FrontEnd* Registry::front_end(std::string_view name) const {
  const Entry* e = identity(ComponentKind::FrontEnd, name);
  return e ? e->front_end() : nullptr;
}

std::vector<const Entry*> Registry::auto_order(AutoCase c) const {
  struct Ranked {
    std::uint32_t rank;
    const Entry* entry;
  };
  std::vector<Ranked> kept;
  for (const Entry& e : methods) {
    // A method that gives no rank for this case is left out of the order. The result of method()
    // is used without a null test because add puts nothing but Method components in this list.
    if (const std::optional<std::uint32_t> rank = e.method()->auto_rank(c)) kept.push_back({*rank, &e});
  }
  // The stable sort keeps registry order on ties: ranks 2, none, 1, 1 for methods A, B, C, D give
  // C, D, A.
  std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
  std::vector<const Entry*> order;
  order.reserve(kept.size());
  for (const Ranked& r : kept) order.push_back(r.entry);
  return order;
}

const Registry& builtins() {
  // A function-local static is built once; readers that arrive meanwhile wait.
  static const Registry registry = Registry::with_builtins();
  return registry;
}

// The result feeds digest_of, so adding, renaming or dropping a key changes the digest of methods.
// The order of keys does not matter, since canonical sorts them, but the order of the classes
// array does.
Json descriptor_of_method(const Method& method) {
  Json d = Json::object();
  d["declared"] = method.descriptor();
  Json classes = Json::array();
  for (const std::string& c : method.classes()) classes.push_back(c);
  d["classes"] = std::move(classes);
  d["models_noise"] = method.models_noise();
  d["reads_program"] = method.reads_program();
  Json ranks = Json::object();
  for (AutoCase c : kAutoCases) {
    // Cases without a rank get no key, so a method that auto never picks has an empty object under
    // "auto".
    if (const std::optional<std::uint32_t> rank = method.auto_rank(c)) ranks[std::string(auto_case_word(c))] = *rank;
  }
  d["auto"] = std::move(ranks);
  return d;
}

Json descriptor_of_pass(const Pass& pass) {
  Json d = Json::object();
  d["declared"] = pass.descriptor();
  d["takes"] = gate_set_word(pass.takes());
  d["gives"] = gate_set_word(pass.gives());
  Json check = Json::object();
  // The two forms of check are told apart by "by"; max_distance is present with "fidelity" and
  // absent with "ladder".
  if (const std::optional<double> bound = pass.check()) {
    check["by"] = "fidelity";
    check["max_distance"] = *bound;
  } else {
    check["by"] = "ladder";
  }
  d["check"] = std::move(check);
  return d;
}

Json descriptor_of_channel(const Channel& channel) {
  Json d = Json::object();
  d["declared"] = channel.descriptor();
  d["title"] = channel.title();
  d["arity"] = channel.arity();
  d["placement"] = placement_word(channel.placement());
  Json params = Json::array();
  // Parameter values are passed by position, so the order of this array is part of what the
  // channel declares, and the digest reflects it. The wording of meaning is hashed as well, so
  // rewording it gives a new digest.
  for (const Param& p : channel.params()) {
    Json one = Json::object();
    one["name"] = p.name;
    one["min"] = p.min;
    one["max"] = p.max;
    one["meaning"] = p.meaning;
    params.push_back(std::move(one));
  }
  d["params"] = std::move(params);
  return d;
}

Json descriptor_of_front_end(const FrontEnd& front_end) {
  Json d = Json::object();
  d["declared"] = front_end.descriptor();
  d["title"] = front_end.title();
  d["binary"] = front_end.binary();
  Json extensions = Json::array();
  for (const std::string& e : front_end.extensions()) extensions.push_back(e);
  d["extensions"] = std::move(extensions);
  Json profiles = Json::array();
  for (const std::string& p : front_end.profiles()) profiles.push_back(p);
  d["profiles"] = std::move(profiles);
  return d;
}

// Covers what a component declares, not what its code does: a change of behaviour that leaves
// name, version and descriptor alone leaves the digest alone.
std::string digest_of(ComponentKind kind, std::string_view name, std::string_view version, const Json& descriptor) {
  Json hashed = Json::object();
  hashed["kind"] = kind_json(kind);
  hashed["name"] = name;
  hashed["version"] = version;
  hashed["descriptor"] = descriptor;
  std::string text;
  canonical(hashed, text);
  return hash::hex(hash::blake3(text));
}

// Appends to out without clearing it, which lets the recursion below build one string, and puts no
// white space between tokens.
void canonical(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    // Integers are not passed through a double, so 9007199254740993, which a double cannot hold,
    // keeps its last digit.
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_float: canonical_double(value.get<double>(), out); return;
    case Json::value_t::string: receipt::write_str(value.get_ref<const std::string&>(), out); return;
    case Json::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        canonical(value[i], out);
      }
      out += ']';
      return;
    }
    case Json::value_t::object: {
      // Json keeps members in insertion order, so without this sort two equal descriptors built in
      // different orders would hash differently. Pointers are sorted in place of the members,
      // which avoids copying whole subtrees.
      std::vector<std::pair<const std::string*, const Json*>> members;
      members.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
      // UTF-16 order differs from byte order for some keys: U+10000 starts with the unit D800 and
      // sorts before U+FF61, although its UTF-8 bytes sort after.
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return receipt::utf16_less(*a.first, *b.first); });
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        receipt::write_str(*members[i].first, out);
        out += ':';
        canonical(*members[i].second, out);
      }
      out += '}';
      return;
    }
    // Reached for the library's binary and discarded values, which have no JSON text.
    default: internal_fault("canonical text of a value that JSON cannot hold");
  }
}

// ---- checking a channel's operators ----

namespace {

// Each deviation of a channel's operators is measured against this absolute
// bound; a deviation of exactly the bound passes.
constexpr double kTolerance = 1e-9;

// Refusals of validate are built here, tagged J062, which keeps them apart from the J063 refusals
// of admission.
Status channel_fault(std::string_view name, std::string what) {
  return Error{refusal::tag("noise " + std::string(name) + ": " + std::move(what), "J062")};
}

double modulus(linalg::C c) { return std::hypot(c.re, c.im); }

// The largest modulus of the differences of corresponding entries; NaN
// differences are passed over.
double largest_difference(const Matrix& a, const Matrix& b) {
  double worst = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double m = modulus(a[i] - b[i]);
    if (m > worst) worst = m;
  }
  return worst;
}

// The Pauli matrix of a letter (I for any other), row-major.
Matrix letter_matrix(char letter) {
  switch (letter) {
    case 'X': return {{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    case 'Y': return {{0, 0}, {0, -1}, {0, 1}, {0, 0}};
    case 'Z': return {{1, 0}, {0, 0}, {0, 0}, {-1, 0}};
    default: return {{1, 0}, {0, 0}, {0, 0}, {1, 0}};
  }
}

}  // namespace

Matrix pauli_string(std::string_view label) {
  Matrix out{{1, 0}};
  std::size_t side = 1;
  for (char letter : label) {
    const Matrix m = letter_matrix(letter);
    const std::size_t next = side * 2;
    Matrix product(next * next);
    for (std::size_t r = 0; r < next; ++r) {
      for (std::size_t c = 0; c < next; ++c) {
        // The high bits of the row and column pick the entry built so far, the lowest bit the
        // entry of the new letter. For "XZ", row 1 and column 3 take X[0][1] · Z[1][1] = 1 · -1 =
        // -1. An empty label leaves the 1×1 matrix {1}.
        product[r * next + c] = out[(r >> 1) * side + (c >> 1)] * m[(r & 1) * 2 + (c & 1)];
      }
    }
    out = std::move(product);
    side = next;
  }
  return out;
}

Matrix superop(std::size_t d, std::span<const std::pair<double, Matrix>> ops) {
  const std::size_t side = d * d;
  Matrix s(side * side);
  for (const auto& [w, m] : ops) {
    // The loops index m by d alone, so a matrix of another size would be read out of bounds or in
    // part.
    if (m.size() != side) internal_fault("superop: an operator of the wrong size");
    for (std::size_t i = 0; i < d; ++i) {
      for (std::size_t j = 0; j < d; ++j) {
        for (std::size_t k = 0; k < d; ++k) {
          const linalg::C a = m[i * d + k];
          // The weight enters once, not as its square root, so a probability can be used as the
          // weight directly. The product is formed outside the loop over l because it does not
          // depend on it.
          const linalg::C wa{w * a.re, w * a.im};
          for (std::size_t l = 0; l < d; ++l) {
            linalg::C& cell = s[(i * d + j) * side + (k * d + l)];
            cell = cell + wa * linalg::conj(m[j * d + l]);
          }
        }
      }
    }
  }
  return s;
}

// The checks build on one another: shape and finite entries first, then trace preservation, then
// the Pauli form, if there is one, against the Kraus operators. The first failure is returned. The
// values go to the channel as given and are not compared with its parameter ranges here.
Status validate(const Channel& channel, std::span<const double> values) {
  const std::string name = channel.name();
  const std::uint32_t arity = channel.arity();
  // The registry admits channels on one or two qubits only; anything wider is
  // not a channel this engine can check or apply.
  if (arity < 1 || arity > 2) return channel_fault(name, "it acts on 1 or 2 qubits, not " + std::to_string(arity));
  const std::size_t d = std::size_t{1} << arity;

  const std::vector<Matrix> kraus = channel.kraus(values);
  // Has to precede the sums below, which index the matrices by d. Non-finite entries are refused
  // here because a NaN deviation would fail the test off > delta and so go unnoticed.
  const bool formed = !kraus.empty() && std::all_of(kraus.begin(), kraus.end(), [d](const Matrix& k) {
    return k.size() == d * d && std::all_of(k.begin(), k.end(), [](linalg::C c) {
             return std::isfinite(c.re) && std::isfinite(c.im);
           });
  });
  if (!formed) {
    const std::string side = std::to_string(d);
    return channel_fault(name, "its Kraus operators are one or more " + side + "×" + side + " matrices of finite entries");
  }

  // Trace preservation: Σ K†K against the identity.
  double delta = 0.0;
  for (std::size_t i = 0; i < d; ++i) {
    for (std::size_t j = 0; j < d; ++j) {
      linalg::C a{};
      for (const Matrix& k : kraus) {
        for (std::size_t r = 0; r < d; ++r) a = a + linalg::conj(k[r * d + i]) * k[r * d + j];
      }
      const double off = modulus(a - linalg::C{i == j ? 1.0 : 0.0, 0.0});
      if (off > delta) delta = off;
    }
  }
  if (delta > kTolerance) {
    return channel_fault(name, "its Kraus operators are not trace preserving: their sum of K†K is " +
                                   text::exponent(delta) + " from the identity (at most 1e-9)");
  }

  const std::optional<std::vector<PauliTerm>> form = channel.pauli(values);
  // A Pauli form is optional; without one the Kraus checks above are enough.
  if (!form) return success();

  std::vector<std::pair<double, Matrix>> terms;
  double sum = 0.0;
  for (const PauliTerm& t : *form) {
    // The negated comparison refuses NaN and minus infinity, and isinf adds plus infinity. A
    // probability such as -1e-12, as rounding can leave behind, is let through.
    if (!(t.probability >= -kTolerance) || std::isinf(t.probability)) {
      return channel_fault(name,
                           "its Pauli form gives " + t.label + " the probability " + text::display(t.probability) +
                               ", below zero");
    }
    // Checked before pauli_string is called, since a label of another length would give a matrix
    // whose size superop treats as an internal fault.
    if (t.label.size() != arity) {
      return channel_fault(name, "its Pauli form names " + text::quoted(t.label) + ", not a Pauli string on its " +
                                     std::to_string(arity) + " qubits");
    }
    if (t.label.find_first_not_of("IXYZ") != std::string::npos) {
      return channel_fault(name, "its Pauli form names " + text::quoted(t.label) + ", not a string of I, X, Y and Z");
    }
    sum += t.probability;
    // A label may occur more than once; its probabilities add up both in sum and in the
    // superoperator.
    terms.emplace_back(t.probability, pauli_string(t.label));
  }
  if (form->empty() || std::fabs(sum - 1.0) > kTolerance) {
    return channel_fault(name, "its Pauli form's probabilities sum to " + text::display(form->empty() ? 0.0 : sum) +
                                   ", not 1");
  }

  // Different sets of Kraus operators can make the same channel, so the two forms are compared as
  // superoperators, not operator by operator. A Kraus operator 0.5·X with weight 1 and a Pauli
  // term X with probability 0.25 both contribute 0.25 · X ⊗ conj(X).
  std::vector<std::pair<double, Matrix>> weighted;
  weighted.reserve(kraus.size());
  for (const Matrix& k : kraus) weighted.emplace_back(1.0, k);
  const double apart = largest_difference(superop(d, terms), superop(d, weighted));
  if (apart > kTolerance) {
    return channel_fault(name, "its Pauli form is not the channel its Kraus operators make: their superoperators "
                               "differ by " +
                                   text::exponent(apart));
  }
  return success();
}


// ---- method jobs ----

class LoweredForm {
 public:
  // Guards form, which is empty until the call_once in request_form has finished, so read it after
  // passing through that call. A once_flag can be neither copied nor moved, which is why jobs
  // share this cell through a shared_ptr.
  std::once_flag once;
  std::optional<Result<catalog::Request>> form;
};

// The two results have separate flags, so asking for one does not compute the other. Copies of a
// Job share these cells, so a change to form after the first request has no effect on a result
// already stored.
struct Job::Cells {
  std::once_flag dyadic_once;
  std::optional<Result<quantum::Circuit>> dyadic;
  std::once_flag clifford_once;
  std::optional<Result<std::vector<zuverur_tableau::Clifford>>> clifford;
};

namespace {

constexpr std::string_view kNotRead = "this method reads its own program, and the job was not read";

}  // namespace

Job::Job() : cells_(std::make_shared<Cells>()) {}

Job Job::create(const Registry& registry, const Json& request, std::uint64_t memory_bytes,
                const catalog::Request& form, std::span<const catalog::Use> uses) {
  Job job = reading_itself(registry, request, memory_bytes);
  // reading_itself leaves form null and uses empty; these are the parts a job on a request form
  // adds to it.
  job.form = &form;
  for (const catalog::Use& use : uses) {
    if (use.position >= registry.channels.size()) internal_fault("a channel use outside the registry's channel list");
    const Entry& entry = registry.channels[use.position];
    // The values are copied into the job, while the channel and identity are borrowed. The
    // identity pointer points into registry.channels, so that list must not grow while the job is
    // in use.
    job.uses.push_back(ChannelUse{use.values, entry.channel(), &entry.identity});
  }
  return job;
}

Job Job::reading_itself(const Registry& registry, const Json& request, std::uint64_t memory_bytes) {
  Job job;
  job.registry = &registry;
  job.request = &request;
  job.memory_bytes = memory_bytes;
  return job;
}

// Jobs that share a cell should share the same form too: the first to ask lowers its own form, and
// the others receive that result.
std::shared_ptr<LoweredForm> Job::lowering_cell() { return std::make_shared<LoweredForm>(); }

// The pointers refer to elements of this job's uses, so they hold until that vector changes or the
// job is destroyed. A use without an identity is skipped.
std::vector<const ChannelUse*> Job::registered_channels() const {
  std::vector<const ChannelUse*> out;
  for (const ChannelUse& use : uses) {
    if (use.identity != nullptr && use.identity->origin == Origin::Registered) out.push_back(&use);
  }
  return out;
}

Result<const catalog::Request*> Job::request_form() const {
  if (form == nullptr) return Error::internal(kNotRead);
  if (!lowered) return form;
  // Concurrent callers wait here for the first to finish. A failed lowering is stored like a
  // success, so later callers get the same error and the work is not repeated.
  std::call_once(lowered->once, [&] {
    auto written = form->program.lowered_lines();
    if (!written.ok()) {
      lowered->form.emplace(written.error().to_error());
      return;
    }
    // The shared form is left untouched: the copy keeps its other fields and has its program
    // replaced by the lowered one.
    catalog::Request copy = *form;
    copy.program = std::move(written->first);
    lowered->form.emplace(std::move(copy));
  });
  const Result<catalog::Request>& cell = *lowered->form;
  if (!cell.ok()) return cell.error();
  // Points into the shared cell, so it stays valid as long as some job or planner still holds that
  // cell.
  return &*cell;
}

Result<const quantum::Circuit*> Job::dyadic() const {
  std::call_once(cells_->dyadic_once, [&] {
    const qasm::Program* program = nullptr;
    Error failed{"no program read"};
    // Tested before request_form is called, so a job that keeps its controls whole does not
    // trigger the lowering. Otherwise the lowering may run inside this call_once, under its own
    // flag, and must therefore not ask the same job for dyadic().
    if (form != nullptr && form->controls_whole) {
      program = &form->program;
    } else if (const auto chosen = request_form(); chosen.ok()) {
      program = &(*chosen)->program;
    } else if (form != nullptr) {
      failed = chosen.error();
    }
    if (program == nullptr) {
      cells_->dyadic.emplace(std::move(failed));
    } else {
      cells_->dyadic.emplace(program->dyadic());
    }
  });
  const Result<quantum::Circuit>& cell = *cells_->dyadic;
  if (!cell.ok()) return cell.error();
  return &*cell;
}

Result<const std::vector<zuverur_tableau::Clifford>*> Job::clifford() const {
  std::call_once(cells_->clifford_once, [&] {
    if (form == nullptr) {
      cells_->clifford.emplace(Error{"no program read"});
    } else {
      // Reads the form's own operations, never the lowered copy, whatever controls_whole says and
      // whether or not a lowering cell is attached.
      cells_->clifford.emplace(qasm::Program::clifford(form->program.ops));
    }
  });
  const Result<std::vector<zuverur_tableau::Clifford>>& cell = *cells_->clifford;
  if (!cell.ok()) return cell.error();
  return &*cell;
}

}  // namespace kiv_zuverur::engine::registry
