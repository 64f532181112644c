/*
 * Pins the exact text the receipt writers give for JSON values, then checks the receipts whose
 * digests rest on that text. The number, string and object tests compare the canonical form with
 * the first form, and random documents from fixed seeds go through writer and parser and must come
 * back equal. The receipt tests share one path: a key seals a request and a result, one thing is
 * changed, and `check` returns a list of codes, empty when nothing is wrong. Several expected
 * lists hold a single code, so they also pin which faults must not be reported together.
 */
#include "engine/receipt.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "signing/edwards25519.hpp"
#include "engine/sealed.test.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "signing/sig.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::receipt {
namespace {

// Puts the output-parameter writer behind a return value, so that the first form can be compared
// in one expression, as `canonical` can.
std::string first_form(const Json& v) {
  std::string out;
  write_first(v, out);
  return out;
}

// One value with its spelling in both forms. The value is a Json and not a double because integers
// keep their own type: 9007199254740993 stays exact in the first form and becomes 9007199254740992
// in the canonical one.
struct NumberCase {
  Json value;
  const char* canonical;
  const char* first;
};

TEST(CanonicalNumbers, CanonicalAndFirstForms) {
  // The cases sit on both sides of the points where the forms change notation. Canonical text
  // takes an exponent from 1e21 upwards and below 1e-6; the first form does so from 1e16 upwards
  // and below 1e-5. The first form also marks a whole double with ".0" and keeps the sign of -0.0,
  // which canonical text writes as 0.
  const NumberCase cases[] = {
      {1e21, "1e+21", "1e+21"},
      {1e20, "100000000000000000000", "1e+20"},
      {1e16, "10000000000000000", "1e+16"},
      {1e15, "1000000000000000", "1000000000000000.0"},
      {100.0, "100", "100.0"},
      {0.00001, "0.00001", "0.00001"},
      {0.000001, "0.000001", "1e-6"},
      {1e-7, "1e-7", "1e-7"},
      {-0.0, "0", "-0.0"},
      {0.0, "0", "0.0"},
      {0.1, "0.1", "0.1"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
      {1.2345678901234568e20, "123456789012345680000", "1.2345678901234568e+20"},
      {1e23, "1e+23", "1e+23"},
      {-2.5e-8, "-2.5e-8", "-2.5e-8"},
      {5e-324, "5e-324", "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {Json(std::uint64_t{9007199254740993ULL}), "9007199254740992", "9007199254740993"},
      {Json(std::uint64_t{12345678901234567890ULL}), "12345678901234567000", "12345678901234567890"},
      {Json(std::int64_t{-9007199254740993LL}), "-9007199254740992", "-9007199254740993"},
      {Json(std::int64_t{10}), "10", "10"},
      {10.0, "10", "10.0"},
      {1.5, "1.5", "1.5"},
      {123.456, "123.456", "123.456"},
      {-1e-4, "-0.0001", "-0.0001"},
      {1.5e-5, "0.000015", "0.000015"},
      {1.5e-6, "0.0000015", "1.5e-6"},
  };
  for (const NumberCase& c : cases) {
    // Names the case in a failure message, since the expectations below share the same two lines
    // for the whole table.
    SCOPED_TRACE(c.canonical);
    EXPECT_EQ(canonical(c.value), c.canonical);
    EXPECT_EQ(first_form(c.value), c.first);
  }
}

// JSON has no spelling for NaN or an infinity, so the number writer gives the word null, as
// JSON.stringify does.
TEST(CanonicalNumbers, NonFiniteIsNull) {
  EXPECT_EQ(es_number(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(es_number(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(es_number(-std::numeric_limits<double>::infinity()), "null");
}

// Digits pairs a digit string with n, and its value is 0.digits times 10^n: {"123", 3} is 123 and
// {"1", 0} is 0.1. So "3" with -323 stands for 3e-324.
TEST(CanonicalNumbers, ShortestPicksNearestAmongEquallyShort) {
  // Every one-digit string from 3e-324 to 7e-324 reads back as the smallest
  // subnormal; 5 is nearest to its exact value 4.94...e-324.
  EXPECT_TRUE(reads_as("3", -323, 5e-324));
  EXPECT_TRUE(reads_as("7", -323, 5e-324));
  // 2e-324 lies below half of the smallest subnormal (about 2.47e-324), so it rounds to zero and
  // not to 5e-324.
  EXPECT_FALSE(reads_as("2", -323, 5e-324));
  EXPECT_EQ(shortest(5e-324), (Digits{"5", -323}));
  // Three times that (1.48...e-323): 1.4, 1.5 and 1.6 all read back; 1.5 is
  // nearest.
  EXPECT_TRUE(reads_as("14", -322, 3 * 5e-324));
  EXPECT_TRUE(reads_as("16", -322, 3 * 5e-324));
  EXPECT_EQ(es_number(3 * 5e-324), "1.5e-323");
  // No double equals 1e23 exactly, yet the single digit 1 still reads back as the nearest double,
  // so one digit is enough.
  EXPECT_EQ(shortest(1e23), (Digits{"1", 24}));
  EXPECT_EQ(shortest(0.1), (Digits{"1", 0}));
  EXPECT_EQ(shortest(123.0), (Digits{"123", 3}));
  EXPECT_FALSE(reads_as("1", 0, 0.2));
  EXPECT_FALSE(reads_as("1", 400, 1.0));  // out of range is not a reading
}

// The shortest digits by another road: the standard library's shortest
// formatting also picks the nearest of equally short strings.
Digits library_shortest(double x) {
  // The longest shortest-form double in scientific notation, such as -1.7976931348623157e+308, has
  // 24 characters, so to_chars cannot run out of room here.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  // to_chars writes no terminating zero, so the length has to come from the end pointer it
  // returns.
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  // Scientific text has one digit before the point, while Digits has its point before the first
  // digit, hence the added 1: 1.23e+02 gives "123" with n = 3. std::stoi accepts the leading plus
  // sign.
  out.n = std::stoi(std::string(text.substr(e + 1))) + 1;
  return out;
}

TEST(CanonicalNumbers, ShortestAlwaysRoundTripsAndIsNearest) {
  // Random doubles of every exponent, and subnormals with few significant
  // bits, where several equally short strings often read back.
  splitmix::SplitMix64 rng(20);
  // The generator starts from a fixed seed, so a failing round fails again on the next run.
  for (int i = 0; i < 30000; ++i) {
    // Clears the sign bit, so that x is never negative; Digits has no place for a sign.
    std::uint64_t bits = rng.next() & 0x7FFFFFFFFFFFFFFFULL;
    // The shift is 40 to 62 places, which leaves between 23 bits and 1 bit of the 63. The exponent
    // field is then zero, so the odd rounds give subnormals, or zero.
    if (i % 2 == 1) bits >>= 40 + rng.next() % 23;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // Infinities, NaN and zero are left out: the first two have no digits, and zero has no leading
    // digit other than 0, which the checks below refuse.
    if (!std::isfinite(x) || x == 0) continue;
    const Digits d = shortest(x);
    ASSERT_TRUE(reads_as(d.digits, d.n, x)) << d.digits << "e" << d.n;
    // A zero at either end would be a digit that carries nothing, so the string would not be the
    // shortest.
    ASSERT_NE(d.digits.front(), '0');
    ASSERT_NE(d.digits.back(), '0');
    ASSERT_EQ(d, library_shortest(x)) << d.digits << "e" << d.n;
  }
}

TEST(CanonicalObjects, MembersSortByUtf16CodeUnits) {
  // Parsing keeps the order in which members were written. That is why the first form gives back b
  // before a, while the canonical form sorts them.
  Json doc = json::parse(R"({"b":1,"a":[true,null]})").value();
  EXPECT_EQ(canonical(doc), R"({"a":[true,null],"b":1})");
  EXPECT_EQ(first_form(doc), R"({"b":1,"a":[true,null]})");

  // U+FF61 against U+10000: the surrogate 0xD800 comes first in UTF-16,
  // although the code point order is the other way round.
  Json names = Json::object();
  names["\xEF\xBD\xA1"] = 1;          // U+FF61
  names["\xF0\x90\x80\x80"] = 2;      // U+10000
  names["\xEE\x80\x80"] = 3;          // U+E000
  names["\xED\x9F\xBF"] = 4;          // U+D7FF
  // Sorting by UTF-8 bytes would put U+10000 last, because its first byte 0xF0 is the highest of
  // the four. By UTF-16 units the order is D7FF, D800, E000, FF61.
  EXPECT_EQ(canonical(names), "{\"\xED\x9F\xBF\":4,\"\xF0\x90\x80\x80\":2,\"\xEE\x80\x80\":3,\"\xEF\xBD\xA1\":1}");

  // The empty name first; a prefix before every longer name it begins.
  Json prefixes = json::parse(R"({"ab":1,"a":2,"":3,"b":4,"aa":5})").value();
  EXPECT_EQ(canonical(prefixes), R"({"":3,"a":2,"aa":5,"ab":1,"b":4})");
}

TEST(CanonicalObjects, LargeObjectsSortLikeSmallOnes) {
  // Above twenty members the merge sort takes over; the order must not change.
  Json big = Json::object();
  // 7 and 40 share no factor, so i * 7 % 40 takes each value from 0 to 39 once. The forty names
  // are therefore distinct and go in out of order, starting with k33 for i = 39.
  for (int i = 40; i-- > 0;) big["k" + std::to_string(i * 7 % 40)] = i;
  const std::string text = canonical(big);
  std::string previous;
  Json back = json::parse(text).value();
  for (auto it = back.begin(); it != back.end(); ++it) {
    // The names are ASCII, so comparing them as bytes agrees with UTF-16 order: k10 comes before
    // k2. The empty starting string is below every name, so the first comparison holds as well.
    EXPECT_LT(previous, it.key());
    previous = it.key();
  }
  // The loop above would not notice a member lost in sorting; the count does.
  EXPECT_EQ(back.size(), 40u);
}

TEST(CanonicalStrings, EscapesAsJsonStringify) {
  std::string out;
  write_str("\x0b\x1f/\x7f\xE2\x80\xA8", out);
  EXPECT_EQ(out, "\"\\u000b\\u001f/\x7f\xE2\x80\xA8\"");
  out.clear();
  // The length is given because the text holds a zero byte; without it the string would end there.
  // The 12 counts bytes, two of them for U+00E9.
  write_str(std::string("\b\t\n\f\r\"\\\x01\0e\xC3\xA9", 12), out);
  EXPECT_EQ(out, "\"\\b\\t\\n\\f\\r\\\"\\\\\\u0001\\u0000e\xC3\xA9\"");
  // Ill-formed UTF-8 is never passed through.
  out.clear();
  // The byte 0xFF becomes one U+FFFD, and the three bytes of an encoded surrogate become three,
  // one for each byte. The literal is split because "b" would otherwise be read as another hex
  // digit of the escape.
  write_str("a\xFF" "b\xED\xA0\x80", out);
  EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(CanonicalText, NoWhiteSpaceAndWriteAppends) {
  Json doc = json::parse(R"( { "x" : [ 1 , 2.50 , "s" , { } , [ ] ] , "y" : false } )").value();
  // The text already in the string must still be there afterwards, since `write` adds to its
  // argument and does not clear it.
  std::string out = "prefix";
  write(doc, out);
  EXPECT_EQ(out, R"(prefix{"x":[1,2.5,"s",{},[]],"y":false})");
}

// A random document of every kind of value, with tricky names and numbers.
Json random_value(splitmix::SplitMix64& rng, int depth) {
  // Below depth 4 all seven kinds can come up; from there on the choice is among the five that
  // hold no children. That bounds the recursion at four nested containers.
  const std::uint64_t pick = rng.next() % (depth > 3 ? 5 : 7);
  switch (pick) {
    case 0: return nullptr;
    case 1: return rng.next() % 2 == 0;
    case 2: {
      switch (rng.next() % 4) {
        // The cast turns the upper half of the unsigned range into negative numbers, so very large
        // integers of both signs come up, many of them beyond what a double holds exactly.
        case 0: return static_cast<std::int64_t>(rng.next());
        case 1: return rng.next();
        case 2: return static_cast<std::int64_t>(rng.next() % 2001) - 1000;
        default: {
          std::uint64_t bits = rng.next();
          double d;
          std::memcpy(&d, &bits, sizeof d);
          // JSON cannot carry NaN or an infinity, and null in its place would not read back as an
          // equal number.
          if (!std::isfinite(d)) d = 0.5;
          return d;
        }
      }
    }
    case 3:
    case 4: {
      static const char* const fragments[] = {"a", "b", "\"", "\\", "\n", "\x01", "\x1f", "/", "\x7f", "\xC3\xA9",
                                           "\xE2\x80\xA8", "\xEF\xBD\xA1", "\xF0\x90\x80\x80", "\xF0\x9F\x98\x80", ""};
      std::string s;
      const int len = static_cast<int>(rng.next() % 6);
      // 15 is the number of fragments above and has to follow that list. Each fragment is
      // well-formed UTF-8 by itself, so any joining of them is too; a broken sequence would be
      // replaced in writing and the document would not read back equal.
      for (int i = 0; i < len; ++i) s += fragments[rng.next() % 15];
      return s;
    }
    case 5: {
      Json a = Json::array();
      const int n = static_cast<int>(rng.next() % 5);
      for (int i = 0; i < n; ++i) a.push_back(random_value(rng, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      // Now and then more than twenty members, where the sort changes method.
      const int n = static_cast<int>(rng.next() % 16 == 0 ? 21 + rng.next() % 4 : rng.next() % 6);
      // Depth 99 limits a name to a scalar, whose dump becomes the name. The right-hand side is
      // evaluated first, so the value is drawn before its name. A repeated name overwrites the
      // earlier member, so the object may end up smaller than n.
      for (int i = 0; i < n; ++i) o[random_value(rng, 99).dump()] = random_value(rng, depth + 1);
      return o;
    }
  }
}

TEST(CanonicalText, RandomDocumentsReadBackAsEqualDocuments) {
  splitmix::SplitMix64 rng(8785);
  for (int i = 0; i < 10000; ++i) {
    const Json doc = random_value(rng, 0);
    const std::string text = canonical(doc);
    auto back = json::parse(text);
    ASSERT_TRUE(back.ok()) << text;
    // `same` has to accept rounding: the integer 9007199254740993 is written as 9007199254740992,
    // and what is read back must still count as equal.
    ASSERT_TRUE(receipt::same(doc, *back)) << text;
    // The text is a fixed point: writing what was read gives it again.
    ASSERT_EQ(canonical(*back), text);
    // The first form reads back too, numbers exactly as held.
    auto first = json::parse(first_form(doc));
    ASSERT_TRUE(first.ok()) << first_form(doc);
    ASSERT_TRUE(receipt::same(doc, *first));
  }
}

// One rule in every spelling: a double past the bound is a whole number past
// it (9007199254740993.0 reads as 2^53, 1e19 as itself), named as an integer
// would be.
TEST(ExactNumbers, InexactNumberNamesEveryNumberBeyondTheBound) {
  // The location is a path, with dots between names and brackets round indices. No value means
  // that nothing is past the bound; an empty string means that the document itself is the number.
  struct Case {
    const char* doc;
    std::optional<std::string> location;
  };
  // The bound is 2^53 - 1, or 9007199254740991, in either sign: that value passes and the next one
  // is named. Fractions pass however small they are. With several such numbers the first in
  // document order is named, so a[1].c is given and not d. Dots at the front of the path are
  // dropped, so "..x" shows as x.
  const Case cases[] = {
      {R"({"params":{"theta":[1,9007199254740992]}})", "params.theta[1]"},
      {R"({"a":9007199254740991,"b":-9007199254740991})", std::nullopt},
      {R"({"a":-9007199254740992})", "a"},
      {R"({"a":9007199254740991.0,"b":-9007199254740991.0,"c":0.5,"d":-1e-300})", std::nullopt},
      {R"({"a":1.5,"b":9007199254740993.0})", "b"},
      {R"({"seed":1e19})", "seed"},
      {R"({"x":[-1e300]})", "x[0]"},
      {R"(9007199254740992)", ""},
      {R"([0,[1,2,18446744073709551615]])", "[1][2]"},
      {R"({"..x":{"y.":9007199254740992}})", "x.y."},
      {R"({"a":[{"b":1},{"c":9223372036854775807}],"d":9007199254740992})", "a[1].c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(inexact_number(json::parse(c.doc).value()), c.location);
  }
}

TEST(ExactNumbers, InexactDoubleNamesIntegersNoDoubleSpells) {
  struct Case {
    const char* doc;
    std::optional<std::string> location;
  };
  // This scan is narrower than the one above. An integer passes when a double equals it, as
  // 9223372036854775808 (2^63) does, and also when it is the text a double is written as:
  // 12345678901234567000 is how its nearest double is spelled. 9007199254740993 is neither, while
  // 9007199254740993.0 had already become a double when it was parsed.
  const Case cases[] = {
      {R"({"a":9007199254740992,"b":12345678901234567000})", std::nullopt},
      {R"({"a":9007199254740992,"b":[9007199254740993]})", "b[0]"},
      {R"([-9007199254740993])", "[0]"},
      {R"([18446744073709551615])", "[0]"},
      {R"([9223372036854775807, 9223372036854775808])", "[0]"},
      {R"([9223372036854775808])", std::nullopt},
      {R"([1e300, 9007199254740993.0])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(inexact_double(json::parse(c.doc).value()), c.location);
  }
}

TEST(ExactNumbers, SealingRoundsOnlyWhatNoDoubleSpells) {
  Json result = json::parse(R"({"x":9007199254740993,"y":[9007199254740992,12345678901234567000,
      -9007199254740993],"z":{"w":7,"v":1.5,"s":"9007199254740993"}})").value();
  // Rounding works in place, and turns into floats just those integers that `inexact_double` would
  // name. The others keep their integer type, and the digits inside a string are left alone.
  sealing::round(result);
  EXPECT_TRUE(result["x"].is_number_float());
  EXPECT_EQ(result["x"].get<double>(), 9007199254740992.0);
  EXPECT_TRUE(result["y"][0].is_number_unsigned());
  EXPECT_EQ(result["y"][0].get<std::uint64_t>(), 9007199254740992ULL);
  EXPECT_TRUE(result["y"][1].is_number_unsigned());
  EXPECT_TRUE(result["y"][2].is_number_float());
  EXPECT_EQ(result["y"][2].get<double>(), -9007199254740992.0);
  EXPECT_TRUE(result["z"]["w"].is_number_integer());
  EXPECT_EQ(result["z"]["s"], "9007199254740993");
  EXPECT_EQ(inexact_double(result), std::nullopt);
  // Member order is kept.
  EXPECT_EQ(result.begin().key(), "x");
}

// ---- job receipts -------------------------------------------------------------

namespace sealed {

using Bytes = std::vector<std::uint8_t>;

using testing::digest_by_hand;
using testing::first_form_receipt;
using testing::key_of;

// Throws on malformed text, unlike the project's own `json::parse`, whose result has to be opened
// with `value()`.
Json parsed(const char* text) { return Json::parse(text); }

// The shared request and result hold whole numbers and fractions, so that tests can respell them,
// 100 as 100.0 or 1.5e-3 as 0.0015, without changing a value.
const char* kRequest = R"({"program":"OPENQASM 3.0; qubit q; h q;","shots":100,"params":{"theta":0.5,"n":1}})";
const char* kResult =
    R"({"schema":"kiv.zuverur.job-result/1","counts":{"0":52,"1":48},"elapsed_ms":3,"energy":{"joules":1.5e-3}})";

using Codes = std::vector<std::string>;

TEST(ReceiptSeal, SealThenCheckIsClean) {
  const auto key = key_of(3);
  const Json q = parsed(kRequest), r = parsed(kResult);
  const Json receipt = seal(key, q, r);
  std::vector<std::string> names;
  for (auto it = receipt.begin(); it != receipt.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (Codes{"alg", "canon", "key", "digest", "signature"}));
  EXPECT_EQ(receipt["alg"], "ed25519");
  EXPECT_EQ(receipt["canon"], "rfc8785");
  EXPECT_EQ(receipt["key"], hash::hex(key.public_key()));
  // An Ed25519 signature is 64 bytes, hence 128 hex digits.
  EXPECT_EQ(receipt["signature"].get<std::string>().size(), 128u);
  EXPECT_EQ(receipt["digest"], hash::hex(digest(q, r)));
  // `seal` and `digest` could agree with each other and still hash the wrong bytes, so the digest
  // is also compared with one built separately from the two canonical texts.
  EXPECT_EQ(digest(q, r), digest_by_hand(2, canonical(q), canonical(r)));
  EXPECT_EQ(check(q, r, receipt), Codes{});
  EXPECT_TRUE(verify(q, r, receipt));
  // Sealing is deterministic.
  EXPECT_EQ(seal(key, q, r), receipt);
}

TEST(ReceiptSeal, CanonicalReceiptSurvivesReorderingAndNumberSpelling) {
  const auto key = key_of(4);
  const Json receipt = seal(key, parsed(kRequest), parsed(kResult));
  // Members are reordered and 100 is written as 100.0, but sorting and number formatting give the
  // same canonical bytes, so the digest does not move.
  const Json q = parsed(R"({"params":{"n":1.0,"theta":0.5},"shots":100.0,"program":"OPENQASM 3.0; qubit q; h q;"})");
  const Json r = parsed(
      R"({"energy":{"joules":0.0015},"elapsed_ms":3.0,"counts":{"1":48,"0":52},"schema":"kiv.zuverur.job-result/1"})");
  EXPECT_EQ(check(q, r, receipt), Codes{});
}

TEST(ReceiptSeal, ChangedNumberIsADigestMismatchAlone) {
  const auto key = key_of(5);
  const Json q = parsed(kRequest);
  Json r = parsed(kResult);
  const Json receipt = seal(key, q, r);
  r["counts"]["0"] = 53;
  // No bad_signature comes with it: the signature still fits the digest that the receipt states,
  // and only the digest computed from the changed data differs.
  EXPECT_EQ(check(q, r, receipt), Codes{"digest_mismatch"});
  Json q2 = q;
  q2["shots"] = 101;
  EXPECT_EQ(check(q2, parsed(kResult), receipt), Codes{"digest_mismatch"});
}

TEST(ReceiptSeal, ResultStillHoldingItsReceiptMismatches) {
  const auto key = key_of(6);
  const Json q = parsed(kRequest);
  Json r = parsed(kResult);
  const Json receipt = seal(key, q, r);
  // The receipt was made before this member existed, so a caller has to take the receipt out of a
  // result before checking the two.
  r["receipt"] = receipt;
  EXPECT_EQ(check(q, r, receipt), Codes{"digest_mismatch"});
}

TEST(ReceiptCheck, MalformedReceiptsGiveReceiptFormAlone) {
  const auto key = key_of(7);
  const Json q = parsed(kRequest), r = parsed(kResult);
  const Json good = seal(key, q, r);
  // The cast to unsigned char matters because std::toupper is undefined for negative values other
  // than EOF.
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  auto with = [&](const char* name, Json value) {
    Json v = good;
    v[name] = std::move(value);
    return v;
  };
  auto without = [&](const char* name) {
    Json v = good;
    v.erase(name);
    return v;
  };
  const std::string sig_hex = good["signature"];
  // Every case departs from a good receipt in its form, and a fault of form ends the check: the
  // short digest gives no digest_mismatch, and the missing key no bad_key. Names and hex digits
  // are compared with their case, so "Ed25519" and capital digits fail.
  const std::vector<std::pair<std::string, Json>> cases = {
      {"not an object", Json::array({good})},
      {"null receipt", Json()},
      {"canon in capitals", with("canon", "RFC8785")},
      {"canon other", with("canon", "jcs")},
      {"canon null", with("canon", nullptr)},
      {"canon number", with("canon", 2)},
      {"alg missing", without("alg")},
      {"alg other", with("alg", "Ed25519")},
      {"key missing", without("key")},
      {"key capitals", with("key", upper(good["key"]))},
      {"digest capitals", with("digest", upper(good["digest"]))},
      {"digest short", with("digest", good["digest"].get<std::string>().substr(2))},
      {"digest number", with("digest", 12)},
      {"signature capitals", with("signature", upper(sig_hex))},
      {"signature 127 digits", with("signature", sig_hex.substr(0, 127))},
      {"signature 129 digits", with("signature", sig_hex + "0")},
      {"signature missing", without("signature")},
  };
  for (const auto& [name, receipt] : cases) EXPECT_EQ(check(q, r, receipt), Codes{"receipt_form"}) << name;
}

TEST(ReceiptCheck, ExtraMembersAreIgnored) {
  const auto key = key_of(8);
  const Json q = parsed(kRequest), r = parsed(kResult);
  Json receipt = seal(key, q, r);
  // The digest covers the request and the result, not the receipt's other members, so this note is
  // neither protected nor a fault.
  receipt["note"] = "sealed on the workbench";
  EXPECT_EQ(check(q, r, receipt), Codes{});
}

TEST(ReceiptCheck, FirstFormReceipts) {
  const auto key = key_of(9);
  const Json q = parsed(kRequest), r = parsed(kResult);
  const Json receipt = first_form_receipt(key, q, r);
  EXPECT_EQ(check(q, r, receipt), Codes{});
  // The first form keeps member order and number spelling: both matter.
  const Json reordered =
      parsed(R"({"shots":100,"program":"OPENQASM 3.0; qubit q; h q;","params":{"theta":0.5,"n":1}})");
  EXPECT_EQ(check(reordered, r, receipt), Codes{"digest_mismatch"});
  Json respelled = q;
  // As a double, 100 is written "100.0" in the first form, so equal values give different bytes
  // here.
  respelled["shots"] = 100.0;
  EXPECT_EQ(check(respelled, r, receipt), Codes{"digest_mismatch"});
  // The same receipt claimed as canonical does not match.
  Json claimed = receipt;
  // `canon` selects the text that gets hashed. With this value the canonical texts are hashed, and
  // their digest is not the one in the receipt.
  claimed["canon"] = "rfc8785";
  EXPECT_EQ(check(q, r, claimed), Codes{"digest_mismatch"});
}

TEST(ReceiptCheck, KeysAndSignaturesAreVerifiedStrictly) {
  const auto key = key_of(10);
  const Json q = parsed(kRequest), r = parsed(kResult);
  const Json good = seal(key, q, r);
  auto with_key = [&](const std::string& k) {
    Json v = good;
    v["key"] = k;
    return v;
  };
  // Keys are encoded with y in little-endian order, so this one states y = 2, which no curve point
  // has, and the next states y = 1, the neutral element.
  const std::string not_a_point = "02" + std::string(62, '0');
  const std::string neutral = "01" + std::string(62, '0');
  const std::string order8 = "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05";
  const auto a = edwards25519::Point::decompress(key.public_key());
  // The signer's own key plus a point of order 8 is still on the curve but outside the prime-order
  // subgroup, so a test for curve membership alone would accept it.
  const std::string torsion = hash::hex((*a + *edwards25519::Point::decompress(*sig::unhex<32>(order8))).compress());
  for (const std::string& k : {not_a_point, neutral, order8, torsion}) {
    // A refused key is reported without bad_signature, as a signature means nothing under such a
    // key. When the data has changed too, digest_mismatch comes first in the list.
    EXPECT_EQ(check(q, r, with_key(k)), Codes{"bad_key"}) << k;
    Json changed = parsed(kResult);
    changed["elapsed_ms"] = 4;
    EXPECT_EQ(check(q, changed, with_key(k)), (Codes{"digest_mismatch", "bad_key"})) << k;
  }
  // Another signer's key with this signature, and this key with another's signature.
  const auto other = key_of(11);
  EXPECT_EQ(check(q, r, with_key(hash::hex(other.public_key()))), Codes{"bad_signature"});
  Json forged = good;
  // A valid signature over the right digest, but made by another signer, so the key named in the
  // receipt does not match it.
  forged["signature"] = hash::hex(other.sign(digest(q, r)));
  EXPECT_EQ(check(q, r, forged), Codes{"bad_signature"});
  Json changed = parsed(kResult);
  changed["elapsed_ms"] = 4;
  EXPECT_EQ(check(q, changed, forged), (Codes{"digest_mismatch", "bad_signature"}));
  EXPECT_FALSE(verify(q, changed, forged));
}

TEST(ReceiptSealInto, RoundsThenSealsAndStoresTheReceiptLast) {
  const auto key = key_of(12);
  const Json q = parsed(R"({"params":{"theta":1}})");
  Json r = parsed(R"({"big":9007199254740993,"kept":9007199254740992,"n":1})");
  seal_into(key, q, r);
  ASSERT_TRUE(r.contains("receipt"));
  EXPECT_EQ(std::prev(r.end()).key(), "receipt");
  EXPECT_TRUE(r["big"].is_number_float());
  EXPECT_EQ(r["big"].get<double>(), 9007199254740992.0);
  EXPECT_TRUE(r["kept"].is_number_integer());
  // The receipt is copied out before it is erased, and the check runs on what remains, since that
  // is what was sealed.
  Json bare = r;
  const Json receipt = bare["receipt"];
  bare.erase("receipt");
  EXPECT_EQ(check(q, bare, receipt), Codes{});
  // Sealing the remaining members again gives the same receipt, so the stored one depends on
  // nothing that `seal_into` left out of the result.
  EXPECT_EQ(receipt, seal(key, q, bare));
}

TEST(ReceiptSealInto, AnEarlierReceiptKeepsItsPlaceAndIsNotCovered) {
  const auto key = key_of(13);
  const Json q = parsed(R"({"a":1})");
  Json r = parsed(R"({"x":1,"receipt":{"note":"old"},"y":2})");
  seal_into(key, q, r);
  std::vector<std::string> names;
  for (auto it = r.begin(); it != r.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (Codes{"x", "receipt", "y"}));
  Json bare = r;
  const Json receipt = bare["receipt"];
  bare.erase("receipt");
  // Were the old note part of the sealed data, the result without its receipt would give
  // digest_mismatch here.
  EXPECT_EQ(check(q, bare, receipt), Codes{});
}

}  // namespace sealed

}  // namespace
}  // namespace kiv_zuverur::engine::receipt
