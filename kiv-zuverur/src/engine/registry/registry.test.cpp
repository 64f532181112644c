/*
 * Tests the registry with hand-made components, whose answers each test sets before passing them
 * to `add`, and with the built-in set, checked for order, look-up, automatic choice and identity.
 * Further tests cover what rests on it: the canonical JSON text that digests are taken over, the
 * numeric validation of a channel's operators, and the jobs that give a method its program.
 * Refusals are compared as whole messages with their bracketed codes. Tests that add components
 * work on a registry of their own, so the shared one from `builtins()` stays as it was.
 */
#include "engine/catalog/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "engine/compile/compile.hpp"
#include "engine/registry/builtin.hpp"
#include "numeric/quantum.hpp"
#include "text.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::registry {
namespace {

// Components whose every answer a test sets.
struct TestMethod final : Method {
  // The default answers pass every admission rule, so a test alters just the one it wants refused.
  std::string name_ = "m";
  std::string version_ = "1.0";
  std::vector<std::string> classes_ = {"exact"};
  Json declared = Json::object();
  // Indexed by `AutoCase`; an empty place keeps the method out of that automatic choice.
  std::array<std::optional<std::uint32_t>, 4> ranks{};
  std::string name() const override { return name_; }
  std::string version() const override { return version_; }
  std::vector<std::string> classes() const override { return classes_; }
  Json descriptor() const override { return declared; }
  Json describe(std::uint64_t) const override { return Json::object(); }
  bool models_noise() const override { return false; }
  bool reads_program() const override { return false; }
  std::optional<std::uint32_t> auto_rank(AutoCase c) const override { return ranks[static_cast<std::size_t>(c)]; }
  // The working calls all refuse. Admission, ordering and digests succeed all the same, which
  // shows that they do not depend on them.
  Result<std::string> takes(const Channel&) const override { return Error{"no"}; }
  Result<catalog::Plan> plan(const Job&) const override { return Error{"no"}; }
  Result<BoundedPlan> plan_bounded(const Job&) const override { return Error{"no"}; }
  Status run(const Job&, const catalog::Plan&, Json&) const override { return Error{"no"}; }
};

struct TestPass final : Pass {
  std::string name_ = "p";
  // Left empty, the pass is described as checked by the ladder; a value makes it a fidelity check
  // with that distance.
  std::optional<double> bound;
  std::string name() const override { return name_; }
  std::string version() const override { return "1"; }
  Json descriptor() const override { return Json::object(); }
  GateSet takes() const override { return GateSet::Any; }
  GateSet gives() const override { return GateSet::Any; }
  std::optional<double> check() const override { return bound; }
  Result<compile::PassOutput> run(const compile::PassInput&) const override { return Error{"no"}; }
};

struct TestChannel final : Channel {
  std::uint32_t arity_ = 1;
  std::vector<Param> params_ = {Param{"p", 0.0, 1.0, "a probability"}};
  std::string name() const override { return "c"; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "a channel"; }
  Json descriptor() const override { return Json::object(); }
  std::vector<Param> params() const override { return params_; }
  std::uint32_t arity() const override { return arity_; }
  Placement placement() const override { return Placement::AfterGate; }
  // An empty list is no valid channel, yet this component can be admitted: `add` judges the
  // declared shape, while the operators are the business of `validate`.
  std::vector<Matrix> kraus(std::span<const double>) const override { return {}; }
  std::optional<std::vector<PauliTerm>> pauli(std::span<const double>) const override { return std::nullopt; }
  Result<std::string> taken_by(std::string_view) const override { return Error{"no"}; }
};

// The component is moved into the registry call, so each attempt needs a fresh one. Returning text
// for both outcomes lets a single comparison tell admission from the exact refusal.
template <class T>
std::string refusal_of(Registry& r, std::unique_ptr<T> c, Origin origin = Origin::Registered) {
  const Status s = r.add(std::move(c), origin);
  return s.ok() ? std::string("admitted") : s.error().message;
}

std::unique_ptr<TestMethod> method_named(std::string name) {
  auto m = std::make_unique<TestMethod>();
  m->name_ = std::move(name);
  return m;
}

// This is the text digests are taken over; it differs from `dump()` in key order and in how
// numbers are written.
std::string text_of(const Json& v) {
  std::string out;
  canonical(v, out);
  return out;
}

std::vector<std::string> names(const std::vector<const Entry*>& entries) {
  std::vector<std::string> out;
  for (const Entry* e : entries) out.push_back(e->identity.name);
  return out;
}

TEST(Registry, NameRule) {
  Registry r;
  // 64 characters is the longest name allowed; the 65 below are the first length refused.
  EXPECT_EQ(refusal_of(r, method_named(std::string(64, 'a'))), "admitted");
  EXPECT_EQ(refusal_of(r, method_named("A9_-.+z")), "admitted");
  const std::string tail = ": a name is 1 to 64 letters, digits, `_ - . +`, starting with a letter or digit [J063]";
  EXPECT_EQ(refusal_of(r, method_named(std::string(65, 'b'))), "a method named \"" + std::string(65, 'b') + "\"" + tail);
  // The first four use characters that are allowed later in a name but not at its start. The
  // accented letter is refused because letters here are the ASCII ones.
  for (const char* bad : {"_a", "-a", ".a", "+a", "a b", "é", ""}) {
    EXPECT_EQ(refusal_of(r, method_named(bad)), "a method named " + text::quoted(bad) + tail) << bad;
  }
  // The tab appears escaped in the message, so a refused name cannot upset the line it is printed
  // on.
  EXPECT_EQ(refusal_of(r, method_named("tab\there")), "a method named \"tab\\there\"" + tail);
  // Just the two admitted names are held; a refused component leaves no entry behind.
  EXPECT_EQ(r.methods.size(), 2u);
}

TEST(Registry, VersionAndDescriptorRules) {
  Registry r;
  auto m = method_named("m");
  m->version_ = "";
  EXPECT_EQ(refusal_of(r, std::move(m)), "the method m: its version \"\" is 1 to 64 letters, digits, `_ - . +` [J063]");
  m = method_named("m");
  // A plus sign is among the permitted characters but may not come first, the same as in a name.
  m->version_ = "+1";
  EXPECT_EQ(refusal_of(r, std::move(m)), "the method m: its version \"+1\" is 1 to 64 letters, digits, `_ - . +` [J063]");
  m = method_named("m");
  // The descriptor has to be an object, so an array is refused even when it is empty.
  m->declared = Json::array();
  EXPECT_EQ(refusal_of(r, std::move(m)), "the method m: its descriptor is a JSON object of what it declares [J063]");
  EXPECT_TRUE(r.methods.empty());
}

TEST(Registry, NamesHeldAlready) {
  // This registry is the test's own, filled with the built-in components, so the additions below
  // do not reach the one other tests share.
  Registry r = Registry::with_builtins();
  EXPECT_EQ(refusal_of(r, method_named("statevector")),
            "the method statevector: a built-in method holds that name already [J063]");
  EXPECT_EQ(refusal_of(r, std::make_unique<builtin::Fe>(formats::Format::Qasm)),
            "the front end qasm: a built-in front end holds that name already [J063]");
  EXPECT_EQ(refusal_of(r, method_named("mine")), "admitted");
  // The message gives the origin of the entry that holds the name: the same clash reads "built-in"
  // above and "registered" here.
  EXPECT_EQ(refusal_of(r, method_named("mine")), "the method mine: a registered method holds that name already [J063]");
  // A pass may share a method's name: names are unique within a kind.
  auto p = std::make_unique<TestPass>();
  p->name_ = "statevector";
  EXPECT_EQ(refusal_of(r, std::move(p)), "admitted");
}

// A front end whose name is an alias of a format held already.
struct AliasFrontEnd final : FrontEnd {
  // Fits the name rule and equals no registered name letter for letter, so just the alias
  // comparison, which ignores case, can find the clash.
  std::string name() const override { return "OpenQASM3"; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "t"; }
  Json descriptor() const override { return Json::object(); }
  bool binary() const override { return false; }
  std::vector<std::string> extensions() const override { return {}; }
  std::vector<std::string> profiles() const override { return {}; }
  Result<formats::Imported, qasm::diag::Diagnostic> read(std::span<const std::uint8_t>) const override {
    return qasm::diag::Diagnostic("no", "Q700");
  }
  Result<formats::Exported, qasm::diag::Diagnostic> write(const qasm::Program&,
                                                          std::optional<std::string_view>) const override {
    return qasm::diag::Diagnostic("no", "Q720");
  }
};

TEST(Registry, FrontEndAliasCountsAsHeld) {
  Registry r = Registry::with_builtins();
  EXPECT_EQ(refusal_of(r, std::make_unique<AliasFrontEnd>()),
            "the front end OpenQASM3: a built-in front end holds that name already [J063]");
}

TEST(Registry, MethodRules) {
  Registry r;
  auto m = method_named("auto");
  // Both the name and the class are wrong here; the message expected is the one about the name, so
  // that rule is applied first.
  m->classes_ = {"perfect"};
  EXPECT_EQ(refusal_of(r, std::move(m)), "a method named auto: auto is the engine's choice of a method [J063]");
  const std::string words = " are one or more of bit-exact, exact, single, bounded, estimate, heuristic [J063]";
  m = method_named("m");
  m->classes_ = {};
  EXPECT_EQ(refusal_of(r, std::move(m)), "the method m: its accuracy classes []" + words);
  m = method_named("m");
  // One unknown word spoils the list even beside a good one, and the message shows the whole list,
  // not just the offender.
  m->classes_ = {"exact", "perfect"};
  EXPECT_EQ(refusal_of(r, std::move(m)), "the method m: its accuracy classes [\"exact\", \"perfect\"]" + words);
  // The reserved word is matched with its case, so this spelling is an ordinary name.
  EXPECT_EQ(refusal_of(r, method_named("Auto")), "admitted");
}

TEST(Registry, PassBoundRule) {
  struct Case {
    double bound;
    const char* shown;  // null: admitted
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Negative zero compares equal to zero and is admitted. NaN is neither below nor above zero, so
  // a plain test for a negative bound would let it through; it has to be refused as not finite.
  // The last case shows the bound written out in full digits, without an exponent.
  const Case cases[] = {
      {-0.0, nullptr},       {0.0, nullptr},  {0.5, nullptr},   {std::nan(""), "NaN"}, {inf, "inf"},
      {-inf, "-inf"},        {-1.0, "-1"},    {-0.25, "-0.25"}, {-1e21, "-1000000000000000000000"},
  };
  for (const Case& c : cases) {
    // A new registry for each case, since the name p would otherwise be held after the first
    // admission.
    Registry r;
    auto p = std::make_unique<TestPass>();
    p->bound = c.bound;
    const std::string expected =
        c.shown ? std::string("the pass p: its fidelity check's bound is a finite distance, at least 0, not ") +
                      c.shown + " [J063]"
                : "admitted";
    EXPECT_EQ(refusal_of(r, std::move(p)), expected) << c.bound;
  }
}

TEST(Registry, ChannelRules) {
  Registry r;
  auto c = std::make_unique<TestChannel>();
  // With the parameters cleared as well, the channel breaks two rules; the number of qubits is the
  // one reported.
  c->arity_ = 3;
  c->params_.clear();
  EXPECT_EQ(refusal_of(r, std::move(c)), "the channel c: it acts on 1 or 2 qubits, not 3 [J063]");
  const std::string nine =
      "the channel c: it has at least one parameter, each with a plain name and a finite range, its least value "
      "first [J063]";
  const double inf = std::numeric_limits<double>::infinity();
  // In turn: a range that runs backwards, a name with a bad first character, an endless lower end,
  // and an upper end that is not a number. One message serves all four.
  for (const Param& bad : {Param{"p", 1.0, 0.0, ""}, Param{"_p", 0.0, 1.0, ""}, Param{"p", -inf, 1.0, ""},
                           Param{"p", 0.0, std::nan(""), ""}}) {
    c = std::make_unique<TestChannel>();
    c->params_ = {bad};
    EXPECT_EQ(refusal_of(r, std::move(c)), nine) << bad.name << " " << bad.min << " " << bad.max;
  }
  c = std::make_unique<TestChannel>();
  c->params_.clear();
  EXPECT_EQ(refusal_of(r, std::move(c)), nine);
  c = std::make_unique<TestChannel>();
  c->arity_ = 2;
  // Equal ends are allowed: the range then holds the single value 0.5.
  c->params_ = {Param{"p", 0.5, 0.5, ""}};
  EXPECT_EQ(refusal_of(r, std::move(c)), "admitted");
}

TEST(Registry, BuiltinsInRegistryOrder) {
  const Registry& r = builtins();
  std::vector<std::string> methods;
  for (const Entry& e : r.methods) methods.push_back(e.identity.name);
  // The order is part of the behaviour, because it settles ties between methods of equal rank.
  EXPECT_EQ(methods, (std::vector<std::string>{"exact", "statevector", "statevector_single", "stabilizer", "pauli",
                                               "mps", "stabilizer_rank", "tensor_network", "cutrank",
                                               "cutrank_single", "density_matrix", "trajectories", "pulse"}));
  ASSERT_EQ(r.passes.size(), 8u);
  EXPECT_EQ(r.passes.front().identity.name, "lower");
  EXPECT_EQ(r.passes.back().identity.name, "dd");
  ASSERT_EQ(r.channels.size(), 5u);
  // Places matter for channels as well: a job's `catalog::Use` picks its channel by index, and 4
  // has to go on meaning readout.
  EXPECT_EQ(r.channels[4].identity.name, "readout");
  ASSERT_EQ(r.front_ends.size(), 3u);
  std::vector<std::string> digests;
  for (const auto* list : {&r.methods, &r.passes, &r.channels, &r.front_ends}) {
    for (const Entry& e : *list) {
      EXPECT_EQ(e.identity.version, "0.9.0");
      EXPECT_EQ(e.identity.origin, Origin::BuiltIn);
      // A digest is 32 bytes written as 64 lowercase hexadecimal digits.
      EXPECT_EQ(e.identity.digest.size(), 64u);
      EXPECT_EQ(e.identity.digest.find_first_not_of("0123456789abcdef"), std::string::npos);
      digests.push_back(e.identity.digest);
    }
  }
  // `std::unique` sees just neighbouring duplicates, so the digests are sorted first. Getting the
  // end iterator back means that no two are equal, across all four kinds together.
  std::sort(digests.begin(), digests.end());
  EXPECT_EQ(std::unique(digests.begin(), digests.end()), digests.end());
  EXPECT_EQ(r.methods[0].method()->name(), "exact");
  // Asking an entry for another kind of component gives null instead of a wrong cast, so callers
  // can test the pointer.
  EXPECT_EQ(r.methods[0].pass(), nullptr);
}

TEST(Registry, BuiltFromOnceForEveryThread) {
  const Registry* seen[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes to its own element, and all are joined before the array is read, so the
  // test needs no lock. Equal addresses show that racing first calls still end up with one
  // registry.
  for (auto& s : seen) threads.emplace_back([&s] { s = &builtins(); });
  for (auto& t : threads) t.join();
  for (const Registry* s : seen) EXPECT_EQ(s, &builtins());
}

TEST(Registry, LookUps) {
  const Registry& r = builtins();
  // Front ends are looked up with surrounding blanks removed, case ignored and aliases resolved,
  // and the entry found carries the proper name.
  for (const char* name : {" OpenQASM ", "QASM3", "qasm", "openqasm2", "\tqasm2\n", "openqasm3"}) {
    const Entry* e = r.identity(ComponentKind::FrontEnd, name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->identity.name, "qasm");
  }
  ASSERT_NE(r.front_end("LL"), nullptr);
  EXPECT_EQ(r.front_end("LL")->name(), "qir");
  // A hyphen is not dropped, so a near miss of an alias finds nothing.
  EXPECT_EQ(r.front_end("open-qasm"), nullptr);
  // Unlike front ends, methods must be named exactly; a capital letter is enough to miss.
  EXPECT_EQ(r.identity(ComponentKind::Method, "Statevector"), nullptr);
  EXPECT_EQ(r.identity(ComponentKind::Method, "statevector")->identity.name, "statevector");
  EXPECT_EQ(r.identity(ComponentKind::Pass, "twirl")->identity.name, "twirl");
  EXPECT_EQ(r.identity(ComponentKind::Channel, "dephasing")->identity.name, "dephasing");
  // The name exists, but as a method: the kind is part of the look-up.
  EXPECT_EQ(r.identity(ComponentKind::Channel, "statevector"), nullptr);
}

TEST(Registry, AutoOrderByRankThenRegistryOrder) {
  const Registry& r = builtins();
  EXPECT_EQ(names(r.auto_order(AutoCase::Noise)),
            (std::vector<std::string>{"density_matrix", "stabilizer", "trajectories"}));
  EXPECT_EQ(names(r.auto_order(AutoCase::Counts)),
            (std::vector<std::string>{"stabilizer", "exact", "statevector", "statevector_single", "cutrank", "mps"}));
  EXPECT_EQ(names(r.auto_order(AutoCase::Expectations)),
            (std::vector<std::string>{"stabilizer", "exact", "statevector", "statevector_single", "stabilizer_rank",
                                      "pauli", "mps"}));
  EXPECT_EQ(names(r.auto_order(AutoCase::Amplitudes)),
            (std::vector<std::string>{"exact", "statevector", "statevector_single", "cutrank", "stabilizer_rank",
                                      "tensor_network", "mps"}));
  // The rank decides first, so c with 1 comes before the two with 5. Those keep the order in which
  // they were added, b before a, which an ordering by name would turn round.
  Registry ties;
  for (const char* n : {"b", "a", "c"}) {
    auto m = method_named(n);
    m->ranks[1] = std::string_view(n) == "c" ? 1 : 5;
    ASSERT_TRUE(ties.add(std::move(m), Origin::Registered).ok());
  }
  EXPECT_EQ(names(ties.auto_order(AutoCase::Counts)), (std::vector<std::string>{"c", "b", "a"}));
  // None of the three has a rank for noise, and a method without one is left out instead of placed
  // last.
  EXPECT_TRUE(ties.auto_order(AutoCase::Noise).empty());
}

TEST(Registry, IdentityJson) {
  const Identity& exact = builtins().methods[0].identity;
  const Json j = exact.to_json();
  EXPECT_EQ(j.size(), 5u);
  EXPECT_EQ(j.dump(), R"({"kind":"method","name":"exact","version":"0.9.0","digest":")" + exact.digest +
                          R"(","origin":"built-in"})");
  // A registered component has a sixth key, `certified`, which the five-key object of a built-in
  // one lacks.
  Identity mine{ComponentKind::FrontEnd, "x", "1", std::string(64, '0'), Origin::Registered};
  EXPECT_EQ(mine.to_json().dump(),
            R"({"kind":"front_end","name":"x","version":"1","digest":")" + std::string(64, '0') +
                R"(","origin":"registered","certified":false})");
  const std::vector<Identity> list = {exact, mine};
  EXPECT_TRUE(Identity::slice_contains(list, mine));
  Identity other = mine;
  // Just the origin differs now, and that is enough: the search compares whole identities, not
  // names or digests alone.
  other.origin = Origin::BuiltIn;
  EXPECT_FALSE(Identity::slice_contains(list, other));
}

TEST(Canonical, Numbers) {
  struct Case {
    Json value;
    const char* text;
  };
  // Whole doubles below 2^53 are written as integers, so 3.0 and 3 give the same text and hence
  // the same digest, and negative zero becomes 0. From 2^53 = 9007199254740992 on, a double keeps
  // its fraction or exponent form, while true 64-bit integers are written in full. Small values
  // change to an exponent between 0.00001 and 0.0000015.
  const Case cases[] = {
      {Json(3), "3"},
      {Json(3.0), "3"},
      {Json(-0.0), "0"},
      {Json(-7), "-7"},
      {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Json(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
      {Json(0.5), "0.5"},
      {Json(1e-12), "1e-12"},
      {Json(1e-9), "1e-9"},
      {Json(0.00001), "0.00001"},
      {Json(0.0000015), "1.5e-6"},
      {Json(123.25), "123.25"},
      {Json(-123.25), "-123.25"},
      {Json(9007199254740992.0), "9007199254740992.0"},
      {Json(-9007199254740992.0), "-9007199254740992.0"},
      {Json(9007199254740991.0), "9007199254740991"},
      {Json(1e15 + 0.5), "1000000000000000.5"},
      {Json(1e16), "1e+16"},
      {Json(1.5e300), "1.5e+300"},
      {Json(-2.5e-7), "-2.5e-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.value), c.text) << c.text;
}

TEST(Canonical, KeysAndStrings) {
  Json o = Json::object();
  o["ab"] = 1;
  o["a"] = 2;
  o["\xEE\x80\x80"] = 3;          // U+E000
  o["\xF0\x9F\x98\x80"] = 4;      // U+1F600, a surrogate pair in UTF-16
  o["s"] = "\t\x1f\x7f";
  // Keys are sorted by UTF-16 code units. U+1F600 starts with the unit D83D, which is below E000,
  // so it comes first, although its UTF-8 bytes (F0…) are above those of U+E000 (EE…). Sorting the
  // bytes would swap the two. In strings, 0x1F is escaped but 0x7F is written as it is.
  EXPECT_EQ(text_of(o), "{\"a\":2,\"ab\":1,\"s\":\"\\t\\u001f\x7f\",\"\xF0\x9F\x98\x80\":4,\"\xEE\x80\x80\":3}");
  EXPECT_EQ(text_of(Json::parse(R"([null,true,false,[],{}])")), "[null,true,false,[],{}]");
}

TEST(Digest, DescriptorsAndDigests) {
  Json one = Json::parse(R"({"a":1,"b":[1,2]})");
  Json two = Json::parse(R"({"b":[1,2],"a":1})");
  // The two objects differ just in the order of their keys, which the canonical text removes
  // before hashing.
  EXPECT_EQ(digest_of(ComponentKind::Method, "m", "1", one), digest_of(ComponentKind::Method, "m", "1", two));
  // The kind is hashed too, so a method and a pass with the same name, version and descriptor
  // still have different digests.
  EXPECT_NE(digest_of(ComponentKind::Method, "m", "1", one), digest_of(ComponentKind::Pass, "m", "1", one));

  TestPass ladder;
  EXPECT_EQ(descriptor_of_pass(ladder)["check"].dump(), R"({"by":"ladder"})");
  ladder.bound = 0.25;
  EXPECT_EQ(descriptor_of_pass(ladder)["check"].dump(), R"({"by":"fidelity","max_distance":0.25})");

  TestMethod m;
  EXPECT_EQ(descriptor_of_method(m).dump(),
            R"({"declared":{},"classes":["exact"],"models_noise":false,"reads_program":false,"auto":{}})");
  // Ranks appear under the names of their cases, in case order whatever the order they were set
  // in; cases without a rank are omitted, not written as null.
  m.ranks[3] = 7;
  m.ranks[0] = 1;
  EXPECT_EQ(descriptor_of_method(m)["auto"].dump(), R"({"noise":1,"amplitudes":7})");

  TestChannel c;
  const std::string before = digest_of(ComponentKind::Channel, "c", "1", descriptor_of_channel(c));
  // Even the prose of a parameter counts: rewording its meaning gives the channel a new digest.
  c.params_[0].meaning = "a chance";
  EXPECT_NE(digest_of(ComponentKind::Channel, "c", "1", descriptor_of_channel(c)), before);
  EXPECT_EQ(descriptor_of_channel(c).dump(),
            R"({"declared":{},"title":"a channel","arity":1,"placement":"after_gate",)"
            R"("params":[{"name":"p","min":0.0,"max":1.0,"meaning":"a chance"}]})");
}

TEST(Digest, JeffFrontEndIdentity) {
  const builtin::Fe jeff(formats::Format::Jeff);
  // Rebuilds by hand the object the digest is taken over. The keys go in with the kind first, but
  // the canonical text puts the descriptor first.
  Json hashed = Json::object();
  hashed["kind"] = "front_end";
  hashed["name"] = "jeff";
  hashed["version"] = "0.9.0";
  hashed["descriptor"] = descriptor_of_front_end(jeff);
  const std::string text = text_of(hashed);
  EXPECT_EQ(text,
            R"({"descriptor":{"binary":true,"declared":{"reads":"jeff, its Cap'n Proto message",)"
            R"("writes":"jeff, its Cap'n Proto message"},"extensions":["jeff"],"profiles":[],"title":"jeff"},)"
            R"("kind":"front_end","name":"jeff","version":"0.9.0"})");
  // The expected digest is a literal, so any change to the version, the descriptor or the
  // canonical form fails here, even if code and test were changed together.
  const std::string fixed = "2649e6bd09ba0451dcd184e135613cb6f3c732b22d3d7ef9f125227b62c55e0a";
  EXPECT_EQ(builtins().identity(ComponentKind::FrontEnd, "jeff")->identity.digest, fixed);

  // The same digest from the b3sum program, where it is installed.
  const std::string path = ::testing::TempDir() + "jeff-identity.txt";
  // Written in binary and without a final newline, because a single extra byte would change the
  // hash.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  // The name is left out of the output, so the digest comes first, and error output is dropped to
  // keep a missing program quiet.
  std::FILE* p = ::popen(("b3sum --no-names '" + path + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[128] = {};
  const std::size_t got = std::fread(buf, 1, sizeof buf - 1, p);
  const int status = ::pclose(p);
  std::remove(path.c_str());
  // A missing program makes the shell exit with a nonzero status, and the comparison is then
  // passed over instead of failing; the literal above has been checked by that point.
  if (status == 0 && got >= 64) {
    EXPECT_EQ(std::string(buf, 64), fixed);
  }
}

// A channel whose operators a test sets.
struct OperatorChannel final : Channel {
  std::string name_ = "c";
  std::uint32_t arity_ = 1;
  // Both forms are returned whatever the parameter value, so the value used in `validated` has no
  // effect on the operators.
  std::vector<Matrix> kraus_;
  std::optional<std::vector<PauliTerm>> pauli_;
  std::string name() const override { return name_; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "a channel"; }
  Json descriptor() const override { return Json::object(); }
  std::vector<Param> params() const override { return {Param{"p", 0.0, 1.0, "a probability"}}; }
  std::uint32_t arity() const override { return arity_; }
  Placement placement() const override { return Placement::AfterGate; }
  std::vector<Matrix> kraus(std::span<const double>) const override { return kraus_; }
  std::optional<std::vector<PauliTerm>> pauli(std::span<const double>) const override { return pauli_; }
  Result<std::string> taken_by(std::string_view) const override { return Error{"no"}; }
};

// Four entries row by row, each a pair of real and imaginary part.
const Matrix kIdentity{{1, 0}, {0, 0}, {0, 0}, {1, 0}};

std::string validated(const OperatorChannel& c) {
  const double p[] = {0.5};
  const Status s = validate(c, p);
  return s.ok() ? std::string("valid") : s.error().message;
}

TEST(Validate, EveryBuiltinChannelPasses) {
  const Registry& r = builtins();
  for (const Entry& e : r.channels) {
    // Both ends are included because operators of zero weight drop out there; 1e-12 comes close to
    // an end without reaching it.
    for (double p : {0.0, 1e-12, 0.02, 0.3, 0.5, 0.999, 1.0}) {
      const double v[] = {p};
      EXPECT_TRUE(validate(*e.channel(), v).ok()) << e.identity.name << " at " << p;
    }
  }
}

TEST(Validate, RefusesOperatorsThatAreOff) {
  // A matrix of r times the identity has K†K = r² = 1.01 on its diagonal, which is the 1.000e-2 of
  // the expected message.
  const double r = std::sqrt(1.01);
  struct Case {
    std::vector<Matrix> kraus;
    std::optional<std::vector<PauliTerm>> pauli;
    std::uint32_t arity;
    std::string refusal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string kraus_shape = "noise c: its Kraus operators are one or more 2×2 matrices of finite entries [J062]";
  // The cases go from shape, through trace, to the Pauli form. Small errors pass: a probability of
  // -1e-10 is accepted while -0.1 is refused, although both lists sum to 1. NaN and infinity get
  // the same "below zero" message. In the last case the Pauli form is sound by itself, X with
  // probability 1, and fails just because the Kraus operator is the identity.
  const std::vector<Case> cases = {
      {{kIdentity}, std::nullopt, 1, "valid"},
      {{}, std::nullopt, 1, kraus_shape},
      {{Matrix{{1, 0}, {0, 0}, {0, 0}}}, std::nullopt, 1, kraus_shape},
      {{Matrix{{1, 0}, {0, 0}, {0, nan}, {1, 0}}}, std::nullopt, 1, kraus_shape},
      {{Matrix{{1, 0}, {inf, 0}, {0, 0}, {1, 0}}}, std::nullopt, 1, kraus_shape},
      {{kIdentity}, std::nullopt, 2,
       "noise c: its Kraus operators are one or more 4×4 matrices of finite entries [J062]"},
      {{Matrix{{r, 0}, {0, 0}, {0, 0}, {r, 0}}}, std::nullopt, 1,
       "noise c: its Kraus operators are not trace preserving: their sum of K†K is 1.000e-2 from the identity "
       "(at most 1e-9) [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{1.0, "I"}}, 1, "valid"},
      {{kIdentity}, std::vector<PauliTerm>{{1.0 + 1e-10, "I"}, {-1e-10, "X"}}, 1, "valid"},
      {{kIdentity}, std::vector<PauliTerm>{{1.1, "I"}, {-0.1, "X"}}, 1,
       "noise c: its Pauli form gives X the probability -0.1, below zero [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{nan, "I"}}, 1,
       "noise c: its Pauli form gives I the probability NaN, below zero [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{inf, "I"}}, 1,
       "noise c: its Pauli form gives I the probability inf, below zero [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{1.0, "II"}}, 1,
       "noise c: its Pauli form names \"II\", not a Pauli string on its 1 qubits [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{1.0, "\""}}, 1,
       "noise c: its Pauli form names \"\\\"\", not a string of I, X, Y and Z [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{1.0, "i"}}, 1,
       "noise c: its Pauli form names \"i\", not a string of I, X, Y and Z [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{}, 1, "noise c: its Pauli form's probabilities sum to 0, not 1 [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{0.5, "I"}, {0.25, "Z"}}, 1,
       "noise c: its Pauli form's probabilities sum to 0.75, not 1 [J062]"},
      {{kIdentity}, std::vector<PauliTerm>{{1.0, "X"}}, 1,
       "noise c: its Pauli form is not the channel its Kraus operators make: their superoperators differ by "
       "1.000e0 [J062]"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    OperatorChannel c;
    c.kraus_ = cases[i].kraus;
    c.pauli_ = cases[i].pauli;
    c.arity_ = cases[i].arity;
    EXPECT_EQ(validated(c), cases[i].refusal) << "case " << i;
  }
}

TEST(Validate, PauliFormOfTwoQubitsMatchesItsKraus) {
  // ZX with probability 1: its one Kraus operator is Z ⊗ X, the first letter
  // on the more significant bit; X ⊗ Z makes a different channel, whose
  // superoperator is nonzero where the other's is zero.
  const Matrix zx{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0},
                  {0, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}};
  OperatorChannel c;
  c.arity_ = 2;
  c.kraus_ = {zx};
  c.pauli_ = std::vector<PauliTerm>{{1.0, "ZX"}};
  EXPECT_EQ(validated(c), "valid");
  // The probabilities still sum to 1 and the label is well formed, so just the comparison of
  // superoperators can tell the swapped letters apart.
  c.pauli_ = std::vector<PauliTerm>{{1.0, "XZ"}};
  EXPECT_EQ(validated(c),
            "noise c: its Pauli form is not the channel its Kraus operators make: their superoperators differ by "
            "1.000e0 [J062]");
}

TEST(Superop, MapsTheFlattenedStateAsTheKrausSum) {
  // Amplitude damping at γ = 0.36 takes ρ = |1⟩⟨1| to diag(0.36, 0.64).
  const Matrix k0{{1, 0}, {0, 0}, {0, 0}, {0.8, 0}};
  // The squares are the probabilities: 0.6² = 0.36 decays to |0⟩ and 0.8² = 0.64 stays in |1⟩.
  const Matrix k1{{0, 0}, {0.6, 0}, {0, 0}, {0, 0}};
  const std::vector<std::pair<double, Matrix>> ops = {{1.0, k0}, {1.0, k1}};
  const Matrix s = superop(2, ops);
  ASSERT_EQ(s.size(), 16u);
  const Matrix rho{{0, 0}, {0, 0}, {0, 0}, {1, 0}};
  Matrix out(4);
  for (std::size_t r = 0; r < 4; ++r) {
    // The state is flattened row by row into four entries, and the superoperator acts on it as an
    // ordinary 4×4 matrix on a vector.
    for (std::size_t c = 0; c < 4; ++c) out[r] = out[r] + s[r * 4 + c] * rho[c];
  }
  EXPECT_NEAR(out[0].re, 0.36, 1e-15);
  EXPECT_NEAR(out[3].re, 0.64, 1e-15);
  EXPECT_EQ(out[1], (linalg::C{0, 0}));
  EXPECT_EQ(out[2], (linalg::C{0, 0}));
  // A weight scales the whole map, and conj falls on the second operator.
  const Matrix y{{0, 0}, {0, -1}, {0, 1}, {0, 0}};
  // Y is chosen because its entries are imaginary: with the conjugate missing or on the wrong
  // factor, the sign of the product could show it, which a real matrix never would.
  const std::vector<std::pair<double, Matrix>> half = {{0.5, y}};
  const Matrix sy = superop(2, half);
  // S[(0·2+1), (1·2+0)] = 0.5 · Y[0][1] · conj(Y[1][0]) = 0.5 · (−i) · (−i) = −0.5.
  EXPECT_EQ(sy[1 * 4 + 2], (linalg::C{-0.5, 0}));
}


// ---- method jobs ----

catalog::Request program_form(std::vector<qasm::Op> ops, std::uint32_t qubits) {
  // Sets just the qubit count and the gates; all else in the request keeps its defaults, including
  // `controls_whole`, which one test below sets itself.
  catalog::Request form;
  form.program.qubit_count = qubits;
  form.program.ops = std::move(ops);
  return form;
}

TEST(JobTest, AJobWithoutAFormHasNoProgram) {
  const Json request = Json::object();
  // The way in for a method that reads its own program: the job has the request and the memory
  // budget, but no form, so each accessor has to answer with an error instead of an empty program.
  const Job job = Job::reading_itself(builtins(), request, 1024);
  EXPECT_EQ(job.request_form().error().message,
            "internal: this method reads its own program, and the job was not read");
  EXPECT_EQ(job.dyadic().error().message, "no program read");
  EXPECT_EQ(job.clifford().error().message, "no program read");
  EXPECT_TRUE(job.uses.empty());
  EXPECT_EQ(job.memory_bytes, 1024u);
}

TEST(JobTest, ChannelUsesComeFromTheRegistry) {
  const Json request = Json::object();
  const catalog::Request form = program_form({}, 1);
  // The first number of a use is the channel's place in the registry, the second its parameter
  // values: 0 is `depolarizing_1q` and 4 is `readout`.
  const std::vector<catalog::Use> uses = {{0, {0.1}}, {4, {0.2}}};
  const Job job = Job::create(builtins(), request, 1, form, uses);
  ASSERT_EQ(job.uses.size(), 2u);
  EXPECT_EQ(job.uses[0].identity->name, "depolarizing_1q");
  EXPECT_EQ(job.uses[1].channel->name(), "readout");
  EXPECT_EQ(job.uses[1].values, std::vector<double>{0.2});
  EXPECT_TRUE(Job::create(builtins(), request, 1, form, {}).uses.empty());
}

TEST(JobTest, DerivedFormsAreMadeOnceAndKept) {
  const Json request = Json::object();
  const catalog::Request t = program_form({qasm::Op{qasm::Kind::T, {0}, {}}}, 1);
  const Job job = Job::create(builtins(), request, 1, t, {});
  // A T gate is not Clifford but is dyadic.
  EXPECT_FALSE(job.clifford().ok());
  const auto circuit = job.dyadic();
  ASSERT_TRUE(circuit.ok()) << circuit.error().message;
  // The pointers are compared, not the circuits, so a second conversion giving an equal circuit
  // would fail.
  EXPECT_EQ(*job.dyadic(), *circuit);  // the same circuit, not a second one
  // An angle that is not dyadic keeps its message.
  const catalog::Request rx = program_form({qasm::Op{qasm::Kind::Rx, {0}, {0.3}}}, 1);
  const Job odd = Job::create(builtins(), request, 1, rx, {});
  const std::string first = odd.dyadic().error().message;
  EXPECT_NE(first.find("[Q500]"), std::string::npos) << first;
  // The failure can be asked for again as well and gives the same message.
  EXPECT_EQ(odd.dyadic().error().message, first);
}

TEST(JobTest, JobsShareOneLoweredForm) {
  const Json request = Json::object();
  // One X gate on four qubits is a gate with controls still whole, which lowering has to break
  // into several smaller ones.
  const catalog::Request whole = program_form({qasm::Op{qasm::Kind::X, {0, 1, 2, 3}, {}}}, 4);
  const auto cell = Job::lowering_cell();
  // A job returns the address of the very form it was given, so the form has to outlive it.
  Job a = Job::create(builtins(), request, 1, whole, {});
  Job b = Job::create(builtins(), request, 1, whole, {});
  EXPECT_EQ(*a.request_form(), &whole);  // no cell: the form itself
  // The cell is set after `a` has already been asked for its form; the next call must still use
  // the cell, so the earlier answer was not kept.
  a.lowered = cell;
  b.lowered = cell;
  const auto lowered = a.request_form();
  ASSERT_TRUE(lowered.ok()) << lowered.error().message;
  // The same address from both jobs shows that the program is lowered once and shared through the
  // cell.
  EXPECT_EQ(*b.request_form(), *lowered);
  EXPECT_NE(*lowered, &whole);
  EXPECT_GT((*lowered)->program.ops.size(), 1u);
  EXPECT_TRUE(std::none_of((*lowered)->program.ops.begin(), (*lowered)->program.ops.end(),
                           [](const qasm::Op& op) { return op.is_whole(); }));
}

TEST(JobTest, WholeControlsKeepTheFormsOwnProgramForTheCircuit) {
  const Json request = Json::parse(R"({"options":{"controls":"whole"}})");
  catalog::Request whole = program_form({qasm::Op{qasm::Kind::X, {0, 1, 2}, {}}}, 3);
  // No reader runs in this test, so the flag is set by hand; the JSON option alone does not change
  // the form.
  whole.controls_whole = true;  // as the request's reader reads its options
  Job job = Job::create(builtins(), request, 1, whole, {});
  // The job gets a cell although its controls are to stay whole: the circuit must come from the
  // form's own program even so. The comparison below is by value, since the two circuits are made
  // separately.
  job.lowered = Job::lowering_cell();
  ASSERT_TRUE(job.dyadic().ok()) << job.dyadic().error().message;
  EXPECT_EQ(**job.dyadic(), *whole.program.dyadic());
}

}  // namespace
}  // namespace kiv_zuverur::engine::registry
