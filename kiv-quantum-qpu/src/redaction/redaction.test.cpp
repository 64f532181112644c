#include "redaction.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json.hpp"
#include "wrappings.test.hpp"

namespace kiv_zuverur_qpu::redaction {
namespace {

namespace wrap = kiv_zuverur_qpu::testing::wrap;

const std::string kGone = "\xE2\x80\xA6";
// A credential with a blank, a slash, a plus and an equals sign in it, and
// letters of both cases: every escape has something to do.
const std::string kKey = "Zq7-SECRET tok/en+9=X!";

std::string redact(std::string_view text, const std::string& key = kKey) { return redacted(text, Credentials({key})); }

std::string unpadded(std::string text) {
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Each byte as "0x" and two digits, `between` them.
std::string hex_array(std::string_view text, std::string_view between) {
  std::string out;
  for (const char c : text)
    out += (out.empty() ? "" : std::string(between)) + wrap::each_byte(std::string(1, c), "0x%02x");
  return out;
}

// What a JSON array of `n` strings of "0x" and a byte shows when they
// spell a credential: the first keeps its "0x".
std::string hex_strings_gone(std::size_t n) {
  std::string out = "[\"0x" + kGone + "\"";
  for (std::size_t i = 1; i < n; ++i) out += ",\"" + kGone + "\"";
  return out + "]";
}

struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

// Every layer a text may carry, alone and one inside another: the
// credential is found under all of them. A layer that only spells
// characters loses the characters that spell it; an encoded run holding it,
// however deep, goes whole.
TEST(Redaction, UnderEveryLayerTheCredentialIsFoundAndGoes) {
  const std::string k = kKey;
  const std::string json = R"({"token":")" + wrap::json_string(k) + R"("})";
  const std::string accented = "cl\xC3\xA9-SECRET-42";
  const std::vector<Case> cases = {
      {"as written", "a " + k + " b", "a " + kGone + " b"},
      {"other letter case", "a ZQ7-secret TOK/EN+9=x! b", "a " + kGone + " b"},
      {"\\/", "a " + wrap::json_string(k) + " b", "a " + kGone + " b"},
      {"\\u of every character", "a " + wrap::json_unicode(k) + " b", "a " + kGone + " b"},
      // A JSON text inside a string inside a string inside a string.
      {"three deep", "a " + wrap::json_string(wrap::json_string(wrap::json_string(k))) + " b", "a " + kGone + " b"},
      {"percent", "q=" + wrap::each_byte(k, "%%%02X") + "&r", "q=" + kGone + "&r"},
      {"percent of percent", "q=" + wrap::each_byte(wrap::each_byte(k, "%%%02x"), "%%%02X") + "&r",
       "q=" + kGone + "&r"},
      {"plus for blank", "q=Zq7-SECRET+tok%2Fen%2B9%3DX%21&r", "q=" + kGone + "&r"},
      {"HTML hex entities", "<p>" + wrap::each_byte(k, "&#x%02x;") + "</p>", "<p>" + kGone + "</p>"},
      {"HTML decimal entities", "<p>" + wrap::each_byte(k, "&#%d;") + "</p>", "<p>" + kGone + "</p>"},
      {"HTML named entities", "<p>Zq7-SECRET tok&sol;en&plus;9&equals;X&excl;</p>", "<p>" + kGone + "</p>"},
      {"\\x escapes", "a " + wrap::each_byte(k, "\\x%02x") + " b", "a " + kGone + " b"},
      {"\\u{} escapes", "a " + wrap::each_byte(k, "\\u{%x}") + " b", "a " + kGone + " b"},
      {"an entity inside a JSON escape", "a Zq7-SECRET tok\\u0026#47;en+9=X! b", "a " + kGone + " b"},
      {"full-width letters", "a " + wrap::full_width(k) + " b", "a " + kGone + " b"},
      {"wrapped and indented", "a Zq7-SEC\r\n    RET tok/en+9=X! b", "a " + kGone + " b"},
      {"zero-width characters",
       "a Zq7-\xE2\x80\x8BSECRET tok/\xC2\xAD"
       "en+9=X! b",
       "a " + kGone + " b"},
      {"base64", "a " + wrap::base64(k) + " b", "a " + kGone + " b"},
      {"base64url", "a " + wrap::base64url(k) + " b", "a " + kGone + " b"},
      {"base64 written after other characters", "a v1/" + wrap::base64("xy" + k) + " b", "a " + kGone + " b"},
      {"Basic of user:credential", "Authorization: Basic " + wrap::base64("kiv:" + k), "Authorization: Basic " + kGone},
      {"Basic over the \\u spelling", "Basic " + wrap::base64("kiv:" + wrap::json_unicode(k)), "Basic " + kGone},
      {"base64 of the \\/ spelling", "a " + wrap::base64(wrap::json_string(k)) + " b", "a " + kGone + " b"},
      {"base64 of JSON text", "a " + wrap::base64(json) + " b", "a " + kGone + " b"},
      {"a token of three dotted parts", "t=eyJhbGciOiJub25lIn0." + wrap::base64url(json) + ".c2ln",
       "t=eyJhbGciOiJub25lIn0." + kGone + ".c2ln"},
      {"base64 of base64", "a " + wrap::base64(wrap::base64(k)) + " b", "a " + kGone + " b"},
      {"base64, percent-encoded", "a=" + wrap::each_byte(wrap::base64(k), "%%%02X") + "&", "a=" + kGone + "&"},
      {"base64 wrapped at a line's end",
       "a " + wrap::base64(k).substr(0, 12) + "\r\n  " + wrap::base64(k).substr(12) + " b", "a " + kGone + " b"},
      {"base64 of UTF-16", "a " + wrap::base64(wrap::utf16le(k)) + " b", "a " + kGone + " b"},
      {"base32", "a " + wrap::base32(k) + " b", "a " + kGone + " b"},
      {"base32 in lower case", "a " + lowered(wrap::base32(k)) + " b", "a " + kGone + " b"},
      {"hex", "a " + wrap::hex(k) + " b", "a " + kGone + " b"},
      {"hex in capitals, after another digit", "a 0x7" + wrap::hex(k, true) + " b", "a 0x" + kGone + " b"},
      {"hex of base64", "a " + wrap::hex(wrap::base64(k)) + " b", "a " + kGone + " b"},
      {"base32 of JSON text", "a " + wrap::base32(json) + " b", "a " + kGone + " b"},
      {"a cut-off head of 20 bytes in base64", "a " + wrap::base64(k.substr(0, 20)) + " b", "a " + kGone + " b"},
      {"hex of base64url", "a " + wrap::hex(wrap::base64url(k)) + " b", "a " + kGone + " b"},
      {"percent of the \\u spelling", "q=" + wrap::each_byte(wrap::json_unicode(k), "%%%02X") + "&r",
       "q=" + kGone + "&r"},
      {"HTML entities inside base64 read from an odd place",
       "a " + wrap::base64("q" + wrap::each_byte(k, "&#x%x;")) + " b", "a " + kGone + " b"},
      {"base32 in lower case without padding", "a " + unpadded(lowered(wrap::base32(k))) + " b", "a " + kGone + " b"},
      {"base32 in the extended-hex alphabet", "a " + wrap::base32hex(k) + " b", "a " + kGone + " b"},
      {"base64 in groups of four, glued to a word", "a model-" + wrap::grouped(wrap::base64(k), 4, " ") + " b",
       "a " + kGone + " b"},
      {"base64 written after another, padded", "a " + wrap::base64("ab") + wrap::base64(k) + " b",
       "a " + wrap::base64("ab") + kGone + " b"},
      {"hex bytes set apart by colons", "fp " + wrap::grouped(wrap::hex(k), 2, ":") + " ok", "fp " + kGone + " ok"},
      {"octal escapes", "a " + wrap::each_byte(k, "\\%03o") + " b", "a " + kGone + " b"},
      {"style sheet escapes", "a " + wrap::each_byte(k, "\\%x ") + "b", "a " + kGone + "b"},
      {"quoted-printable", "a " + wrap::each_byte(k, "=%02X") + " b", "a " + kGone + " b"},
      {"quoted-printable soft line break", "a " + k.substr(0, 9) + "=\r\n" + k.substr(9) + " b",
       "a " + kGone + "=\r\n" + kGone + " b"},
      {"terminal colours between characters", "a " + wrap::grouped(k, 3, "\x1B[31m") + " b", "a " + kGone + " b"},
      {"a line continued after a backslash", "a " + k.substr(0, 11) + "\\\n" + k.substr(11) + " b",
       "a " + kGone + "\\\n" + kGone + " b"},
      {"full-width base64", "a " + wrap::full_width(wrap::base64(k)) + " b", "a " + kGone + " b"},
      {"full-width percent escapes", "a " + wrap::full_width(wrap::each_byte(k, "%%%02X")) + " b", "a " + kGone + " b"},
      {"hex bytes of a program's array", "k = {" + hex_array(k, ", ") + "};", "k = {0x" + kGone + "};"},
      {"hex bytes each after 0x", "a " + wrap::each_byte(k, "0X%02X") + " b", "a 0X" + kGone + " b"},
      {"hex in groups of four", "a " + wrap::grouped(wrap::hex(k), 4, " ") + " b", "a " + kGone + " b"},
      {"hex over lines", "a " + wrap::grouped(wrap::hex(k), 20, "\n") + " b", "a " + kGone + " b"},
      {"base32 in groups joined by dashes", "a " + wrap::grouped(unpadded(wrap::base32(k)), 4, "-") + " b",
       "a " + kGone + " b"},
      {"full-width letters read as Latin-1", "a " + wrap::latin1_misread(wrap::full_width(k)) + " b",
       "a " + kGone + " b"},
      {"a header's encoded words",
       "Subject: =?UTF-8?B?" + wrap::base64(k.substr(0, 11)) + "?=\r\n =?utf-8?q?" +
           wrap::each_byte(k.substr(11), "=%02X") + "?=",
       "Subject: " + kGone},
      {"at the very start", k + " was it", kGone + " was it"},
      {"at the very end", "it was " + k, "it was " + kGone},
  };
  for (const Case& c : cases) EXPECT_EQ(redact(c.text), c.expected) << c.name << ": " << c.text;
  // A credential past ASCII, written as UTF-8 read as Latin-1, alone or
  // JSON-escaped as such.
  EXPECT_EQ(redact("a " + wrap::latin1_misread(accented) + " b", accented), "a " + kGone + " b");
  EXPECT_EQ(redact("a cl\\u00c3\\u00a9-SECRET-42 b", accented), "a " + kGone + " b");
  // Percent escapes of its UTF-16, a letter past Latin-1 among them, in a
  // longer text that is no UTF-16.
  const std::string greek =
      "\xCE\x94"
      "elta-SECRET-42";
  const std::string before =
      R"({"note":"queued on lab-7, the calibration of this morning, its readout checked twice","q":")";
  EXPECT_EQ(redact(before + wrap::each_byte("\x94\x03" + wrap::utf16le("elta-SECRET-42"), "%%%02X") + "\"}", greek),
            before + kGone + "\"}");
  EXPECT_EQ(redact("a CL\xC3\x89-secret-42 b", accented), "a " + kGone + " b");
  // Its letters in other forms: decomposed, as a label of a domain name, and
  // a sharp s written in capitals as "SS".
  EXPECT_EQ(redact("a cle\xCC\x81-SECRET-42 b", accented), "a " + kGone + " b");
  EXPECT_EQ(redact("https://xn--cl-secret-42-ceb.example/", "cl\xC3\xA9-secret-42"), "https://" + kGone + ".example/");
  EXPECT_EQ(redact("a STRASSE-SECRET-42X b",
                   "Stra\xC3\x9F"
                   "e-secret-42x"),
            "a " + kGone + " b");
}

// A credential a server cut in two: two strings side by side, one member of
// two stream events, JSON text in a string, base64 over two events. Each
// piece goes where it stands, and the text keeps its form.
TEST(Redaction, ACredentialCutOverStringsOrEventsGoesFromEachPiece) {
  const std::string k = kKey;
  const std::string b = wrap::base64("kiv:" + k);
  const auto event = [](const std::string& piece) {
    return "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + piece + "\"}}]}\n\n";
  };
  const std::vector<Case> cases = {
      {"two strings of an array", R"(["x Zq7-SEC","RET tok\/en+9=X! y"])", "[\"x " + kGone + "\",\"" + kGone + " y\"]"},
      {"two members", R"({"a":"Zq7-SECRET t","b":"ok/en+9=X!"})", "{\"a\":\"" + kGone + "\",\"b\":\"" + kGone + "\"}"},
      {"two stream events", event("your key is Zq7-SECRE") + event("T tok/en+9=X!.") + "data: [DONE]\n\n",
       event("your key is " + kGone) + event(kGone + ".") + "data: [DONE]\n\n"},
      {"three stream events, escaped", event("Zq7-SE") + event("CRET tok\\/en") + event("+9=X!"),
       event(kGone) + event(kGone) + event(kGone)},
      {"base64 over two events", event(b.substr(0, 10)) + event(b.substr(10)), event(kGone) + event(kGone)},
      {"base64 over three strings between others", "[\"keepme\",\"" + wrap::grouped(b, 9, "\",\"") + "\",\"andme\"]",
       "[\"keepme\",\"" + kGone + "\",\"" + kGone + "\",\"" + kGone + "\",\"" + kGone + "\",\"andme\"]"},
      {"plain events", "data: Zq7-SECRET\n\ndata:  tok/en+9=X!\n\n", "data: " + kGone + "\n\ndata: " + kGone + "\n\n"},
      {"a member's name and its value", R"({"Zq7-SECRET t":"ok/en+9=X!","n":1})",
       "{\"" + kGone + "\":\"" + kGone + "\",\"n\":1}"},
      {"a value and the next member's name", R"({"a":"Zq7-SECRET t","ok/en+9=X!":true})",
       "{\"a\":\"" + kGone + "\",\"" + kGone + "\":true}"},
      {"hex bytes one to a string", "[\"" + hex_array(k, "\",\"") + "\"]", hex_strings_gone(k.size())},
      {"JSON text inside a string", R"({"body":"{\"a\":\"Zq7-SECRET \",\"b\":\"tok\\\/en+9=X!\"}"})",
       "{\"body\":\"{\\\"a\\\":\\\"" + kGone + "\\\",\\\"b\\\":\\\"" + kGone + "\\\"}\"}"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact(c.text), c.expected) << c.name << ": " << c.text;
}

// A credential cut over strings or events with each piece in a layer of its
// own (written plainly, in base64, in hexadecimal, escaped): every piece
// goes, the encoded ones whole, and JSON stays JSON.
TEST(Redaction, ACredentialCutOverStringsInOtherLayersGoesFromEachPiece) {
  const std::string k = kKey;
  const std::string a = k.substr(0, 9);
  const std::string m = k.substr(9, 6);
  const std::string b = k.substr(9);
  const std::string c = k.substr(15);
  const auto event = [](const std::string& piece) {
    return "data: {\"choices\":[{\"delta\":{\"content\":\"" + piece + "\"}}]}\n\n";
  };
  const std::vector<Case> cases = {
      {"a name as written, its value in base64", "{\"" + a + "\":\"" + wrap::base64(b) + "\"}",
       "{\"" + kGone + "\":\"" + kGone + "\"}"},
      {"a name in base64, its value as written", "{\"" + wrap::base64(a) + "\":\"" + b + "\",\"n\":2}",
       "{\"" + kGone + "\":\"" + kGone + "\",\"n\":2}"},
      {"hex then base64url between others", "[\"keep\",\"" + wrap::hex(a) + "\",\"" + wrap::base64url(b) + "\",\"me\"]",
       "[\"keep\",\"" + kGone + "\",\"" + kGone + "\",\"me\"]"},
      {"percent then base32", "{\"" + wrap::each_byte(a, "%%%02X") + "\":\"" + wrap::base32(b) + "\"}",
       "{\"" + kGone + "\":\"" + kGone + "\"}"},
      {"three members: as written, base64, hex",
       "{\"p\":\"" + a + "\",\"q\":\"" + wrap::base64(m) + "\",\"r\":\"" + wrap::hex(c) + "\"}",
       "{\"p\":\"" + kGone + "\",\"q\":\"" + kGone + "\",\"r\":\"" + kGone + "\"}"},
      {"base64 of base64 after a piece as written", "[\"x " + a + "\",\"" + wrap::base64(wrap::base64(b)) + "\"]",
       "[\"x " + kGone + "\",\"" + kGone + "\"]"},
      {"three events: base64, as written, \\u", event(wrap::base64(a)) + event(m) + event(wrap::json_unicode(c)),
       event(kGone) + event(kGone) + event(kGone)},
  };
  for (const Case& c : cases) {
    const std::string out = redact(c.text);
    EXPECT_EQ(out, c.expected) << c.name << ": " << c.text;
  }
  EXPECT_TRUE(kiv_zuverur::json::read(redact(cases[2].text)).ok());
  // Pieces that spell less than a credential's head stay, in any layer.
  const std::string short_pieces = "{\"" + k.substr(0, 6) + "\":\"" + wrap::base64(k.substr(6, 6)) + "\"}";
  EXPECT_EQ(redact(short_pieces), short_pieces);
}

// Escapes of one byte each that write the bytes of another encoding (UTF-16
// or UTF-32, either byte order, one "\u00XX", "%XX" or "&#xXX;" a byte) of a
// credential past ASCII or not.
TEST(Redaction, EscapesOfEachByteOfAnyEncodingAreRead) {
  const std::string accented = "Gr\xC3\xBC\xC3\x9F-\xD0\x96\xCE\x94-SECRET-42";
  for (const std::string& key : {kKey, accented}) {
    const std::vector<Case> cases = {
        {"UTF-16BE, \\u00XX a byte", "a " + wrap::each_byte(wrap::units(key, 2, false), "\\u%04x") + " b",
         "a " + kGone + " b"},
        {"UTF-16LE, \\u00XX a byte", "{\"t\":\"" + wrap::each_byte(wrap::units(key, 2, true), "\\u%04X") + "\"}",
         "{\"t\":\"" + kGone + "\"}"},
        {"UTF-16LE, &#xXX; a byte", "<p>" + wrap::each_byte(wrap::units(key, 2, true), "&#x%x;") + "</p>",
         "<p>" + kGone + "</p>"},
        {"UTF-32LE, \\u00XX a byte", "a " + wrap::each_byte(wrap::units(key, 4, true), "\\u%04x") + " b",
         "a " + kGone + " b"},
        {"UTF-32BE, %XX a byte", "q=" + wrap::each_byte(wrap::units(key, 4, false), "%%%02X") + "&r",
         "q=" + kGone + "&r"},
    };
    for (const Case& c : cases) EXPECT_EQ(redact(c.text, key), c.expected) << c.name << ": " << c.text;
  }
}

// A dump of the credential's bytes (hexdump -C, xxd, od -x, od -t x1,
// hexdump), beginning partway through its first line: the lines whose bytes
// spell it go whole, offsets and character columns with them; the lines
// around, and a dump of other bytes, stay.
TEST(Redaction, ADumpOfTheCredentialLosesTheLinesThatSpellIt) {
  const std::string k = kKey;
  const std::string before = std::string(16, 'a') + "kiv:";
  const std::string after(16, 'z');
  const std::vector<std::pair<const char*, wrap::Dump>> forms = {
      {"hexdump -C", wrap::Dump{.group = 1, .middle = true, .bars = true, .last_offset = true}},
      {"xxd", wrap::Dump{.group = 2, .colon = true}},
      {"xxd -g1", wrap::Dump{.group = 1, .colon = true}},
      {"od -x", wrap::Dump{.group = 2, .swap = true, .octal = true, .characters = false, .last_offset = true}},
      {"od -t x1", wrap::Dump{.group = 1, .octal = true, .characters = false}},
      {"od -t x4", wrap::Dump{.group = 4, .swap = true, .octal = true, .characters = false}},
  };
  for (const auto& [name, form] : forms) {
    const std::string text = wrap::dump(before + k + after, form);
    const std::string out = redact("dump:\n" + text + "end");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    // Bytes 16 to 40 hold "kiv:" and the credential: lines 1 and 2 of 0..3.
    std::string expected = "dump:\n" + lines[0] + "\n" + kGone + "\n" + kGone + "\n";
    for (std::size_t i = 3; i < lines.size(); ++i) expected += lines[i] + "\n";
    EXPECT_EQ(out, expected + "end") << name << ":\n" << text;
    const std::string other = wrap::dump(before + "nothing secret in these bytes" + after, form);
    EXPECT_EQ(redact(other), other) << name;
  }
}

// Dumps in octal, in characters and in decimal (od, od -b, od -c, od -a,
// od -bc, od -xc, od -t x1 -c, od -t u1, od -t d2, hexdump -d, with offsets
// or none: a line of characters under a line of groups shows that line's
// bytes again), in groups of any width or in binary digits (xxd -g 3, xxd
// -b), a dump without offsets quoted as mail quotes it, and a dump's column
// of characters alone, of a credential in ASCII and one past it: the lines
// whose bytes or characters spell it go whole, and no others; the same
// dumps of other bytes stay. A character past ASCII shows in a column of
// characters as a dot, and in od -a without its high bit: the credential
// shows there so.
TEST(Redaction, DumpsOfEveryLayoutLoseTheLinesThatSpellTheCredential) {
  const std::string before = std::string(16, 'a') + "kiv:";
  const std::string after(16, 'z');
  const auto column_alone = [](const std::string& bytes) {
    const std::string dump = wrap::dump(bytes, wrap::Dump{.middle = true, .bars = true});
    std::string out;
    for (std::size_t at = 0; at < dump.size();) {
      const std::size_t end = dump.find('\n', at);
      out += dump.substr(dump.find('|', at), end - dump.find('|', at)) + "\n";
      at = end + 1;
    }
    return out;
  };
  struct Layout {
    const char* name;
    std::function<std::string(const std::string&)> dump;
    std::size_t lines_a_row = 1;  // the text lines that show 16 bytes
    std::string quote{};          // what each line stands behind
  };
  const auto quoted = [](const char* mark, wrap::Od form) {
    return [mark, form](const std::string& b) { return wrap::quoted(wrap::od(b, form), mark); };
  };
  const std::vector<Layout> layouts = {
      {"od -b", [](const std::string& b) { return wrap::od(b, {}); }},
      {"od", [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Words}); }},
      {"od -c", [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Cells}); }},
      {"od -A n -b", [](const std::string& b) { return wrap::od(b, {.offsets = false}); }},
      {"od -A n -c",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Cells, .offsets = false}); }},
      {"od -bc", [](const std::string& b) { return wrap::od(b, {.cells_under = true}); }, 2},
      {"od -xc",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::HexWords, .cells_under = true}); }, 2},
      {"od -A n -bc", [](const std::string& b) { return wrap::od(b, {.offsets = false, .cells_under = true}); }, 2},
      {"od -A n -xc",
       [](const std::string& b) {
         return wrap::od(b, {.groups = wrap::OdGroups::HexWords, .offsets = false, .cells_under = true});
       },
       2},
      {"od -A n -t x1 -c",
       [](const std::string& b) {
         return wrap::od(b, {.groups = wrap::OdGroups::HexBytes, .offsets = false, .cells_under = true});
       },
       2},
      {"od -t x1 -c",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::HexBytes, .cells_under = true}); }, 2},
      {"xxd -g 3", [](const std::string& b) { return wrap::dump(b, {.group = 3, .cut = true, .colon = true}); }},
      {"xxd -b", [](const std::string& b) { return wrap::dump(b, {.bits = true, .colon = true}); }},
      {"hexdump -C, its column alone", column_alone},
      {"od -A n -x",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::HexWords, .offsets = false}); }},
      {"od -a", [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Cells, .named = true}); }},
      {"od -ab", [](const std::string& b) { return wrap::od(b, {.cells_under = true, .named = true}); }, 2},
      {"od -c in a UTF-8 locale",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Cells, .multibyte = true}); }},
      {"od -bc in a UTF-8 locale",
       [](const std::string& b) { return wrap::od(b, {.cells_under = true, .multibyte = true}); }, 2},
      {"od -t u1", [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Unsigned1}); }},
      {"od -A n -t d1",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Signed1, .offsets = false}); }},
      {"od -A n -t u2",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Unsigned2, .offsets = false}); }},
      {"od -t d2", [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Signed2}); }},
      {"od -t u1 -c",
       [](const std::string& b) { return wrap::od(b, {.groups = wrap::OdGroups::Unsigned1, .cells_under = true}); }, 2},
      {"hexdump -d", [](const std::string& b) { return wrap::hexdump_decimal(b); }},
      {"od -A n -t x1 quoted", quoted("> ", {.groups = wrap::OdGroups::HexBytes, .offsets = false}), 1, "> "},
      {"od -A n -x quoted twice", quoted(">> ", {.groups = wrap::OdGroups::HexWords, .offsets = false}), 1, ">> "},
      {"od -A n -c quoted", quoted("| ", {.groups = wrap::OdGroups::Cells, .offsets = false}), 1, "| "},
      {"od -A n -t d2 quoted", quoted("> ", {.groups = wrap::OdGroups::Signed2, .offsets = false}), 1, "> "},
  };
  for (const std::string& k : {kKey, std::string("cl\xC3\xA9-SECRET tok/42")}) {
    for (const Layout& layout : layouts) {
      const std::string text = layout.dump(before + k + after);
      std::vector<std::string> lines;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
      }
      // Bytes 16 to 40 hold "kiv:" and the credential: rows 1 and 2.
      const std::size_t n = layout.lines_a_row;
      std::string expected = "dump:\n";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i >= n && i < 3 * n) {
          if (i % n == 0) expected += layout.quote + kGone + "\n";
        } else {
          expected += lines[i] + "\n";
        }
      }
      EXPECT_EQ(redacted("dump:\n" + text + "end", Credentials({k})), expected + "end") << layout.name << ":\n" << text;
      const std::string other = layout.dump(before + "nothing secret in these bytes" + after);
      EXPECT_EQ(redacted(other, Credentials({k})), other) << layout.name;
    }
  }
  // A credential mostly past ASCII shows too few characters among its dots
  // to be known by them; od -c shows its bytes, as escapes or characters.
  const std::string cyrillic = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-\xD1\x81\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82-2025";
  const std::string dots = column_alone(before + cyrillic + after);
  EXPECT_EQ(redacted(dots, Credentials({cyrillic})), dots);
  for (const wrap::Od form : {wrap::Od{.groups = wrap::OdGroups::Cells, .offsets = false},
                              wrap::Od{.groups = wrap::OdGroups::Cells, .multibyte = true}}) {
    // The credential begins on the first of three lines and ends on the last.
    const std::string text = wrap::od(std::string(12, 'a') + cyrillic, form);
    const std::string last_offset = form.offsets ? text.substr(text.rfind('\n', text.size() - 2) + 1) : "";
    EXPECT_EQ(redacted(text, Credentials({cyrillic})), kGone + "\n" + kGone + "\n" + kGone + "\n" + last_offset)
        << text;
  }
}

// A member's name of lower-case letters alone is most often a word; it is
// joined to the strings beside it when it decodes (base64, base32) to a
// piece of a credential held, and then every piece goes. Such a name beside
// values that do not go on with the credential stays, and so do names of
// words around the credential's tail.
TEST(Redaction, ANameOfLowerCaseLettersJoinsWhenItDecodesToAPiece) {
  struct Key {
    std::string head;    // its base64 is lower-case letters alone
    std::string middle;  // and so is this one's base32
    std::string rest;
  };
  const auto event = [](const std::string& delta) { return "data: {\"choices\":[{\"delta\":{" + delta + "}}]}\n\n"; };
  for (const Key& key : {Key{"v9inwj", "tZk8D", "Qm2-pLx7"}, Key{"\u03A9bzlc", "uf\u00F8C", "-Rk4sT"}}) {
    const std::string k = key.head + key.middle + key.rest;
    const std::string h = wrap::base64(key.head);
    const std::string m = lowered(wrap::base32(key.middle));
    const std::vector<Case> cases = {
        {"a name in base64, its value the rest", "{\"" + h + "\":\"" + key.middle + key.rest + "\"}",
         "{\"" + kGone + "\":\"" + kGone + "\"}"},
        {"a value, then a name in base32 and its value",
         "{\"u\":\"" + key.head + "\",\"" + m + "\":\"" + key.rest + "\"}",
         "{\"u\":\"" + kGone + "\",\"" + kGone + "\":\"" + kGone + "\"}"},
        {"two names in a row", "{\"" + h + "\":{\"" + m + "\":\"" + key.rest + "\"}}",
         "{\"" + kGone + "\":{\"" + kGone + "\":\"" + kGone + "\"}}"},
        {"a stream event's member", event("\"" + h + "\":\"" + key.middle + key.rest + "\"") + "data: [DONE]\n\n",
         event("\"" + kGone + "\":\"" + kGone + "\"") + "data: [DONE]\n\n"},
        {"the name beside another value", "{\"" + h + "\":\"hello world\",\"" + m + "\":\"and more\"}",
         "{\"" + h + "\":\"hello world\",\"" + m + "\":\"and more\"}"},
        {"names of words around the tail", "{\"status\":\"failed\",\"detail\":\"" + key.rest + "\",\"since\":\"noon\"}",
         "{\"status\":\"failed\",\"detail\":\"" + key.rest + "\",\"since\":\"noon\"}"},
    };
    for (const Case& c : cases) EXPECT_EQ(redacted(c.text, Credentials({k})), c.expected) << c.name << ": " << c.text;
  }
}

// A text that reads as JSON still reads after: a credential standing as a
// number becomes the string "…", a trace that reaches into an escape takes
// the escape whole, and the brackets and quotes stay.
TEST(Redaction, JsonTextStaysJson) {
  const std::string digits = "31415926535897932384";
  const std::vector<Case> cases = {
      {"a number", R"({"n":31415926535897932384,"m":2})", R"({"n":")" + kGone + R"(","m":2})"},
      {"a head reaching into an escape", R"(["x3141592653589793\u0032384"])", "[\"x" + kGone + "\"]"},
      {"the credential's own quotes", "[\"31415926535897932384\"]", "[\"" + kGone + "\"]"},
  };
  for (const Case& c : cases) {
    const std::string out = redact(c.text, digits);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_TRUE(kiv_zuverur::json::read(out).ok()) << c.name << ": " << out;
  }
}

// What is not the credential stays: a short piece, other base64, the next
// word after a wrapped header, base64 that shares a few characters, lines
// two by two that are no dump, and a dump of a short piece.
TEST(Redaction, WhatIsNotTheCredentialStays) {
  const std::string stanzas =
      "  the tide is full   the moon lies fair\n  upon the straits    the light is gone\n\n"
      "  come to the window\n   s   w   e   e   t       i   s\n";
  // Numbers set out as a decimal dump's cells, of the credential's bytes.
  std::string numbers;
  std::string log;
  for (std::size_t at = 0; at + 8 <= kKey.size(); at += 8) {
    for (std::size_t i = at; i < at + 8; ++i) numbers += "  " + std::to_string(static_cast<unsigned char>(kKey[i] ^ 1));
    numbers += '\n';
    log += "2027-01-01 00:00:0" + std::to_string(at / 8) + "  " + std::to_string(kKey[at] * 256 + kKey[at + 1]) + " " +
           std::to_string(kKey[at + 2] * 256 + kKey[at + 3]) + "    -12  " + std::to_string(kKey[at + 4]) + "\n";
  }
  const std::string k = kKey;
  const std::vector<Case> cases = {
      {"a piece of 15 bytes", "a " + k.substr(0, 15) + " b", "a " + k.substr(0, 15) + " b"},
      {"other base64", "a " + wrap::base64("another text entirely") + " b",
       "a " + wrap::base64("another text entirely") + " b"},
      {"the next line of a header", "Basic " + wrap::base64("u:" + k) + "\r\nServer: lab",
       "Basic " + kGone + "\r\nServer: lab"},
      {"the words after base64 in groups", "a " + wrap::grouped(wrap::base64(k), 4, " ") + " next word",
       "a " + kGone + " next word"},
      {"a blank where the credential has none", "Zq7-SECRETtok/en+9=X!", "Zq7-SECRETtok/en+9=X!"},
      {"an escape that reads as none", R"(bad \u00zz \ud83d %G1 &#xZZ; x)", R"(bad \u00zz \ud83d %G1 &#xZZ; x)"},
      {"prose in two-line stanzas", stanzas, stanzas},
      {"od -A n -bc of a piece of 15 bytes", wrap::od(k.substr(0, 15), {.offsets = false, .cells_under = true}),
       wrap::od(k.substr(0, 15), {.offsets = false, .cells_under = true})},
      {"a table of numbers", numbers, numbers},
      {"a log of decimal columns", log, log},
      {"quoted numbers", "> 12 34 56 78 are the\n>  1024 2048 4096\n>> 0000 1111 2222\n| 10 | 20 | 30 |\n",
       "> 12 34 56 78 are the\n>  1024 2048 4096\n>> 0000 1111 2222\n| 10 | 20 | 30 |\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact(c.text), c.expected) << c.name;
  // Credentials under 4 bytes are never looked for.
  EXPECT_EQ(redact("abc abc", "abc"), "abc abc");
  EXPECT_EQ(redact("a abcd b", "abcd"), "a " + kGone + " b");
}

// Layers nested past what is read, or more work than a text's share, are
// not read further: what is left unread goes whole rather than being shown.
TEST(Redaction, LayersPastTheirDepthGoWhole) {
  std::string deep = kKey;
  for (unsigned i = 0; i <= kMostEncodedLevels + 1; ++i) deep = wrap::base64(deep);
  EXPECT_EQ(redact("a " + deep + " b"), "a " + kGone + " b");
  std::string escaped = kKey;
  for (unsigned i = 0; i <= kMostEscapeLevels + 1; ++i) escaped = wrap::json_string(escaped) + "\\/";
  EXPECT_EQ(redact(escaped), kGone);
  // Within the depths, other text nested as deep is left as it is.
  std::string other = "nothing secret here at all";
  for (unsigned i = 0; i + 1 < kMostEncodedLevels; ++i) other = wrap::base64(other);
  EXPECT_EQ(redact("a " + other + " b"), "a " + other + " b");
}

// Several credentials at once, one inside another's encoding, and a large
// text with a credential at its end: each is found, and a text holding none
// comes back as it was.
TEST(Redaction, ManyCredentialsOverALargeText) {
  const Credentials credentials({"AKIAEXAMPLEKEY0001", "wJalrXUtnFEMI/K7MDENG+bPxRfiCY", kKey});
  std::string text;
  while (text.size() < (256u << 10)) text += R"({"id":"job-0001","note":"queued on lab-7 \u00e9 \/v1","n":12},)";
  EXPECT_EQ(redacted(text, credentials), text);
  const std::string echoed =
      text + wrap::base64("AKIAEXAMPLEKEY0001:wJalrXUtnFEMI/K7MDENG+bPxRfiCY") + " " + wrap::hex(kKey);
  EXPECT_EQ(redacted(echoed, credentials), text + kGone + " " + kGone);
  EXPECT_TRUE(holds(echoed, credentials));
  EXPECT_FALSE(holds(text, credentials));
  // A run that repeats itself, a credential's encoding among its periods or
  // not, is read by its first periods: found, or left as it is.
  std::string repeated;
  for (int i = 0; i < 2000; ++i) repeated += wrap::base64url(kKey);
  EXPECT_EQ(redacted("a " + repeated + " b", credentials), "a " + kGone + " b");
  std::string ids = "[";
  for (int i = 0; i < 5000; ++i) ids += R"({"id":"job-0001","kind":"done"},)";
  ids += R"({"id":")" + wrap::base64(kKey).substr(0, 12) + R"(","kind":")" + wrap::base64(kKey).substr(12) + R"("}])";
  EXPECT_EQ(redacted(ids.substr(0, ids.rfind(R"({"id":")")) + "{}]", credentials),
            ids.substr(0, ids.rfind(R"({"id":")")) + "{}]");
  EXPECT_TRUE(holds(ids, credentials));
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
