#include "qpu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "redaction/wrappings.test.hpp"
#include "scripted_provider.test.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu {
namespace {

using kiv_zuverur::zuverur_fabric::Emulator;
using kiv_zuverur::zuverur_fabric::Silicon;
using kiv_zuverur::zuverur_fabric::Simulator;
using testing::ScriptedProvider;

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kLong = "0123456789abcdefghijABCDEFGHIJ0123456789";  // 40 characters

TEST(Redact, CredentialsAndTheirTracesInMessages) {
  struct Case {
    std::string credential;
    std::string message;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a", "a cat", "a cat"},
      {"ab", "xaby", "xaby"},
      {"abc", "xabcx abc", "xabcx abc"},
      {"abcd", "xabcdx", "x" + kEllipsis + "x"},
      {kLong, "key " + kLong + " and again " + kLong + ".", "key " + kEllipsis + " and again " + kEllipsis + "."},
      // A cut-off head of 16 bytes or more goes, extended as far as the text
      // agrees with the credential; a shorter one stays.
      {kLong, "got " + kLong.substr(0, 20) + "!", "got " + kEllipsis + "!"},
      {kLong, "got " + kLong.substr(0, 15) + "!", "got " + kLong.substr(0, 15) + "!"},
      {kLong, kLong.substr(0, 16) + "zz" + kLong.substr(0, 25), kEllipsis + "zz" + kEllipsis},
      // A credential of exactly 16 bytes goes where it stands whole, and
      // nowhere else.
      {kLong.substr(0, 16), kLong.substr(0, 16) + " " + kLong.substr(0, 15), kEllipsis + " " + kLong.substr(0, 15)},
      // The head's 16 bytes would cut a character in two: no head rule.
      {"aaaaaaaaaaaaaaa\xC3\xA9zzzz", "aaaaaaaaaaaaaaa\xC3\xA9 left", "aaaaaaaaaaaaaaa\xC3\xA9 left"},
      // The forms a credential takes in a URL and inside a JSON string.
      {"p@ss/word+key=1", "GET https://x.test/?token=p%40ss%2Fword%2Bkey%3D1&a=b",
       "GET https://x.test/?token=" + kEllipsis + "&a=b"},
      {"p@ss/word+key=1", "token=p%40ss%2fword%2bkey%3d1", "token=" + kEllipsis},
      {"ab\"cd\\ef", R"({"k":"ab\"cd\\ef"})", R"({"k":")" + kEllipsis + R"("})"},
      {"tok\xC3\xA9n-1", "{\"k\":\"tok\\u00e9n-1\"}", "{\"k\":\"" + kEllipsis + "\"}"},
      // A service may encode bytes that need no encoding, fold the letters,
      // or both; it is still the credential, and so is its head.
      {"TOKSECRET-abc123XYZ", "key=TOKSECRET%2Dabc123XYZ;", "key=" + kEllipsis + ";"},
      {"TOKSECRET-abc123XYZ", "key=%54%4f%4bSECRET-abc123XYZ", "key=" + kEllipsis},
      {"TOKSECRET-abc123XYZ", "user toksecret-abc123xyz.", "user " + kEllipsis + "."},
      {"TOKSECRET-abc123XYZ", "TOKSECRET%2dABC123x!", kEllipsis + "!"},
      {"TOKSECRET-abc123XYZ", "toksecret-abc12 only", "toksecret-abc12 only"},
      {"p@ss/word+key=1", "P%40SS%2FWORD%2BKEY%3D1", kEllipsis},
      // A form's encoding writes a blank as "+".
      {"open sesame now", "q=open+sesame+now&x", "q=" + kEllipsis + "&x"},
      // Base64 of the credential alone, padded, in a header or beside text.
      {"Zq7-SECRET-tok/en+9=X!", "device WnE3LVNFQ1JFVC10b2svZW4rOT1YIQ== ok", "device " + kEllipsis + " ok"},
      // Base64 of "user:credential" for any user, whatever the user's length
      // does to the alignment, and of a credential with more after it.
      {"Zq7-SECRET-tok/en+9=X!", "Authorization: Basic dTpacTctU0VDUkVULXRvay9lbis5PVgh",
       "Authorization: Basic " + kEllipsis},
      {"Zq7-SECRET-tok/en+9=X!", "got Basic YWxpY2U6WnE3LVNFQ1JFVC10b2svZW4rOT1YIQ==.", "got Basic " + kEllipsis + "."},
      {"Zq7-SECRET-tok/en+9=X!", "[YWI6WnE3LVNFQ1JFVC10b2svZW4rOT1YITp0YWls]", "[" + kEllipsis + "]"},
      // Both alphabets, padded or not, and base64 percent-encoded or with a
      // JSON-escaped slash.
      {"pw?>?>~~k3y-0", "a cHc/Pj8+fn5rM3ktMA== b cHc_Pj8-fn5rM3ktMA c",
       "a " + kEllipsis + " b " + kEllipsis + " c"},
      {"pw?>?>~~k3y-0", "v=cTpwdz8-Pz5-fmszeS0wIQ&w=Ym86cHc%2FPj8%2Bfn5rM3ktMA%3D%3D&z",
       "v=" + kEllipsis + "&w=" + kEllipsis + "&z"},
      {"pw?>?>~~k3y-0", R"({"h":"Basic Ym86cHc\/Pj8+fn5rM3ktMA=="})", R"({"h":"Basic )" + kEllipsis + R"("})"},
      // Base64 that only shares a few characters with the credential's stays.
      {"pw?>?>~~k3y-0", "cHc/Pj8+ and YWxpY2U6", "cHc/Pj8+ and YWxpY2U6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Secret::redact(c.credential, c.message), c.expected) << c.credential << " in " << c.message;
  }
}

// Every byte of `text` as a JSON escape, \u00XX, in lower- or upper-case hex.
std::string unicode_escaped(std::string_view text, bool upper) {
  return testing::wrap::each_byte(text, upper ? "\\u%04X" : "\\u%04x");
}

// A credential as a service writes it inside JSON text, wrapped, or broken
// by characters that show nothing; and base64 written the same ways. Each
// spelling goes whole, and what stands around it stays.
TEST(Redact, EveryJsonSpellingWrappedOrBrokenAndEscapedBase64) {
  const std::string c = "Zq7-SECRET tok/en+9=X!";
  const std::string quoted = "q\"u\\o\tt\be\fs\nt\ra/b";
  const std::string wide = "key-\xF0\x9F\x98\x80-secret-1";
  struct Case {
    std::string credential;
    std::string message;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // JSON's escapes, alone, all of them, either case of hex, mixed.
      {c, R"({"error":"bad key Zq7-SECRET tok\/en+9=X!"})", R"({"error":"bad key )" + kEllipsis + R"("})"},
      {c, "[" + unicode_escaped(c, false) + "]", "[" + kEllipsis + "]"},
      {c, "[" + unicode_escaped(c, true) + "]", "[" + kEllipsis + "]"},
      {c, R"(k=Zq7\u002dSECRET tok\/en\u002B9=X\u0021;)", "k=" + kEllipsis + ";"},
      {quoted, R"({"k":"q\"u\\o\tt\be\fs\nt\ra\/b"})", R"({"k":")" + kEllipsis + R"("})"},
      {wide, R"(id key-\ud83d\ude00-secret-1 ok)", "id " + kEllipsis + " ok"},
      {wide, R"(id key-\uD83D\uDE00-secret-1 ok)", "id " + kEllipsis + " ok"},
      // One inside another: JSON text inside a JSON string, a percent-encoded
      // JSON escape, a JSON-escaped percent escape, escapes of a credential
      // in another letter case.
      {c, R"("{\"key\":\"Zq7-SECRET tok\\/en+9=X!\"}")", R"("{\"key\":\")" + kEllipsis + R"(\"}")"},
      {c, "q=Zq7-SECRET%20tok%5C%2Fen%2B9%3DX%21&", "q=" + kEllipsis + "&"},
      {c, R"(Zq7-SECRET tok\u00252Fen+9=X!)", kEllipsis},
      {c, R"(zq7-secret TOK\/EN+9=x!)", kEllipsis},
      // Wrapped onto the next line, indented, or broken by a character that
      // shows nothing, as written or escaped.
      {c, "a Zq7-SEC\r\n    RET tok/en+9=X! b", "a " + kEllipsis + " b"},
      {c, R"(a Zq7-SEC\n  RET tok\/en+9=X! b)", "a " + kEllipsis + " b"},
      {c,
       "Zq7-SE\xE2\x80\x8B"
       "CRET t\xC2\xADok/en+9=X!",
       kEllipsis},
      {c, R"(Zq7-SE\u200BCRET tok/e\uFEFFn+9\u2060=X!)", kEllipsis},
      {c, "Zq7-SE%E2%80%8DCRET tok/en+9=X!", kEllipsis},
      // A head of 16 bytes or more, however it is spelled.
      {kLong, "got " + unicode_escaped(kLong.substr(0, 20), false) + "!", "got " + kEllipsis + "!"},
      // Base64 escaped in every way, wrapped at a line's end, or broken.
      {"pw?>?>~~k3y-0", R"(a cHc\u002FPj8\u002bfn5rM3ktMA== b)", "a " + kEllipsis + " b"},
      {"pw?>?>~~k3y-0", R"({"h":"Basic Ym86cHc\\/Pj8+fn5rM3ktMA=="})", R"({"h":"Basic )" + kEllipsis + R"("})"},
      {"pw?>?>~~k3y-0", "w=Ym86cHc%252FPj8%252Bfn5rM3ktMA%253D%253D&", "w=" + kEllipsis + "&"},
      {"pw?>?>~~k3y-0",
       "a cHc/Pj8+\xE2\x80\x8B"
       "fn5rM3ktMA== b",
       "a " + kEllipsis + " b"},
      {c, "Basic dTpacTctU0VD\r\n UkVUIHRvay9lbis5PVgh end", "Basic " + kEllipsis + " end"},
      {c, R"(Basic dTpacTctU0VDUkVU\nIHRvay9lbis5PVgh end)", "Basic " + kEllipsis + " end"},
      // What is not the credential stays: a short piece of it, a blank where
      // none stands in it, a line break after it, the next line of a header.
      {c, "Zq7-SECRET tok", "Zq7-SECRET tok"},
      {"abcd1234efgh", "abcd1234 efgh", "abcd1234 efgh"},
      {c, "Zq7-SECRET tok/en+9=X!\r\n next", kEllipsis + "\r\n next"},
      {c, "Basic dTpacTctU0VDUkVUIHRvay9lbis5PVgh\r\nServer: lab", "Basic " + kEllipsis + "\r\nServer: lab"},
      {c, R"(bad \u00zz \ud83d x)", R"(bad \u00zz \ud83d x)"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Secret::redact(k.credential, k.message), k.expected) << k.credential << " in " << k.message;
  }
}

TEST(SecretFromEnv, TrimmedValueOrNotSet) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<std::string> secret;
  };
  const std::vector<Case> cases = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {" \t\n ", std::nullopt},
      {"\xE2\x80\x83", std::nullopt},  // an em space alone
      {"to\xFF\xFEken", std::nullopt},
      {"  tok en \n", "tok en"},
  };
  const char* name = "KIV_QPU_TEST_SECRET_FROM_ENV";
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, c.value, 1);
    }
    auto secret = Secret::from_env(name);
    if (c.secret) {
      ASSERT_TRUE(secret.ok()) << secret.error().message();
      EXPECT_EQ(secret.value().text, *c.secret);
    } else {
      ASSERT_FALSE(secret.ok()) << secret.value().text;
      EXPECT_EQ(secret.error().message(), "configuration: KIV_QPU_TEST_SECRET_FROM_ENV is not set");
    }
  }
  ::unsetenv(name);
}

TEST(QpuError, DisplayTexts) {
  using kiv_zuverur::zuverur_toolchain::native::NativeError;
  const std::vector<std::pair<QpuError, std::string>> cases = {
      {QpuError{QpuError::Configuration{"X is not set"}}, "configuration: X is not set"},
      {QpuError{QpuError::Transport{"curl: refused"}}, "transport: curl: refused"},
      {QpuError{QpuError::HttpStatus{503, "busy"}}, "HTTP 503: busy"},
      {QpuError{QpuError::Unexpected{"no `id`"}}, "unexpected answer: no `id`"},
      {QpuError{QpuError::Compile{NativeError{NativeError::TooWideToVerify{30}}}},
       "compiling for the device: " + NativeError{NativeError::TooWideToVerify{30}}.message()},
      {QpuError{QpuError::Job{"j1", "failed", "calibration"}}, "job j1 failed: calibration"},
      {QpuError{QpuError::Timeout{"j2"}}, "job j2 did not finish in time"},
      {QpuError{QpuError::Counts{"outcome 9"}}, "counts: outcome 9"},
      {QpuError{QpuError::Answered{"not_found", "no such job"}}, "the provider answered not_found: no such job"},
      {QpuError{QpuError::Unsupported{"this client cannot cancel a job"}},
       "unsupported: this client cannot cancel a job"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

Coupling line_of(std::uint16_t n) {
  std::vector<kiv_zuverur::zuverur_toolchain::native::PlacePair> pairs;
  for (std::uint16_t q = 0; q + 1 < n; ++q) pairs.emplace_back(q + 1, q);  // either order reads the same
  return Coupling::create(n, pairs).value();
}

// Qubits 0, 1 and 2 can each move into resonator 3.
Coupling star_on_resonator() {
  return Coupling::with_resonators(4, {{3, 0}, {1, 3}, {2, 3}}, {3}, {{0, 3}, {1, 3}, {2, 3}}).value();
}

TEST(DetailsOf, DescribesALineOfQubits) {
  const Device device{Silicon{}, "Lab Chip 7", line_of(4), 0};
  const Details details = Details::of("sampler-v2", device);
  EXPECT_EQ(details.protocol, "sampler-v2");
  EXPECT_EQ(details.calibration, std::nullopt);
  EXPECT_EQ(details.free_tier, std::nullopt);
  EXPECT_EQ(details.billing,
            Billing{Billing::Unknown{"the service states its prices in the person's account, not through this protocol"}});
  EXPECT_EQ(details.device.dump(),
            R"({"device":"Lab Chip 7","qubits":4,"basis":"rzsxxcz","connectivity":[[0,1],[1,2],[2,3]],)"
            R"("provenance":"silicon"})");
}

TEST(DetailsOf, ResonatorsAndTheirMovesFollowTheProvenance) {
  const Device device{Simulator{"aer"}, "chip", star_on_resonator(), 1};
  EXPECT_EQ(Details::of("prx-circuits", device).device.dump(),
            R"({"device":"chip","qubits":4,"basis":"prxcz","connectivity":[[0,3],[1,3],[2,3]],)"
            R"("provenance":"simulator:aer","resonators":[3],"moves":[[0,3],[1,3],[2,3]]})");
  const Device emulated{Emulator{"twin"}, "e", line_of(2), 3};
  EXPECT_EQ(Details::of("x", emulated).device["provenance"], "emulator:twin");
  EXPECT_EQ(Details::of("x", emulated).device["basis"], "prxrzxx");
}

TEST(Provider, TheInterfacesOwnAnswers) {
  ScriptedProvider provider;
  provider.submits.push(std::string("job-7"));
  const NativeProgram program;

  auto estimate = provider.estimate(program, 100);
  ASSERT_TRUE(estimate.ok());
  EXPECT_EQ(estimate.value(), std::nullopt);

  auto seeded = provider.submit_seeded(program, 100, 42);
  ASSERT_TRUE(seeded.ok());
  EXPECT_EQ(seeded.value(), "job-7");
  EXPECT_EQ(provider.calls, std::vector<std::string>{"submit 100"});

  auto cancel = provider.cancel("job-7");
  ASSERT_FALSE(cancel.ok());
  EXPECT_EQ(cancel.error().message(), "unsupported: this client cannot cancel a job");
  EXPECT_FALSE(provider.can_cancel());

  auto execution = provider.execution(program);
  ASSERT_TRUE(execution.ok());
  EXPECT_EQ(execution.value(), std::nullopt);
  auto names = provider.qubit_names(program);
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(names.value(), std::nullopt);
  EXPECT_FALSE(provider.open_describe().has_value());

  auto call = provider.open_call("describe", Json::object());
  ASSERT_FALSE(call.ok());
  EXPECT_EQ(call.error().message(), "unsupported: this client speaks no open-protocol message");
  EXPECT_EQ(provider.calls, std::vector<std::string>{"submit 100"});
}

TEST(QpuSampler, NamesTheDeviceByItsIdentity) {
  ScriptedProvider provider;
  provider.devices.push(Device{Silicon{}, "Lab Chip 7", line_of(4), 0});
  auto sampler = QpuSampler::create(provider);
  ASSERT_TRUE(sampler.ok()) << sampler.error().message();
  // The digest's head as b3sum gives it for the identity bytes.
  EXPECT_EQ(sampler.value().method, "remote/qpu-lab-chip-7-6b7fe83b05d2");
  EXPECT_EQ(sampler.value().device.name, "Lab Chip 7");
  EXPECT_EQ(sampler.value().poll, std::chrono::seconds(5));
  EXPECT_EQ(sampler.value().polls, 1440u);
  EXPECT_EQ(sampler.value().provider, &provider);
  EXPECT_TRUE(sampler.value().jobs.empty());
  EXPECT_TRUE(static_cast<bool>(sampler.value().sleep));
  EXPECT_EQ(provider.calls, std::vector<std::string>{"device"});

  EXPECT_EQ(member_label(Device{Simulator{"aer"}, "chip", star_on_resonator(), 1}), "remote/qpu-chip-6f840ba06ccd");
}

TEST(QpuSampler, SlugsAndProvenanceInTheLabel) {
  const auto label_of = [](Device device) {
    const std::string label = member_label(device);
    return label.substr(0, label.size() - 13);  // without "-" and the 12 digits
  };
  EXPECT_EQ(label_of(Device{Silicon{}, "Lab Chip 7", line_of(2), 0}), "remote/qpu-lab-chip-7");
  EXPECT_EQ(label_of(Device{Silicon{}, "Qubit\xC3\x84x_9", line_of(2), 0}), "remote/qpu-qubit-x-9");
  EXPECT_EQ(label_of(Device{Silicon{}, "", line_of(2), 0}), "remote/qpu-");

  const std::string silicon = member_label(Device{Silicon{}, "chip", line_of(3), 0});
  const std::string simulator = member_label(Device{Simulator{""}, "chip", line_of(3), 0});
  const std::string emulator = member_label(Device{Emulator{""}, "chip", line_of(3), 0});
  const std::string other_basis = member_label(Device{Silicon{}, "chip", line_of(3), 1});
  const std::string other_map = member_label(Device{Silicon{}, "chip", line_of(4), 0});
  const std::vector<std::string> labels = {silicon, simulator, emulator, other_basis, other_map};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(labels[i], labels[j]) << i << " " << j;
  }
}

TEST(QpuSampler, AnswersTheDevicesFailureUnchanged) {
  ScriptedProvider provider;
  const QpuError refused{QpuError::HttpStatus{401, "no entry"}};
  provider.devices.push(refused);
  auto sampler = QpuSampler::create(provider);
  ASSERT_FALSE(sampler.ok());
  EXPECT_EQ(sampler.error(), refused);
  EXPECT_EQ(provider.calls, std::vector<std::string>{"device"});
}

TEST(JsonOk, SuccessStatusesAreReadAsJson) {
  using transport::Response;
  const std::string thousand = std::string(300, 'a') + std::string(700, 'b');
  const std::string accented = std::string(399, 'x') + "\xC3\xA9\xC3\xA9";  // 401 characters
  struct Case {
    Response response;
    std::string error;  // empty: reads
  };
  const std::vector<Case> cases = {
      {{199, "{}"}, "HTTP 199: {}"},
      {{300, "moved"}, "HTTP 300: moved"},
      {{500, thousand}, "HTTP 500: " + thousand.substr(0, 400)},
      {{502, accented}, "HTTP 502: " + std::string(399, 'x') + "\xC3\xA9"},
      {{404, "bad \xFF byte"}, "HTTP 404: bad \xEF\xBF\xBD byte"},
      {{200, "{}\n  "}, ""},
      {{299, "[1]"}, ""},
      {{200, "\"text\""}, ""},
      {{204, ""}, "unexpected answer: not JSON: "},
      {{200, "{} x"}, "unexpected answer: not JSON: "},
  };
  for (const Case& c : cases) {
    auto value = json_ok(c.response);
    if (c.error.empty()) {
      EXPECT_TRUE(value.ok()) << c.response.body << ": " << value.error().message();
    } else {
      ASSERT_FALSE(value.ok()) << c.response.body;
      EXPECT_EQ(value.error().message().substr(0, c.error.size()), c.error);
      if (c.response.status >= 200 && c.response.status <= 299) continue;
      EXPECT_EQ(value.error().message(), c.error);
    }
  }
  EXPECT_EQ(json_ok({200, "{\"a\":[1,2]}"}).value(), Json::parse(R"({"a":[1,2]})"));
}

TEST(Field, MembersOfObjectsOnly) {
  const Json answer = Json::parse(R"({"id":"j-1","n":3,"none":null})");
  EXPECT_EQ(*field(answer, "n").value(), 3);
  EXPECT_TRUE(field(answer, "none").value()->is_null());
  EXPECT_EQ(field_str(answer, "id").value(), "j-1");
  const std::vector<std::pair<QpuResult<std::string_view>, std::string>> failures = {
      {field_str(answer, "x"), "unexpected answer: no `x`"},
      {field_str(answer, "none"), "unexpected answer: `none` is not a string"},
      {field_str(answer, "n"), "unexpected answer: `n` is not a string"},
      {field_str(Json::parse(R"([{"x":"a"}])"), "x"), "unexpected answer: no `x`"},
      {field_str(Json("x"), "x"), "unexpected answer: no `x`"},
  };
  for (const auto& [result, text] : failures) {
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error().message(), text);
  }
  EXPECT_EQ(field(Json::array({1}), "x").error().message(), "unexpected answer: no `x`");
}

TEST(CountsFromProbabilities, LargestRemainder) {
  struct Case {
    std::vector<double> probabilities;
    std::uint64_t shots;
    std::vector<std::uint64_t> counts;
  };
  const std::vector<Case> cases = {
      {{0.5, 0.5}, 3, {2, 1}},
      {{0.2, 0.3, 0.5}, 10, {2, 3, 5}},
      {{1, 1, 1}, 100, {34, 33, 33}},
      {{0.1, 0.1, 0.8}, 5, {1, 0, 4}},
      {{0, 0}, 10, {0, 0}},
      {{-1, 0.5}, 10, {0, 0}},
      {{0.5, 0.5}, 0, {0, 0}},
      {{}, 10, {}},
      // The whole parts already pass the shots: nothing added or taken.
      {{-0.5, 1.0}, 10, {0, 20}},
  };
  for (const Case& c : cases) EXPECT_EQ(counts_from_probabilities(c.probabilities, c.shots), c.counts);
}

TEST(ProgramQubits, LayoutMeasuredAndOperandsAscending) {
  namespace native = kiv_zuverur::zuverur_toolchain::native;
  NativeProgram program;
  program.layout = {3, 1};
  program.final_layout = {1, 3};
  program.gates = {native::Cz{1, 5}};
  EXPECT_EQ(program_qubits(program), (std::set<std::uint16_t>{1, 3, 5}));
  program.gates = {native::Move{0, 9}, native::Prx{7, {}, {}}, native::Xx{2, 4, {}}};
  EXPECT_EQ(program_qubits(program), (std::set<std::uint16_t>{0, 1, 2, 3, 4, 7, 9}));
  EXPECT_TRUE(program_qubits(NativeProgram{}).empty());
}

}  // namespace
}  // namespace kiv_zuverur_qpu
