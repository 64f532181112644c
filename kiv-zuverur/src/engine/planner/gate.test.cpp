/*
 * Checks the route gate, its sentences, the route order, the choice over it and the early provider
 * check against small quotes built in memory. A quote starts from a fixed local or provider
 * template, takes a JSON patch that changes only what the case is about, and is judged under a
 * context built from contract text. Most tests walk a table of input and expected answer, and
 * print the row's name, code or input when one fails. The tests share no state, but the table rows
 * lean on the templates' numbers, so changing a default there can change which rule a row reaches.
 */
#include "engine/planner/gate.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::engine::planner {
namespace {

// `base` with `patch` written over it: objects merge member by member, any
// other value (null too) replaces what stood there.
void write_over(Json& base, const Json& patch) {
  // The recursion ends here, so a patch can wipe out a whole subtree: {"price":null} or
  // {"price":[1]} replaces the price object, while {"price":{"memory_bytes":4097}} changes one
  // number in it. No patch can remove a member; a case that needs one gone has to erase it itself.
  if (!patch.is_object() || !base.is_object()) {
    base = patch;
    return;
  }
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    // Only a member already in the base can hold something worth keeping, so only that one is
    // merged; a new member is stored whole.
    if (base.contains(it.key())) {
      write_over(base[it.key()], it.value());
    } else {
      base[it.key()] = it.value();
    }
  }
}

// A local route as the planner prices one, with `extra` merged into it.
Json local(std::string_view method, const char* extra = "{}") {
  // These defaults pass a plain context: the class is exact, 1024 bytes fit the 4096 that
  // context_of grants, and the route is free. There is no "watch" in the energy object, so under a
  // joule ceiling the same quote is refused even though it states only 1 J.
  Json quote = Json::parse(R"({"kind":"local","class":"exact","host_dependent":false,"auto_rank":30,
      "price":{"memory_bytes":1024,"time":{"seconds":0.5},"money":{"free":true},
      "energy":{"joules":1.0,"unwatched":"this host reads no meter"}}})");
  // Set before the patch is written, so a patch that carries its own "route" would win over the
  // method name.
  quote["route"] = "method:" + std::string(method);
  write_over(quote, Json::parse(extra));
  return quote;
}

// A provider route that states a time and a cost, with `extra` merged in.
Json provider(std::string_view name, const char* extra = "{}") {
  // The numbers sit on the limits used below: 30 s equals the 30 s deadline, and "0.50" equals the
  // ceiling of "0.5". A row can then step just past a limit by patching one value. The null memory
  // reads as absent, so the memory rule has nothing to hold against a provider.
  Json quote = Json::parse(R"({"kind":"provider","class":"measured","host_dependent":true,
      "price":{"memory_bytes":null,"time":{"seconds":30},"money":{"amount":"0.50","currency":"USD"},
      "energy":{"joules":null}}})");
  quote["route"] = "provider:" + std::string(name);
  write_over(quote, Json::parse(extra));
  return quote;
}

// Goes through the engine's own contract reader, so a test context gets the same defaults as a
// real request. The text must be a contract the reader accepts; a contract that is refused is
// tried through provider_allowed instead.
Contract contract_of(const char* text) {
  Json request = Json::object();
  request["contract"] = Json::parse(text);
  return Contract::read(request)->value();
}

// The wanted class is not taken from the contract. A caller that puts an exactness in the text has
// to pass the matching class too, as with {"exactness":"any"} and "any"; otherwise the two
// disagree. The route name stays unset and the fabric Automatic until a test changes them.
GateContext context_of(const char* contract = "{}", std::optional<std::string> wanted = "exact") {
  GateContext context;
  context.wanted = std::move(wanted);
  context.job_bytes = 4096;
  context.contract = contract_of(contract);
  // Follows the contract text alone: "{}" gives false even though a class is wanted by default,
  // and {"exactness":"simulated"} gives true. The class rule for approximate simulators is tried
  // with this flag set.
  context.wanted_from_contract = context.contract.exactness.has_value();
  return context;
}

// "passes" is not one of the rejection codes, so one text column in a table can expect either a
// pass or a refusal.
std::string code_of(const Json& quote, const GateContext& context) {
  return std::string(gate(quote, context).value_or("passes"));
}

TEST(DecimalCmp, ComparesDigitByDigit) {
  // Leading zeros before the point and trailing zeros after it carry no weight, so "007" equals
  // "7" and "1" equals "1.000". Plain text order would fail on "2" against "10", where the longer
  // whole part is the larger, and a double would lose the last digit of the long pair.
  const std::vector<std::tuple<const char*, const char*, std::strong_ordering>> cases = {
      {"0.5", "0.50", std::strong_ordering::equal},
      {"0.50", "00.5", std::strong_ordering::equal},
      {"1", "1.000", std::strong_ordering::equal},
      {"10", "9.99", std::strong_ordering::greater},
      {"9.99", "10", std::strong_ordering::less},
      {"0.05", "0.5", std::strong_ordering::less},
      {"0.5", "0.51", std::strong_ordering::less},
      {"007", "7", std::strong_ordering::equal},
      {"0", "0.000", std::strong_ordering::equal},
      {"2", "10", std::strong_ordering::less},
      // Past what any double holds, the digits still decide.
      {"12345678901234567890123456789.000000000000000000001", "12345678901234567890123456789",
       std::strong_ordering::greater},
  };
  for (const auto& [a, b, order] : cases) EXPECT_EQ(decimal_cmp(a, b), order) << a << " vs " << b;
}

TEST(DecimalCmp, WellFormedAmounts) {
  // A well-formed amount is digits, with at most one point that has digits on both sides. Signs,
  // exponents, spaces and commas are out. decimal_cmp expects amounts that already meet this.
  for (const char* good : {"0.50", "12", "007", "0"}) EXPECT_TRUE(well_formed_amount(good)) << good;
  for (const char* bad : {"", ".5", "5.", "-1", "1e3", "1.2.3", " 1", "1,5", "+1"}) {
    EXPECT_FALSE(well_formed_amount(bad)) << bad;
  }
  // The length limit is inclusive: 64 digits are accepted and 65 are not, whatever their value.
  EXPECT_TRUE(well_formed_amount(std::string(64, '9')));
  EXPECT_FALSE(well_formed_amount(std::string(65, '9')));
}

TEST(Gate, NamedRouteAndFabric) {
  GateContext named = context_of();
  named.named = "method:stabilizer";
  named.fabric = FabricKind::Other;
  // Under this fabric kind an unnamed statevector would be let through, as the table below shows,
  // so the refusal here comes from the name alone.
  EXPECT_EQ(code_of(local("statevector"), named), "not_named");
  EXPECT_EQ(code_of(provider("braket"), named), "not_named");
  // The named route is not held to the fabric kind.
  EXPECT_EQ(code_of(local("stabilizer"), named), "passes");

  GateContext other = context_of();
  other.fabric = FabricKind::Other;
  GateContext cpu = context_of();
  cpu.fabric = FabricKind::Processor;
  const GateContext automatic = context_of();
  // The _single methods are refused under both explicit kinds and pass only when placement is
  // automatic. The stabilizer method passes on the processor but not under Other, which is why the
  // named case above uses it: without the name it would be refused there.
  const std::vector<std::tuple<const char*, std::string, std::string, std::string>> cases = {
      // method, under "other", under "cpu", under automatic
      {"statevector", "passes", "passes", "passes"},
      {"statevector_single", "fabric", "fabric", "passes"},
      {"cutrank_single", "fabric", "fabric", "passes"},
      {"stabilizer", "fabric", "passes", "passes"},
  };
  for (const auto& [method, under_other, under_cpu, under_auto] : cases) {
    // The context wants exact, and bit-exact meets that, so the class rule stays out of the way
    // and a refusal can only be about the fabric.
    const Json quote = local(method, R"({"class":"bit-exact"})");
    EXPECT_EQ(code_of(quote, other), under_other) << method;
    EXPECT_EQ(code_of(quote, cpu), under_cpu) << method;
    EXPECT_EQ(code_of(quote, automatic), under_auto) << method;
  }

  // A missing member, null and "auto" all mean Automatic. The match is case-sensitive and has no
  // error path: "CPU" and an object both come out as Other.
  EXPECT_EQ(fab_of(Json::parse(R"({})")), FabricKind::Automatic);
  EXPECT_EQ(fab_of(Json::parse(R"({"fabric":null})")), FabricKind::Automatic);
  EXPECT_EQ(fab_of(Json::parse(R"({"fabric":"auto"})")), FabricKind::Automatic);
  EXPECT_EQ(fab_of(Json::parse(R"({"fabric":"cpu"})")), FabricKind::Processor);
  EXPECT_EQ(fab_of(Json::parse(R"({"fabric":{"members":2}})")), FabricKind::Other);
  EXPECT_EQ(fab_of(Json::parse(R"({"fabric":"CPU"})")), FabricKind::Other);
}

TEST(Gate, EachCodeInItsOrder) {
  // Providers are allowed but no ceiling is given, so a priced provider that is not named gets as
  // far as cost_no_ceiling.
  const char* allowed = R"({"providers":"allowed","exactness":"any"})";
  const char* ceiling = R"({"providers":"allowed","exactness":"any","max_cost":{"amount":"0.5","currency":"USD"}})";
  // This contract has no ceiling either. Rows that are meant to pass the deadline therefore make
  // the quote free, or the money rules would refuse it next.
  const char* deadline = R"({"providers":"allowed","exactness":"any","deadline_seconds":30})";
  // Says nothing about providers, so it is used with local quotes only.
  const char* joules = R"({"max_joules":2})";
  // Some quotes break two rules, and the expected code shows which is tried first. An unknown
  // class with a null price gives "cannot", but a heuristic class with a null price gives "class".
  // An unknown time with an amount of "-1" gives deadline_unknown, since time comes before money.
  // Limits are inclusive: 4096 bytes pass and 4097 do not. Sixty-five zeros are worth nothing yet
  // count as an unknown cost, because the text is too long to be an amount. A watched route with
  // no stated joules passes, while an unwatched one is refused whatever it states.
  const std::vector<std::tuple<const char*, Json, GateContext, std::string>> cases = {
      {"unknown class, null price, wanted class it misses", local("x", R"({"class":"unknown","price":null})"),
       context_of(), "cannot"},
      {"unknown class, no price member", [] { Json q = local("x", R"({"class":"unknown"})"); q.erase("price"); return q; }(),
       context_of(), "cannot"},
      {"known class, null price: class first", local("x", R"({"class":"heuristic","price":null})"), context_of(),
       "class"},
      {"known class that meets, null price", local("x", R"({"price":null})"), context_of(), "cannot"},
      {"class read from a number is the empty text", local("x", R"({"class":5})"), context_of(), "class"},
      {"provider when no class is wanted", provider("p"), context_of("{}", std::nullopt), "class"},
      {"provider under any goes on", provider("p"), context_of(R"({"exactness":"any"})", "any"), "providers"},
      {"approximate simulator wanted from the contract",
       provider("p", R"({"class":"simulated","approximate":true})"),
       context_of(R"({"exactness":"simulated","providers":"allowed"})", "simulated"), "class"},
      {"memory equal to the job bytes", local("x", R"({"price":{"memory_bytes":4096}})"), context_of(), "passes"},
      {"memory one byte more", local("x", R"({"price":{"memory_bytes":4097}})"), context_of(), "memory"},
      {"memory as a text reads as absent", local("x", R"({"price":{"memory_bytes":"9999999"}})"), context_of(),
       "passes"},
      {"time unknown under a deadline, money refused too",
       provider("p", R"({"price":{"time":{"seconds":null,"why":"none"},"money":{"amount":"-1"}}})"),
       context_of(deadline, "any"), "deadline_unknown"},
      {"seconds equal to the deadline", provider("p", R"({"price":{"money":{"free":true}}})"),
       context_of(deadline, "any"), "passes"},
      {"seconds past the deadline", provider("p", R"({"price":{"time":{"seconds":30.5},"money":{"free":true}}})"),
       context_of(deadline, "any"), "deadline"},
      {"0.50 under a ceiling of 0.5", provider("p"), context_of(ceiling, "any"), "passes"},
      {"usd under a ceiling in USD", provider("p", R"({"price":{"money":{"currency":"usd"}}})"),
       context_of(ceiling, "any"), "cost_currency"},
      {"65 digits under a ceiling",
       provider("p", (R"({"price":{"money":{"amount":")" + std::string(65, '0') + R"("}}})").c_str()),
       context_of(ceiling, "any"), "cost_unknown"},
      {"no amount under a ceiling", provider("p", R"({"price":{"money":{"amount":null}}})"),
       context_of(ceiling, "any"), "cost_unknown"},
      {"no currency under a ceiling", provider("p", R"({"price":{"money":{"currency":null}}})"),
       context_of(ceiling, "any"), "cost_unknown"},
      {"above the ceiling", provider("p", R"({"price":{"money":{"amount":"0.51"}}})"), context_of(ceiling, "any"),
       "cost"},
      {"within the ceiling but at least", provider("p", R"({"price":{"money":{"at_least":true}}})"),
       context_of(ceiling, "any"), "cost_at_least"},
      {"priced, no ceiling, not named", provider("p"), context_of(allowed, "any"), "cost_no_ceiling"},
      {"no currency, no ceiling, not named", provider("p", R"({"price":{"money":{"currency":null}}})"),
       context_of(allowed, "any"), "cost_no_ceiling"},
      {"free, no ceiling", provider("p", R"({"price":{"money":{"free":true}}})"), context_of(allowed, "any"),
       "passes"},
      {"local route under max_joules", local("x"), context_of(joules), "energy_unwatched"},
      {"watched, no joules stated", local("x", R"({"price":{"energy":{"watch":"rapl","joules":null}}})"),
       context_of(joules), "passes"},
      {"watched, joules at the ceiling", local("x", R"({"price":{"energy":{"watch":"rapl","joules":2}}})"),
       context_of(joules), "passes"},
      {"watched, joules past the ceiling", local("x", R"({"price":{"energy":{"watch":"rapl","joules":2.5}}})"),
       context_of(joules), "energy"},
      {"a price that is not an object", local("x", R"({"price":[1]})"), context_of(), "cannot"},
  };
  for (const auto& [what, quote, context, expected] : cases) EXPECT_EQ(code_of(quote, context), expected) << what;
}

TEST(Gate, ANamedProviderNeedsNoCeiling) {
  GateContext context = context_of(R"({"providers":"allowed","exactness":"any"})", "any");
  // Naming the route lifts the need for a ceiling, even when the missing currency leaves the cost
  // unknown. The same quotes without the name give cost_no_ceiling.
  context.named = "provider:p";
  EXPECT_EQ(code_of(provider("p"), context), "passes");
  EXPECT_EQ(code_of(provider("p", R"({"price":{"money":{"currency":null}}})"), context), "passes");
  // Without providers allowed the named provider is still refused.
  context.contract.providers = Contract::Providers::Never;
  // Only the permission changed since the passes above, so a name does not stand in for providers:
  // allowed.
  EXPECT_EQ(code_of(provider("p"), context), "providers");
}

// The code is handed to why directly, without asking the gate. A row can therefore pair a code
// with a quote the gate would pass or refuse for another reason, such as "fabric" for a plain
// local route.
TEST(Why, SentencesFromTheStatedValues) {
  const GateContext plain = context_of();
  const GateContext ceiling = context_of(R"({"max_cost":{"amount":"0.5","currency":"USD"}})", "any");
  const GateContext deadline = context_of(R"({"deadline_seconds":2.5})", "any");
  const GateContext joules = context_of(R"({"max_joules":1.5})");
  // With no class wanted, the class sentence takes a form of its own that tells the caller what to
  // ask for.
  GateContext no_class = context_of("{}", std::nullopt);
  GateContext simulated = context_of(R"({"exactness":"simulated"})", "simulated");
  // Amounts are repeated as they were written, so "0.50" stays apart from a ceiling of "0.5", and
  // whole numbers print without a fraction, as in 3 J. The quote's own reason follows the colon.
  // When it is null, deadline_unknown simply ends after the colon and space, while
  // energy_unwatched puts a fixed reason there.
  const std::vector<std::tuple<std::string_view, Json, GateContext, std::string>> cases = {
      {"memory", local("x", R"({"price":{"memory_bytes":4097}})"), plain,
       "it takes 4097 bytes, and a job here takes at most 4096"},
      {"cost_no_ceiling", provider("p"), plain,
       "0.50 USD: it costs money or its cost is unknown, and the contract gives no ceiling to hold it to; give "
       "max_cost, or name the provider"},
      {"cost_no_ceiling", provider("p", R"({"price":{"money":{"currency":null}}})"), plain,
       "its cost is unknown: it costs money or its cost is unknown, and the contract gives no ceiling to hold it to; "
       "give max_cost, or name the provider"},
      {"cost_unknown", provider("p", R"({"price":{"money":{"unknown":"priced by the minute","currency":null}}})"),
       ceiling, "priced by the minute: an unknown cost does not meet a ceiling"},
      {"cost_currency", provider("p", R"({"price":{"money":{"currency":"usd"}}})"), ceiling,
       "0.50 usd, and the ceiling is in USD: the planner converts no currency"},
      {"cost", provider("p", R"({"price":{"money":{"amount":"0.51"}}})"), ceiling,
       "0.51 USD, above the ceiling of 0.5 USD"},
      {"cost_at_least", provider("p", R"({"price":{"money":{"at_least":true}}})"), ceiling,
       "at least 0.50 USD: the least it can come to, and what the job takes decides the rest, so it is not known to "
       "be within the ceiling of 0.5 USD"},
      {"deadline", provider("p", R"({"price":{"time":{"seconds":30.25}}})"), deadline,
       "about 30.25 s, past the deadline of 2.5 s"},
      {"deadline_unknown", provider("p", R"({"price":{"time":{"seconds":null,"why":"the queue is long"}}})"),
       deadline, "its time is not known, so it cannot be held to the deadline of 2.5 s: the queue is long"},
      {"deadline_unknown", provider("p", R"({"price":{"time":{"seconds":null}}})"), deadline,
       "its time is not known, so it cannot be held to the deadline of 2.5 s: "},
      {"energy_unwatched", local("x"), joules,
       "no reading of it can stop it at the ceiling of 1.5 J, and only a live reading holds a ceiling: this host "
       "reads no meter"},
      {"energy_unwatched", local("x", R"({"price":{"energy":{"unwatched":null}}})"), joules,
       "no reading of it can stop it at the ceiling of 1.5 J, and only a live reading holds a ceiling: nothing here "
       "reads this route while it runs"},
      {"energy", local("x", R"({"price":{"energy":{"watch":"rapl","joules":3,"basis":"nominal"}}})"), joules,
       "an estimate of 3 J is past the ceiling of 1.5 J: nominal"},
      {"class", provider("p", R"({"class":7})"), no_class,
       "its class is unknown; the job names no class, and nothing the planner would do today gives this one: ask "
       "for measured or any, or name the provider"},
      {"class", local("mps", R"({"class":"heuristic"})"), plain,
       "its class is heuristic, and exact only when nothing is truncated, which it cannot know before it runs; the "
       "job wants exact"},
      {"class", provider("p", R"({"class":"simulated","approximate":true})"), simulated,
       "its provider states this simulator is approximate, and the contract wants a simulator's counts that are "
       "not"},
      {"class", local("x", R"({"class":"single"})"), context_of(R"({"exactness":"bounded"})", "bounded"),
       "its class is single, and the job wants bounded"},
      {"not_named", local("x"), plain, "the job names another route"},
      {"fabric", local("x"), plain, "the job's placement on the fabric is not this route's"},
      {"providers", provider("p"), plain,
       "the contract does not allow a provider: under a contract one is used only with providers: allowed"},
      {"cannot", local("x", R"({"price":null})"), plain, "it cannot take this job"},
  };
  // No recorded reason is passed, so the "cannot" row gets the fixed sentence; the check after the
  // loop passes one and gets it back unchanged.
  for (const auto& [code, quote, context, sentence] : cases) EXPECT_EQ(why(code, quote, context), sentence) << code;
  EXPECT_EQ(why("cannot", local("x"), plain, "pauli answers only expectations [J060]"),
            "pauli answers only expectations [J060]");
}

TEST(Why, RejectGivesTheCodeAndItsSentence) {
  GateContext context = context_of();
  // The limit is a double, and 1e6 has to read as 1000000 in the sentence, not in exponent form.
  // The memory figure is 2^34, too large for 32 bits, and must also come out whole.
  context.job_bytes = 1e6;
  const auto rejection = reject(local("x", R"({"price":{"memory_bytes":17179869184}})"), context);
  // Stops the test here if nothing was rejected, since the next line reads the optional.
  ASSERT_TRUE(rejection.has_value());
  EXPECT_EQ(*rejection, (Rejection{"memory", "it takes 17179869184 bytes, and a job here takes at most 1000000"}));
  EXPECT_FALSE(reject(local("x"), context).has_value());
}

TEST(MoneySaid, EachForm) {
  // The forms are tried in a fixed order: free wins over a stated amount, and an amount needs its
  // currency, so "1.20" without one falls back to the "unknown" text. {"free":false} states no
  // cost at all.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"free":true,"amount":"1","currency":"USD"})", "free"},
      {R"({"amount":"1.20","currency":"EUR"})", "1.20 EUR"},
      {R"({"amount":"1.20","currency":"EUR","at_least":true})", "at least 1.20 EUR"},
      {R"({"amount":"1.20","unknown":"per shot"})", "per shot"},
      {R"({"free":false})", "its cost is unknown"},
      {R"("free")", "its cost is unknown"},
  };
  for (const auto& [money, said] : cases) EXPECT_EQ(money_said(Json::parse(money)), said) << money;
}

TEST(Cheaper, TheRouteOrder) {
  // The argument is pasted in as raw JSON, not as a number, so a case can also pass null or a
  // quoted text to stand for a time that cannot be read.
  const auto timed = [](const char* seconds) {
    return local("x", (std::string(R"({"price":{"time":{"seconds":)") + seconds + "}}}").c_str());
  };
  // Each pair is level on the keys ahead of the one it tries, or makes a later key point the other
  // way. Free at 1000 s still comes before priced at 1 s. Times are rounded to milliseconds before
  // they are compared: 0.0004 s becomes 0 and 0.0005 s becomes 1. The amount "5." is malformed and
  // ranks as unknown, behind a stated 100000. Currencies are not converted, so 10 USD comes after
  // 9.99 JPY.
  const std::vector<std::tuple<const char*, Json, Json, std::weak_ordering>> cases = {
      {"0.0004 s and 0.0001 s are both 0 ms", timed("0.0004"), timed("0.0001"), std::weak_ordering::equivalent},
      {"0.0005 s is 1 ms", timed("0.0001"), timed("0.0005"), std::weak_ordering::less},
      {"0.0015 s is 2 ms, after 0.001 s", timed("0.0015"), timed("0.001"), std::weak_ordering::greater},
      {"a time before none", timed("100"), timed("null"), std::weak_ordering::less},
      {"no time and no time", timed("null"), timed("\"soon\""), std::weak_ordering::equivalent},
      {"mps before stabilizer", local("mps"), local("stabilizer"), std::weak_ordering::less},
      {"a prefix first", local("cutrank"), local("cutrank_single"), std::weak_ordering::less},
      {"free before priced", provider("p", R"({"price":{"money":{"free":true},"time":{"seconds":1000}}})"),
       provider("a", R"({"price":{"time":{"seconds":1}}})"), std::weak_ordering::less},
      {"priced before unknown", provider("z", R"({"price":{"money":{"amount":"100000"}}})"),
       provider("a", R"({"price":{"money":{"amount":"5."}}})"), std::weak_ordering::less},
      {"amounts by digits, currencies ignored", provider("a", R"({"price":{"money":{"amount":"10"}}})"),
       provider("z", R"({"price":{"money":{"amount":"9.99","currency":"JPY"}}})"), std::weak_ordering::greater},
      {"local before provider", local("z", R"({"price":{"time":{"seconds":30}}})"),
       provider("a", R"({"price":{"money":{"free":true}}})"), std::weak_ordering::less},
      {"less memory first", local("z", R"({"price":{"memory_bytes":10}})"),
       local("a", R"({"price":{"memory_bytes":11}})"), std::weak_ordering::less},
      {"memory not a number counts as 0", local("z", R"({"price":{"memory_bytes":null}})"),
       local("a", R"({"price":{"memory_bytes":1}})"), std::weak_ordering::less},
      {"a price that is no object: unknown cost", local("a", R"({"price":null})"), provider("z"),
       std::weak_ordering::greater},
  };
  for (const auto& [what, a, b, order] : cases) {
    EXPECT_EQ(cheaper(a, b), order) << what;
    // Comparing 0 with an ordering reverses it: less becomes greater, and equivalent stays as it
    // is. This holds the order to the same answer from both sides, which a choice over a list
    // depends on.
    EXPECT_EQ(cheaper(b, a), 0 <=> order) << what << " (turned round)";
  }
  // Kept in a variable because the returned amount is a view into the quote; taken from a
  // temporary it would dangle by the time it is compared.
  const Json priced = provider("p");
  const MoneyRank ranked = money_rank(priced);
  EXPECT_EQ(ranked.rank, 1u);
  EXPECT_EQ(ranked.amount, "0.50");
  EXPECT_EQ(money_rank(local("x")).rank, 0u);
  // A quote that is not an object ranks as an unknown cost and raises no error.
  EXPECT_EQ(money_rank(Json(5)).rank, 2u);
}

TEST(Pick, ChoosesByGateThenOrder) {
  // The class is wanted by the job while the contract states no exactness, which is the condition
  // for keeping a preferred route.
  const GateContext context = context_of("{}", "exact");
  // Two equal quotes apart from an ignored member: the first is kept.
  Json equal = Json::array({local("a", R"({"note":1})"), local("a", R"({"note":2})")});
  EXPECT_EQ(pick(equal, std::nullopt, context), 0u);

  // The heuristic route takes 0 s and would come first in the order, but its class fails the gate.
  // That leaves 9 s at index 0 and 1 s at index 2, so the plain choice is 2, and a result of 0 can
  // only come from the preference.
  Json quotes = Json::array({local("slow", R"({"price":{"time":{"seconds":9}}})"),
                             local("heuristic", R"({"class":"heuristic","price":{"time":{"seconds":0}}})"),
                             local("fast", R"({"price":{"time":{"seconds":1}}})")});
  EXPECT_EQ(pick(quotes, std::nullopt, context), 2u);
  // The preferred route is kept while the contract states no exactness.
  EXPECT_EQ(pick(quotes, "method:slow", context), 0u);
  // A preferred route that fails the gate falls back to the order.
  EXPECT_EQ(pick(quotes, "method:heuristic", context), 2u);
  // An exactness in the contract ignores the preferred route.
  const GateContext exact = context_of(R"({"exactness":"exact"})", "exact");
  EXPECT_EQ(pick(quotes, "method:slow", exact), 2u);
  // No choice is an empty result, whether every quote is refused or the value is not an array.
  EXPECT_FALSE(pick(Json::array({local("h", R"({"class":"heuristic"})")}), std::nullopt, context).has_value());
  EXPECT_FALSE(pick(Json::object(), std::nullopt, context).has_value());
}

TEST(ProviderAllowed, RefusalsAndPasses) {
  // Turns either outcome into one text. A refusal is compared by its full message, code included,
  // so rewording a sentence in the engine breaks these rows.
  const auto answer = [](const char* request) {
    const Status status = provider_allowed(Json::parse(request));
    return status.ok() ? std::string("allowed") : status.error().message;
  };
  const std::string j070 =
      "the job names a provider, and its contract does not allow one: under a contract a provider is used only with "
      "providers: allowed [J070]";
  // Permission is checked before the class: exact with providers "never" gives J070, and only with
  // "allowed" does it reach J071. Leaving providers out counts as not allowed, even in an empty
  // contract. A null provider counts as none, so even "never" lets that request through. The value
  // "sometimes" is refused by the contract reader, and its message is passed on as it is.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {R"({"provider":"p","contract":{"exactness":"exact","providers":"allowed"}})",
       "the job names a provider, and its contract wants exact: no provider's counts are of that class, so none is "
       "asked [J071]"},
      {R"({"provider":"p","contract":{"exactness":"exact","providers":"never"}})", j070},
      {R"({"provider":"p","contract":{"exactness":"measured"}})", j070},
      {R"({"provider":"p","contract":{}})", j070},
      {R"({"provider":null,"contract":{"providers":"never"}})", "allowed"},
      {R"({"contract":{"providers":"never"}})", "allowed"},
      {R"({"provider":"p"})", "allowed"},
      {R"({"provider":"p","contract":{"providers":"allowed"}})", "allowed"},
      {R"({"provider":"p","contract":{"providers":"allowed","exactness":"simulated"}})", "allowed"},
      {R"({"provider":"p","contract":{"providers":"allowed","exactness":"any"}})", "allowed"},
      {R"({"provider":"p","contract":{"providers":"sometimes"}})",
       "contract: providers is never or allowed, not \"sometimes\" [J070]"},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(answer(request), expected) << request;
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
