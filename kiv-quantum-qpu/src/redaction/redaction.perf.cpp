// What removing a target's credentials costs a provider's or model server's
// text: every such text passes through it before anything is shown, stored
// or sealed, and a model server's answer of up to 10 MiB does too. Three
// credentials (a key, an access key id and a secret, as a cloud target holds
// them) over texts that hold none of them, each reading like one kind of
// answer, and over one that echoes them:
//
// - compact JSON; the same echoing each credential every 4 KiB in a few
//   wrappings (base64 of the \/ spelling, hex, Basic over user:\u…);
// - JSON laid out on indented lines with JSON text inside its strings
//   (line breaks and escapes everywhere, as an error page has them);
// - a text that is escapes only (JSON, percent and HTML, nested);
// - one long base64 string of random bytes in a JSON answer (an image or a
//   result file sent inline): one run read at four alignments;
// - a chat answer streamed as events of a few words each: the strings
//   joined in order and by member;
// - prose with quotes, accents and full-width letters;
// - mail and dumps: quoted-printable lines with soft breaks, hex
//   fingerprints set apart by colons, base64 in groups between blanks,
//   style sheet and octal escapes, domain names with xn-- labels, and
//   full-width digits and percent signs (each a layer of its own);
// - a dump of random bytes as hexdump -C writes it: one run of hexadecimal
//   over all its lines, and its column of characters;
// - the same as od -bc writes it: octal bytes, each line's characters
//   under it; and as od -A n -bc writes it, with no offsets, where each
//   line of characters is known by the bytes it spells;
// - the same as od -t u1 -c writes it: decimal bytes, each line's
//   characters under it; and as od -A n -t d2 writes it quoted behind "> ",
//   where each line reads with its first word for an offset and without;
// - records keyed by names of lower-case letters, no two alike, each name
//   decoded to see whether it spells a piece of a credential;
// - records keyed by ids that read as base64, their values in base64 and
//   hexadecimal: every string read in its own layers over the joints;
// - a hostile text of layers nested as deep as they are read (base64 of
//   base64 of escaped JSON, percent of percent, entities), none holding a
//   credential, so that every layer is read to its end.
//
// Each kind is read in every layer its text carries; the work is bounded by
// kWorkPerByte times the text's length, so a text's cost grows with its
// length whatever it holds. Figures are in this folder's README: 10 MiB in
// 0.2 to 0.7 s for every kind an answer takes, 0.9 to 1.3 s for the hostile
// one and for mail and dumps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "redaction.hpp"
#include "wrappings.test.hpp"

namespace kiv_zuverur_qpu::redaction {
namespace {

namespace wrap = kiv_zuverur_qpu::testing::wrap;

const std::vector<std::string_view> kSecrets = {"Zq7-SECRET tok/en+9=X!", "AKIAEXAMPLEKEY0001",
                                                "wJalrXUtnFEMI/K7MDENG+bPxRfiCY"};

enum Text : std::int64_t {
  kCompact = 0,
  kEchoing = 1,
  kPretty = 2,
  kEscaped = 3,
  kBlob = 4,
  kStream = 5,
  kProse = 6,
  kHostile = 7,
  kMail = 8,
  kDump = 9,
  kEncodedNames = 10,
  kOctalDump = 11,
  kWordNames = 12,
  kBareOctalDump = 13,
  kDecimalDump = 14,
  kQuotedDecimalDump = 15,
};

// The same bytes on every run: SplitMix64.
std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < n; ++i) {
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    out[i] = static_cast<char>((z ^ (z >> 31)) & 0xFF);
  }
  return out;
}

// Text of about `bytes` bytes of the kind.
std::string answer_text(std::size_t bytes, Text kind) {
  std::string text;
  const std::string piece = R"({"id":"job-0001","status":"done","note":"queued on device lab-7 at 12:00"},)";
  const std::string echoed = R"({"echo":")" + wrap::base64(wrap::json_string(std::string(kSecrets[0]))) + " " +
                             wrap::hex(std::string(kSecrets[1])) + " Basic " +
                             wrap::base64("u:" + wrap::json_unicode(std::string(kSecrets[2]))) + R"("},)";
  const std::string pretty =
      "{\r\n  \"id\": \"job-0001\",\r\n  \"status\": \"done\",\r\n  \"body\": \"{\\\"url\\\":\\\"https:\\/\\/lab.test\\/v1\\\"}\"\r\n},\r\n";
  const std::string escaped = R"(\u0071\u0075\u0065%75%65\/\u0064+&#x71;&amp;%2541)";
  const std::string prose =
      "The \"Bell pair\" ran on lab-7: caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9, \xEF\xBC\xA6\xEF\xBC\xB5\xEF\xBC\xAC"
      "\xEF\xBC\xAC width; counts 00 and 11 agree.\n";
  std::string hostile;
  {
    const std::string inner = R"({"note":"nothing secret at all \/ here","n":1})";
    hostile = wrap::base64(wrap::base64(wrap::json_string(inner))) + " " +
              wrap::each_byte(wrap::each_byte("no credential here", "%%%02x"), "%%%02X") + " " +
              wrap::each_byte("plain words", "&#x%02x;") + " " + wrap::hex(wrap::base64(inner)) + "\n";
  }
  const std::string mail =
      "Subject: =?utf-8?q?caf=C3=A9?= run on lab-7 =3D done, see https://xn--caf-dma.example/v1 and ab=\r\n"
      "cd; fp 3a:7f:09:c4:5e:21:88:b0:17:d2 key 9f 3c 41 0a; "
      "aGVs bG8g d29y bGQh ZnJv bSBs YWIt Nw== \\63 \\61 \\146\\145 "
      "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x85\xEF\xBC\x93\xEF\xBC\x94 ok\r\n";
  switch (kind) {
    case kBlob: return R"({"result":")" + wrap::base64(random_bytes(bytes * 3 / 4)) + R"("})";
    case kDump: return wrap::dump(random_bytes(bytes * 16 / 78), wrap::Dump{.middle = true, .bars = true});
    case kWordNames: {
      // Records keyed by names of lower-case letters, no two alike: each
      // name is decoded once to see whether it is a piece of a credential.
      const std::string letters = random_bytes(bytes);
      std::size_t at = 0;
      for (int i = 0; text.size() < bytes; ++i) {
        std::string name;
        for (int k = 0; k < 10; ++k) {
          name += static_cast<char>('a' + static_cast<unsigned char>(letters[at++ % letters.size()]) % 26);
        }
        text += "{\"" + name + "\":\"word " + std::to_string(i) + "\"},";
      }
      return "[" + text + "{}]";
    }
    case kOctalDump: return wrap::od(random_bytes(bytes * 16 / 136), wrap::Od{.cells_under = true});
    case kBareOctalDump:
      return wrap::od(random_bytes(bytes * 16 / 130), wrap::Od{.offsets = false, .cells_under = true});
    case kDecimalDump:
      return wrap::od(random_bytes(bytes * 16 / 144),
                      wrap::Od{.groups = wrap::OdGroups::Unsigned1, .cells_under = true});
    case kQuotedDecimalDump:
      return wrap::quoted(
          wrap::od(random_bytes(bytes * 16 / 59), wrap::Od{.groups = wrap::OdGroups::Signed2, .offsets = false}), "> ");
    case kEncodedNames:
      // Records keyed by ids that read as base64, with values in base64 and
      // hexadecimal: every string read in its layers and followed over its
      // joints.
      for (int i = 0; text.size() < bytes; ++i) {
        const std::string id = wrap::base64(random_bytes(9));
        text += "{\"" + id + "\":\"" + wrap::base64(random_bytes(12)) + "\",\"h\":\"" + wrap::hex(random_bytes(8)) +
                "\",\"n\":" + std::to_string(i) + "},";
      }
      return "[" + text + "{}]";
    case kStream:
      for (int i = 0; text.size() < bytes; ++i) {
        text +=
            "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,"
            "\"delta\":{\"content\":\"word " +
            std::to_string(i) + " \"}}]}\n\n";
      }
      return text;
    default: break;
  }
  while (text.size() < bytes) {
    switch (kind) {
      case kCompact: text += piece; break;
      case kEchoing: text += text.size() % 4096 < piece.size() ? echoed : piece; break;
      case kPretty: text += pretty; break;
      case kEscaped: text += escaped; break;
      case kProse: text += prose; break;
      case kHostile: text += hostile; break;
      case kMail: text += mail; break;
      default: break;
    }
  }
  return text;
}

void BM_Redacted(benchmark::State& state) {
  const std::string text = answer_text(static_cast<std::size_t>(state.range(0)), static_cast<Text>(state.range(1)));
  const Credentials credentials(kSecrets);
  for (auto _ : state) {
    std::string out = redacted(text, credentials);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Redacted)
    ->Args({4 << 10, kCompact})
    ->Args({1 << 20, kCompact})
    ->Args({1 << 20, kEchoing})
    ->Args({10 << 20, kCompact})
    ->Args({10 << 20, kEchoing})
    ->Args({10 << 20, kPretty})
    ->Args({10 << 20, kEscaped})
    ->Args({10 << 20, kBlob})
    ->Args({10 << 20, kStream})
    ->Args({10 << 20, kProse})
    ->Args({10 << 20, kHostile})
    ->Args({10 << 20, kMail})
    ->Args({10 << 20, kDump})
    ->Args({10 << 20, kEncodedNames})
    ->Args({10 << 20, kOctalDump})
    ->Args({10 << 20, kWordNames})
    ->Args({1 << 20, kBareOctalDump})
    ->Args({10 << 20, kBareOctalDump})
    ->Args({1 << 20, kDecimalDump})
    ->Args({10 << 20, kDecimalDump})
    ->Args({1 << 20, kQuotedDecimalDump})
    ->Args({10 << 20, kQuotedDecimalDump})
    ->Args({20 << 20, kPretty})
    ->Args({20 << 20, kProse})
    ->Args({20 << 20, kMail})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
