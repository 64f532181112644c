/*
 * Pins the signing helpers to exact output: known digests and MACs, full Authorization headers,
 * and dates around leap days. The signing tests share one set of keys and one fixed stamp, so
 * their signatures are the same on every run. Where a rule is about two requests being equal, as
 * with header case or a URL without a path, both are signed and their headers compared. Only the
 * token test depends on the clock, and it checks shape and variety rather than content.
 */
#include "cloud_signing.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hash.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {
namespace {

using std::chrono::system_clock;

// Shared and constant; a test that needs a session token sets it on its own copy.
const Keys kExampleKeys{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", std::nullopt};
// The stamp of 1440938160 seconds, a pair the NowStamp test checks.
const std::string kStamp = "20150830T123600Z";

std::string hex(const Mac& mac) { return kiv_zuverur::hash::hex(mac); }

// Compares names in their exact case, so it also pins the spelling sign_with appends. A missing
// header reads as "(none)", which shows up in the failed comparison.
std::string header(const transport::Request& request, std::string_view name) {
  for (const auto& [n, v] : request.headers) {
    if (n == name) return v;
  }
  return "(none)";
}

// Keeps order and duplicates, so a test can pin where the signature's headers are appended.
std::vector<std::string> header_names(const transport::Request& request) {
  std::vector<std::string> names;
  for (const auto& [n, v] : request.headers) names.push_back(n);
  return names;
}

TEST(Encode, KeepsOnlyTheUnreservedBytes) {
  EXPECT_EQ(encode("a b/c:d~e"), "a%20b%2Fc%3Ad~e");
  // Escaping goes byte by byte: one letter of two UTF-8 bytes gives two escapes.
  EXPECT_EQ(encode("é"), "%C3%A9");
  EXPECT_EQ(encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(encode("%/+=?&"), "%25%2F%2B%3D%3F%26");
  // The empty pieces at the start, at the end and inside "//" survive, and the slashes themselves
  // are not escaped.
  EXPECT_EQ(encode_segments("/a b//c:d/"), "/a%20b//c%3Ad/");
}

TEST(NowStamp, CivilDatesOfUtcTimes) {
  const auto at = [](std::int64_t seconds) { return system_clock::time_point(std::chrono::seconds(seconds)); };
  EXPECT_EQ(now_stamp(at(0)), "19700101T000000Z");
  // Times before 1970 give the epoch's stamp, whether by one second or, as in the next line, by
  // some thirty years.
  EXPECT_EQ(now_stamp(at(-1)), "19700101T000000Z");
  EXPECT_EQ(now_stamp(at(-86400LL * 365 * 30)), "19700101T000000Z");
  EXPECT_EQ(now_stamp(at(951782400)), "20000229T000000Z");
  // 86399 seconds after the midnight above, still 29 February: 2000 is divisible by 400 and keeps
  // its leap day.
  EXPECT_EQ(now_stamp(at(951868799)), "20000229T235959Z");
  EXPECT_EQ(now_stamp(at(1440938160)), "20150830T123600Z");
  EXPECT_EQ(now_stamp(at(4107542399)), "21000228T235959Z");  // 2100 is no leap year
  EXPECT_EQ(now_stamp(at(4107542400)), "21000301T000000Z");
  // 1.999 seconds is cut down to 1, not rounded to 2.
  EXPECT_EQ(now_stamp(at(0) + std::chrono::milliseconds(1999)), "19700101T000001Z");
}

TEST(Sha256, PublishedDigests) {
  // sign_with depends on this digest for every request without a body.
  EXPECT_EQ(hex_sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hmac, PublishedCases) {
  // RFC 4231 cases 1, 2 and 6 (a key longer than the block is hashed first).
  EXPECT_EQ(hex(hmac(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  // A 4-byte key takes the other branch, where zeros fill the rest of the block.
  EXPECT_EQ(hex(hmac("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hex(hmac(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Hmac, PublishedSigningKeyDerivation) {
  // Repeats by hand the chain sign_with runs, so a fault in the derivation shows apart from the
  // canonical text.
  Mac key = hmac("AWS4" + kExampleKeys.secret_access_key, "20120215");
  for (const std::string_view part : {"us-east-1", "iam", "aws4_request"}) {
    key = hmac(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()), part);
  }
  EXPECT_EQ(hex(key), "f4780e2d9f65fa895f9c67b32ce1baf0b0d8a43505a000a1a9e090d414db404d");
}

TEST(SignWith, AnApiGetSignsHostDateAndPayloadOnly) {
  transport::Request request;
  // The ARN is encoded into one segment before signing, so its "%3A" appears as "%253A" in the
  // signed path.
  request.url = "https://braket.us-east-1.amazonaws.com/device/" +
                encode("arn:aws:braket:::device/quantum-simulator/amazon/sv1");
  request.headers.emplace_back("Accept", "application/json");
  const transport::Request signed_request = sign_with(request, "braket", "us-east-1", kExampleKeys, kStamp, false);

  EXPECT_EQ(signed_request.url, request.url);  // the URL sent keeps its single encoding
  // The caller's Accept stays first, and the SignedHeaders list below leaves it out.
  EXPECT_EQ(header_names(signed_request),
            (std::vector<std::string>{"Accept", "Authorization", "x-amz-date", "x-amz-content-sha256"}));
  EXPECT_EQ(header(signed_request, "Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/braket/aws4_request, "
            "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
            "Signature=97259120d9ee2d930a649f570375b2839c765f47fbec799f4318b063a4bf2177");
  EXPECT_EQ(header(signed_request, "x-amz-date"), kStamp);
  EXPECT_EQ(header(signed_request, "x-amz-content-sha256"), hex_sha256(""));
  EXPECT_TRUE(signed_request.carries_credential);
}

TEST(SignWith, APutWithContentAndASessionToken) {
  transport::Request request;
  request.method = transport::Method::Put;
  // "/cancel" is added after the encoding, so that its slash still separates two segments.
  request.url = "https://braket.us-east-1.amazonaws.com/quantum-task/" +
                encode("arn:aws:braket:us-east-1:123456789012:quantum-task/abc") + "/cancel";
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = R"({"clientToken":"x"})";
  Keys keys = kExampleKeys;
  keys.session_token = "TOKEN123";
  const transport::Request signed_request = sign_with(request, "braket", "us-east-1", keys, kStamp, false);

  // Headers are sent in the order they were appended, while SignedHeaders below is sorted:
  // content-type comes first there because of its name, not its place.
  EXPECT_EQ(header_names(signed_request), (std::vector<std::string>{"Content-Type", "Authorization", "x-amz-date",
                                                                    "x-amz-content-sha256", "x-amz-security-token"}));
  EXPECT_EQ(header(signed_request, "Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/braket/aws4_request, "
            "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date;x-amz-security-token, "
            "Signature=8367befe2bfefa7c68b6dca000f37684a2cf97edbf3472ec1ec1f89a34c08f0c");
  EXPECT_EQ(header(signed_request, "x-amz-security-token"), "TOKEN123");
  EXPECT_EQ(header(signed_request, "x-amz-content-sha256"), hex_sha256(R"({"clientToken":"x"})"));

  // The content type is found in any letter case and signed trimmed: the
  // signature is the same.
  transport::Request shouted = request;
  // Lowering the name and trimming the value turns this into the same signed line,
  // "content-type:application/json".
  shouted.headers = {{"CONTENT-TYPE", "  application/json "}};
  EXPECT_EQ(header(sign_with(shouted, "braket", "us-east-1", keys, kStamp, false), "Authorization"),
            header(signed_request, "Authorization"));
}

TEST(SignWith, TheObjectStoreSignsThePathAsItStands) {
  transport::Request request;
  // Every byte of this path is unreserved and would encode to itself, so this signature does not
  // depend on the path rule. The pair of requests further down tells the two rules apart.
  request.url = "https://my-results.s3.us-east-1.amazonaws.com/kiv-quantum/abc/results.json";
  const transport::Request signed_request = sign_with(request, "s3", "us-east-1", kExampleKeys, kStamp, true);
  EXPECT_EQ(header(signed_request, "Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
            "Signature=37b6e634bc2c4e20744c777e6c8544e5fdab2db7e462035a5b48ae029508e2bd");

  // An encoded segment: signed once more for the API, as it stands for the store.
  transport::Request encoded;
  encoded.url = "https://host/a%3Ab";
  transport::Request twice = encoded;
  // Encoding "/a%3Ab" once more turns "%" into "%25" and gives this path. Signing it unchanged
  // must therefore match, as host, stamp and service are the same.
  twice.url = "https://host/a%253Ab";
  EXPECT_EQ(header(sign_with(encoded, "braket", "r-1", kExampleKeys, kStamp, false), "Authorization"),
            header(sign_with(twice, "braket", "r-1", kExampleKeys, kStamp, true), "Authorization"));
  // Nothing after the host signs as "/".
  transport::Request bare;
  bare.url = "https://host";
  transport::Request slash;
  slash.url = "https://host/";
  // The host's missing path is read as "/", so both requests sign the same canonical line.
  EXPECT_EQ(header(sign_with(bare, "braket", "r-1", kExampleKeys, kStamp, false), "Authorization"),
            header(sign_with(slash, "braket", "r-1", kExampleKeys, kStamp, false), "Authorization"));
}

TEST(ClientToken, ShapedLikeAUuidAndFreshEachCall) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string token = client_token("OPENQASM 3.0;");
    ASSERT_EQ(token.size(), 36u);
    for (std::size_t at = 0; at < token.size(); ++at) {
      // The groups of 8, 4, 4, 4 and 12 digits put hyphens at 8, 8+1+4 = 13, 18 and 23.
      const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
      const char c = token[at];
      EXPECT_TRUE(hyphen ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) << token;
    }
    seen.insert(token);
  }
  // Asks for more than one distinct token, not for 100: two calls within one tick of the clock
  // hash the same input.
  EXPECT_GT(seen.size(), 1u);
}

TEST(Keys, PartsInOrder) {
  // Reads back the texts in order, so that an absent session token must add no entry at all, not
  // an empty one.
  const auto texts = [](const Keys& keys) {
    std::vector<std::string> out;
    for (const Secret& s : keys.parts()) out.push_back(s.text);
    return out;
  };
  EXPECT_EQ(texts(Keys{"AKID", "SECRET", std::nullopt}), (std::vector<std::string>{"AKID", "SECRET"}));
  EXPECT_EQ(texts(Keys{"AKID", "SECRET", "TOKEN"}), (std::vector<std::string>{"AKID", "SECRET", "TOKEN"}));
}

}  // namespace
}  // namespace kiv_zuverur_qpu::cloud_tasks
