#include "engine/formats/convert.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/formats/base64.hpp"
#include "engine/formats/held.hpp"
#include "engine/formats/mod.hpp"
#include "engine/catalog/registry.hpp"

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

TEST(ConvertRequest, RefusesWhatItCannotRead) {
  const std::string formats = "the formats are qasm, qir, jeff [J003]";
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array(), R"(a conversion is a JSON object: {"to", "program" or "program_base64", "from", "profile", "check"} [J003])"},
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
      {{{"to", "jeff"}, {"program", kBellProgram}, {"profile", "Adaptive_Profile"}}, "a profile is QIR's; jeff takes none [Q720]"},
      {{{"to", "qir"}, {"program_base64", "Q"}}, "program_base64: base64 that ends partway through a byte [J003]"},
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
                        R"(compares (2048); `kiv-quantum equivalent` runs it on its own"})"));
}

// What a conversion wrote is read back within the job's memory, priced at
// 16 bytes a byte, not within the bound for files from outside; a module
// past what the memory holds is returned all the same, its check saying why.
TEST(ConvertRequest, TheReadBackHoldsWithinTheJobsMemory) {
  const registry::Registry& registry = registry::builtins();
  const struct {
    Json request;
    std::string written_member;  // the written program, whose size is priced
    std::string what;
  } cases[] = {
      {{{"to", "qir"}, {"program", kBellProgram}}, "program", "the qir written, read back, against the program read"},
      {{{"to", "jeff"}, {"program", kBellProgram}}, "program_base64",
       "the jeff written, read back, against the program read"},
  };
  for (const auto& c : cases) {
    const Json whole = convert_json_in(registry, c.request).value();
    const std::string& written = whole[c.written_member].get_ref<const std::string&>();
    const std::size_t size = c.written_member == "program" ? written.size() : decode_base64(written).value().size();
    const Json fits = convert_json_in(registry, c.request, kReadBackBytesPerByte * size).value();
    EXPECT_EQ(fits, whole) << c.request;
    const Json over = convert_json_in(registry, c.request, kReadBackBytesPerByte * size - 1).value();
    EXPECT_EQ(over[c.written_member], whole[c.written_member]) << c.request;
    const std::string why = "a module of " + std::to_string(size) + " bytes, more than the " +
                            std::to_string(size - 1) + " a read-back holds within the job's memory of " +
                            std::to_string(kReadBackBytesPerByte * size - 1) + " bytes [Q700]";
    EXPECT_EQ(over["check"], Json({{"what", c.what},
                                   {"verdict", {{"verdict", "unchecked"}, {"how", "none"}, {"why", why}}}}))
        << c.request;
  }
  // QIR read into OpenQASM is written back as QIR for its check, under the same bound.
  const std::string qir = convert_json_in(registry, cases[0].request).value()["program"];
  const Json back = convert_json_in(registry, Json{{"to", "qasm"}, {"program", qir}}, 16).value();
  EXPECT_EQ(back["check"]["what"], "the program read, written back as qir");
  EXPECT_EQ(back["check"]["verdict"]["verdict"], "unchecked");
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

}  // namespace
}  // namespace kiv_zuverur::engine::formats
