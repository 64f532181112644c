#include "engine/formats/convert.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/registry.hpp"
#include "engine/formats/base64.hpp"
#include "engine/formats/held.hpp"
#include "engine/formats/mod.hpp"
#include "engine/members.test.hpp"

namespace kiv_zuverur::engine::formats {
namespace {

using json::Json;

constexpr const char* kBellProgram =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
constexpr const char* kMidCircuitProgram =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; "
    "if (c[0]) x q[1]; c[1] = measure q[1];";

// The record of a request, or its refusal's message.
Json converted(const Json& request) {
  auto answer = convert_json_in(registry::builtins(), request);
  return answer.ok() ? answer.value() : Json(answer.error().message);
}

// Every member a conversion's table admits is read: given a value of a kind
// no reader takes, it is refused or said in the record's notes, never
// converted as its default with no word.
TEST(ConvertRequest, EveryMemberTheTableAdmitsIsReadBySomeReader) {
  const members::testing::Run run = [](const Json& request) -> Result<Json> {
    KIV_TRY(Json record, convert_json_in(registry::builtins(), request));
    return record.value("notes", Json::array());
  };
  members::testing::expect_every_member_read({{"to", "qasm"}, {"program", kBellProgram}}, "", run);
}

TEST(ConvertRequest, RefusesWhatItCannotRead) {
  const std::string formats = "the formats are qasm, qir, jeff [J003]";
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array(),
       R"(a conversion is a JSON object: {"to", "program" or "program_base64", "from", "profile", "check"} [J003])"},
      {{{"to", "json"}, {"program", kBellProgram}}, "to: json is not a format; " + formats},
      {{{"to", 3}, {"program", kBellProgram}}, "to is a format's name: qasm, qir, jeff [J003]"},
      {{{"program", kBellProgram}}, R"("to": the format to write, one of qasm, qir, jeff [J003])"},
      {{{"to", "qir"}, {"program", nullptr}, {"program_base64", nullptr}},
       R"(no program: give "program" (text) or "program_base64" (bytes, for jeff) [J003])"},
      {{{"to", "qir"}, {"program", kBellProgram}, {"program_base64", "QQ"}},
       R"(give the program as "program" (text) or "program_base64" (bytes), not both [J003])"},
      {{{"to", "qir"}, {"program", 7}}, R"("program" is text and "program_base64" is base64 text [J003])"},
      {{{"to", "qir"}, {"program", kBellProgram}, {"check", "yes"}}, "check is true or false [J003]"},
      {{{"to", "qir"}, {"program", kBellProgram}, {"profile", 3}}, "profile is base or adaptive [J003]"},
      {{{"to", "qir"}, {"program", kBellProgram}, {"profile", "full"}},
       "profile: full is not a QIR profile; the profiles are base and adaptive [J003]"},
      {{{"to", "jeff"}, {"program", kBellProgram}, {"profile", "Adaptive_Profile"}},
       "a profile is QIR's; jeff takes none [Q720]"},
      {{{"to", "qir"}, {"program_base64", "Q"}}, "program_base64: base64 that ends partway through a byte [J003]"},
      {{{"too", "qir"}, {"program", kBellProgram}},
       "`too` is no member of a conversion; its members are program, program_base64, from, to, profile, check "
       "[J003]"},
  };
  for (const auto& [request, message] : cases) EXPECT_EQ(converted(request), Json(message)) << request.dump();
}

TEST(ConvertRequest, Base64IsReadLenientlyAndWrittenStrictly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"QQ", "A"},
      {"QQ==", "A"},
      {" Q\tQ\r\n=", "A"},
      {"QUJD", "ABC"},
      {"", ""},
      {"Q", "!base64 that ends partway through a byte"},
      {"QQ==QQ", "!base64 with data after its padding, at 4"},
      {"Q#", "!'#' at 1 is not base64"},
      {"Q\xE9", "!'\xC3\xA9' at 1 is not base64"},
  };
  for (const auto& [text, expected] : cases) {
    const auto decoded = decode_base64(text);
    EXPECT_EQ(decoded.ok() ? decoded.value() : "!" + decoded.error().message, expected) << text;
  }
  EXPECT_EQ(encode_base64(""), "");
  EXPECT_EQ(encode_base64("A"), "QQ==");
  EXPECT_EQ(encode_base64("AB"), "QUI=");
  EXPECT_EQ(encode_base64(std::string("\xFF\x00\x01", 3)), "/wAB");
}

TEST(ConvertRequest, OpenQasmPassesThroughAsItIs) {
  const std::string text = std::string(kBellProgram) + "  // kept\n";
  const Json record = converted({{"to", "OpenQASM3"}, {"program", text}});
  ASSERT_TRUE(record.is_object()) << record;
  EXPECT_EQ(record["format"], "kiv.zuverur.convert/1");
  EXPECT_EQ(record["from"], "qasm");
  EXPECT_EQ(record["to"], "qasm");
  EXPECT_EQ(record["program"], text);
  EXPECT_EQ(record["qasm"], text);
  EXPECT_EQ(record["written"], Json({{"format", "qasm"}}));
  EXPECT_EQ(record["check"], Json::parse(R"({"what":"OpenQASM to OpenQASM: the text is the program","verdict":)"
                                         R"({"verdict":"equivalent","how":"identity","why":"the program is passed )"
                                         R"(through as it is"}})"));
  EXPECT_FALSE(record.contains("components"));

  EXPECT_EQ(converted({{"to", "qir"}, {"program", kBellProgram}, {"check", false}})["check"], Json(nullptr));
}

TEST(ConvertRequest, WrittenProgramsReadBackAndAreCompared) {
  // jeff is bytes: it travels as base64 both ways, and what is written reads
  // back to the same program whichever way the conversion goes.
  const Json jeff = converted({{"to", "jeff"}, {"program", kBellProgram}});
  ASSERT_TRUE(jeff.is_object()) << jeff;
  EXPECT_FALSE(jeff.contains("program"));
  EXPECT_TRUE(jeff["program_base64"].is_string());
  EXPECT_EQ(jeff["written"], Json({{"format", "jeff"}, {"version", "0.3.1"}}));
  EXPECT_EQ(jeff["check"]["verdict"]["verdict"], "equivalent") << jeff["check"];

  const Json from_jeff = converted({{"to", "qasm"}, {"program_base64", jeff["program_base64"]}});
  ASSERT_TRUE(from_jeff.is_object()) << from_jeff;
  EXPECT_EQ(from_jeff["from"], "jeff");
  EXPECT_EQ(from_jeff["check"]["verdict"]["verdict"], "equivalent") << from_jeff["check"];

  const Json qir = converted({{"to", "qir"}, {"program", kBellProgram}});
  ASSERT_TRUE(qir.is_object()) << qir;
  EXPECT_EQ(qir["check"]["what"], "the qir written, read back, against the program read");
  EXPECT_EQ(qir["check"]["verdict"]["verdict"], "equivalent") << qir["check"];

  // QIR detected from its text, read, and written back as QIR for the check.
  const Json back = converted({{"to", "qasm"}, {"program", qir["program"]}});
  ASSERT_TRUE(back.is_object()) << back;
  EXPECT_EQ(back["from"], "qir");
  EXPECT_EQ(back["program"], back["qasm"]);
  EXPECT_EQ(back["check"]["verdict"]["verdict"], "equivalent") << back["check"];

  const Json mid = converted({{"to", "qir"}, {"program", kMidCircuitProgram}});
  ASSERT_TRUE(mid.is_object()) << mid;
  EXPECT_EQ(mid["check"]["verdict"]["how"], "steps") << mid["check"];

  std::string wide = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2049] q; h q[0]; cx q[0], q[2048];";
  const Json too_wide = converted({{"to", "qir"}, {"program", wide}});
  ASSERT_TRUE(too_wide.is_object()) << too_wide;
  EXPECT_EQ(too_wide["check"]["verdict"],
            Json::parse(R"({"verdict":"unchecked","how":"none","why":"2049 qubits: wider than a conversion's check )"
                        R"(compares (2048); the `equivalent` command runs it on its own"})"));
}

// A program that writes one bit more than once reads back from every format
// with the bits it declares and the same steps: each later measurement
// writes over the earlier one, which makes no bit of its own.
TEST(ConvertRequest, ABitWrittenTwiceReadsBackAsOneBit) {
  const std::string head = "OPENQASM 3.0; include \"stdgates.inc\"; ";
  const struct {
    std::string program;
    int bits;
  } cases[] = {
      {head + "qubit[1] q; bit[1] c; h q[0]; c[0] = measure q[0]; c[0] = measure q[0];", 1},
      {head + "qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; c[0] = measure q[0]; c[1] = measure q[1];", 2},
      {head + "qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0]; c[0] = measure q[0]; h q[0]; c[0] = measure q[0];",
       1},
      {head + "qubit[2] q; bit[1] c; x q[1]; c[0] = measure q[0]; c[0] = measure q[1];", 1},
      {head + "qubit[3] q; bit[3] c; h q; c[2] = measure q[0]; c[0] = measure q[1]; c[2] = measure q[2];", 3},
  };
  for (const auto& c : cases) {
    for (const char* to : {"jeff", "qir"}) {
      const Json written = converted({{"to", to}, {"program", c.program}});
      ASSERT_TRUE(written.is_object()) << to << ": " << written << "\n" << c.program;
      EXPECT_EQ(written["check"]["verdict"]["verdict"], "equivalent") << to << ": " << written["check"];
      const Json member = std::string(to) == "jeff" ? Json{{"program_base64", written["program_base64"]}}
                                                    : Json{{"program", written["program"]}};
      Json back = member;
      back["to"] = "qasm";
      const Json read = converted(back);
      ASSERT_TRUE(read.is_object()) << to << ": " << read;
      if (std::string(to) == "jeff") {
        EXPECT_EQ(read["read"]["bits"], c.bits) << c.program;
      }
      EXPECT_NE(read["qasm"].get<std::string>().find("bit[" + std::to_string(c.bits) + "] c;"), std::string::npos)
          << to << ": " << read["qasm"];
    }
  }
}

// A front end that writes one fixed text whatever the program, and reads
// any bytes as the OpenQASM text they hold.
class Scripted : public registry::FrontEnd {
 public:
  explicit Scripted(std::string written) : written_(std::move(written)) {}
  std::string name() const override { return "scripted"; }
  std::string version() const override { return "1"; }
  std::string title() const override { return "Scripted"; }
  registry::Json descriptor() const override { return registry::Json::object(); }
  bool binary() const override { return false; }
  std::vector<std::string> extensions() const override { return {}; }
  std::vector<std::string> profiles() const override { return {}; }
  Result<Imported, qasm::diag::Diagnostic> read(std::span<const std::uint8_t> bytes) const override {
    return Imported{std::string(bytes.begin(), bytes.end()), {}, {{"format", "scripted"}}};
  }
  Result<Exported, qasm::diag::Diagnostic> write(const qasm::Program&, std::optional<std::string_view>) const override {
    return Exported{written_, {}, {{"format", "scripted"}}};
  }

 private:
  std::string written_;
};

// What is written must be what was read: a module that reads back as a
// different program, or does not read back, refuses the conversion, and
// the refusal names the difference. A source written back differently
// refuses a conversion to OpenQASM the same way.
TEST(ConvertRequest, AConversionThatDoesNotReadBackAsItsProgramIsRefused) {
  const std::string x_instead =
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; x q[0]; cx q[0], q[1]; c = measure q;";
  const struct {
    std::string written;
    Json request;
    std::string message;
  } cases[] = {
      {x_instead, {{"to", "scripted"}, {"program", kBellProgram}},
       "the scripted written reads back as a different program: "},
      {x_instead, {{"from", "scripted"}, {"to", "qasm"}, {"program", kBellProgram}},
       "the program read, written back as scripted, reads back as a different program: "},
      {"OPENQASM 3.0; qubit q; foo q;", {{"to", "scripted"}, {"program", kBellProgram}},
       "the program read from scripted does not read as OpenQASM: "},
  };
  for (const auto& c : cases) {
    registry::Registry registry = registry::Registry::with_builtins();
    ASSERT_TRUE(registry.add(std::make_unique<Scripted>(c.written), registry::Origin::Registered).ok());
    const auto answer = convert_json_in(registry, c.request);
    ASSERT_FALSE(answer.ok()) << answer.value();
    EXPECT_TRUE(answer.error().message.starts_with(c.message)) << answer.error().message;
  }
  registry::Registry registry = registry::Registry::with_builtins();
  ASSERT_TRUE(registry.add(std::make_unique<Scripted>(x_instead), registry::Origin::Registered).ok());
  const auto different = convert_json_in(registry, {{"to", "scripted"}, {"program", kBellProgram}});
  ASSERT_FALSE(different.ok());
  EXPECT_TRUE(different.error().message.ends_with(" [Q720]")) << different.error().message;
  // Without the check nothing is read back, and the text is what was written.
  const auto unchecked = convert_json_in(registry, {{"to", "scripted"}, {"program", kBellProgram}, {"check", false}});
  ASSERT_TRUE(unchecked.ok()) << unchecked.error().message;
  EXPECT_EQ(unchecked.value()["program"], x_instead);
}

// The check ends "cancelled" once its stop flag is seen set; a flag that
// stays unset changes nothing.
TEST(ConvertRequest, AStopFlagSetEndsTheConversionCancelled) {
  for (const char* to : {"qir", "jeff"}) {
    const Json request{{"to", to}, {"program", kBellProgram}};
    std::atomic<bool> set{true};
    const auto stopped = convert_json_in(registry::builtins(), request, &set);
    ASSERT_FALSE(stopped.ok()) << to;
    EXPECT_EQ(stopped.error().message, "cancelled");
    std::atomic<bool> unset{false};
    const auto answered = convert_json_in(registry::builtins(), request, &unset);
    ASSERT_TRUE(answered.ok()) << answered.error().message;
    EXPECT_EQ(answered.value(), converted(request));
  }
}

// A conversion is priced before it runs only where its work is known from
// what is read held to the bound: never a jeff source, whose loops unroll
// as it is read, nor a front end registered from outside, nor a program
// that takes more steps; a program that does not read costs its reading.
TEST(ConvertPrice, OnlyWhatReadsWithinTheBoundIsPriced) {
  registry::Registry registry = registry::Registry::with_builtins();
  ASSERT_TRUE(registry.add(std::make_unique<Scripted>(kBellProgram), registry::Origin::Registered).ok());
  const Json jeff = converted({{"to", "jeff"}, {"program", kBellProgram}});
  const std::string loop = "OPENQASM 3.0; qubit q; for int i in [0:1999] { h q; }";
  const struct {
    Json request;
    std::optional<std::uint64_t> work;
  } cases[] = {
      {{{"to", "qasm"}, {"program_base64", jeff["program_base64"]}}, std::nullopt},
      {{{"to", "scripted"}, {"program", kBellProgram}}, std::nullopt},
      {{{"to", "qir"}, {"program", loop}, {"check", false}}, std::nullopt},
      {{{"to", "qir"}, {"program", "OPENQASM 3.0; qubit q; foo q;"}}, 0},
      // Read and written, four steps; OpenQASM to OpenQASM checks nothing.
      {{{"to", "qir"}, {"program", kBellProgram}, {"check", false}}, 4 * kConversionStepWork},
      {{{"to", "qasm"}, {"program", kBellProgram}}, 4 * kConversionStepWork},
  };
  for (const auto& c : cases) {
    const auto read = read_request(registry, c.request);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(request_work(registry, *read, 1'000), c.work) << c.request.dump();
  }
}

TEST(ConvertRequest, TheSourceIsDetectedFromItsBytes) {
  const registry::Registry& registry = registry::builtins();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {kBellProgram, "qasm"},
      {"define void @main() { call void @__quantum__qis__h__body(ptr null) }", "qir"},
      {"// __quantum__ is only mentioned\nOPENQASM 3.0;", "qasm"},
      {std::string("OPENQASM\0", 9), "jeff"},
      {"\xFF\xFE", "jeff"},
  };
  for (const auto& [bytes, name] : cases) EXPECT_EQ(detected(registry, bytes).name(), name) << bytes;
}

TEST(ConvertCheck, DistributionsDifferOnlyBeyondOneBillionth) {
  EXPECT_EQ(compared({{"0", 0.0}, {"1", 1.0}}, {{"0", 1e-9}, {"1", 1.0}})["verdict"], "equivalent");
  EXPECT_EQ(compared({{"00", 0.5}, {"11", 0.5}}, {{"00", 0.5}, {"01", 2e-9}, {"11", 0.5}})["why"],
            "the outcome 01 has probability 0.000000000 in one and 0.000000002 in the other");
  EXPECT_EQ(compared({{"1", 0.5}}, {{"0", 0.5}})["why"],
            "the outcome 0 has probability 0.000000000 in one and 0.500000000 in the other");
  const auto bell = distribution(kBellProgram);
  ASSERT_TRUE(bell.has_value());
  ASSERT_EQ(bell->size(), 2u);
  EXPECT_NEAR(bell->at("00"), 0.5, 1e-12);
  EXPECT_NEAR(bell->at("11"), 0.5, 1e-12);
}

// A conversion runs as it was read: its request changed after the reading,
// at any depth, changes nothing of what the read request converts.
TEST(ConvertRequest, AConversionRunsAsItWasRead) {
  const registry::Registry& registry = registry::builtins();
  const Json to_qir = {
      {"program", kBellProgram}, {"from", "qasm"}, {"to", "qir"}, {"profile", "base"}, {"check", true}};
  const Json from_bytes = {{"program_base64", encode_base64(kBellProgram)}, {"to", "jeff"}};
  const struct {
    const Json& request;
    const char* pointer;
    Json value;
  } cases[] = {
      {to_qir, "/program", kMidCircuitProgram},
      {to_qir, "/from", "qir"},
      {to_qir, "/to", "jeff"},
      {to_qir, "/profile", "adaptive"},
      {to_qir, "/check", false},
      {from_bytes, "/program_base64", encode_base64(kMidCircuitProgram)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    const std::string expected = converted(c.request).dump();
    ASSERT_EQ(expected.front(), '{') << expected;
    Json altered = c.request;
    auto read = read_request(registry, altered);
    ASSERT_TRUE(read.ok()) << read.error().message;
    altered[Json::json_pointer(c.pointer)] = c.value;
    // The change is one the request, read again, would convert differently.
    EXPECT_NE(converted(altered).dump(), expected);
    const auto answer = convert_read(registry, std::move(read).value());
    EXPECT_EQ(answer.ok() ? answer->dump() : answer.error().message, expected);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats
