// Canonical JSON text (RFC 8785) and the number texts every content digest
// rests on, the older "first" canonical form that receipts without a "canon"
// member were sealed in, and the exact-number rules applied to results before
// they are sealed; and the job receipts that seal results and check them.
//
// Canonical text: no white space, object members sorted by the UTF-16 code
// units of their names, strings escaped as ECMAScript's JSON.stringify does,
// every number written by ECMAScript's Number-to-String of its double value.
// A NaN or infinite double given to `es_number` is written "null".
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::json {
struct WrittenNumber;
}

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur::engine::receipt {

using Json = nlohmann::ordered_json;

// Appends the canonical text of `value` to `out`.
void write(const Json& value, std::string& out);
// The canonical text of `value` as a new string.
std::string canonical(const Json& value);
// Appends `text` quoted and escaped. Bytes that are not valid UTF-8 are
// written as U+FFFD so that the output is always valid UTF-8.
void write_str(std::string_view text, std::string& out);
// Orders names as sequences of UTF-16 code units, a prefix first: the member
// order of canonical objects.
bool utf16_less(std::string_view a, std::string_view b);
// ECMAScript's Number-to-String (radix 10) of `x`; "null" for NaN and the
// infinities.
std::string es_number(double x);

// The decimal digit string 0.d1d2...dk x 10^n of a positive finite double:
// digits without leading or trailing zeros, at least one.
struct Digits {
  std::string digits;
  int n = 0;
  bool operator==(const Digits&) const = default;
};
// The shortest digits that read back as `x`; among equally short ones the
// nearest to the exact value of `x`, ties to the even last digit.
Digits shortest(double x);
// True when the decimal 0.`digits` x 10^`n` reads back as exactly `x`.
bool reads_as(std::string_view digits, int n, double x);

// Appends `value` in the first canonical form: members in stored order,
// integers by their exact digits, doubles in a Python-like spelling
// ("100.0", "1e-6", "1e+20").
void write_first(const Json& value, std::string& out);

// Exact numbers. A location names one number inside a value: ".name" for an
// object member, "[i]" for an array element, leading full stops removed.
// The walks go depth first in stored order and stop at the first number found.

// Numbers beyond +-(2^53 - 1) are named: integers past it, and doubles whose
// size passes it (each of them a whole number, however it was written:
// 9007199254740993.0 reads as 2^53, 1e19 as itself).
std::optional<std::string> inexact_number(const Json& value);
// Integers whose decimal text fails the whole-number test (no double holds
// them and their digits are not that double's canonical spelling).
std::optional<std::string> inexact_double(const Json& value);

// Preparing a result for its seal.
namespace sealing {
// Replaces every integer that `inexact_double` would name, at any depth, by
// its nearest double. Everything else stays as it is.
void round(Json& value);
}  // namespace sealing

// Job receipts. A receipt is the object {"alg": "ed25519", "canon": "rfc8785",
// "key", "digest", "signature"} a sealed result carries under "receipt": the
// signer's public key, the BLAKE3 digest of the request and the result
// (without its receipt), and the Ed25519 signature of that digest.

// The 32-byte receipt digest over the canonical texts of `request` and
// `result`: the domain tag, the form byte 2, then each text preceded by its
// byte length (unsigned 64-bit, big-endian). `result` must not hold its
// receipt; whatever it holds is covered.
std::array<std::uint8_t, 32> digest(const Json& request, const Json& result);

// The receipt of `result` (without "receipt") for `request`, signed with `key`.
Json seal(const sig::SigningKey& key, const Json& request, const Json& result);

// Rounds `result` for sealing (`sealing::round`), seals it and stores the
// receipt as its member "receipt": in the place of an existing "receipt",
// which the seal never covers, or else as the last member.
void seal_into(const sig::SigningKey& key, const Json& request, Json& result);

// The problem codes of a receipt, in the order found; empty when it is good:
// "receipt_form" alone when the receipt is not well formed; otherwise
// "digest_mismatch" when the digest is not that of `request` and `result`
// (given without "receipt"), then "bad_key" or "bad_signature" when the
// signature does not verify strictly over the receipt's own digest. A receipt
// without "canon" is checked against the first canonical form.
std::vector<std::string> check(const Json& request, const Json& result, const Json& receipt);

// True when `check` finds no problem.
bool verify(const Json& request, const Json& result, const Json& receipt);

// The whole-number test on a number's text: a text that is not a (possibly
// negative) run of digits passes; a run of digits passes when its double
// holds it exactly or when the digits are that double's canonical spelling.
bool whole_and_exact(std::string_view text);

// Deep equality as data: numbers compared as doubles (integers converted to
// their nearest double), object members whatever their order, arrays in order.
bool same(const Json& a, const Json& b);

// The did:key identifier of a receipt's "key": 64 lower-case hexadecimal
// digits that decode to a curve point. Keys the strict verifier would refuse
// (small order, torsion, non-canonical) still get their identifier.
std::optional<std::string> did_of(std::string_view key_hex);

// Refuses (J005) a job request holding a number beyond +-(2^53 - 1), in any
// spelling, naming where it stands ("`seed`: a whole number here must be
// within ..."), then the number: as `written` gives it when that is the
// same place (a reading of the request's text keeps it; null: none), else as
// it is held.
Status exact_request(const Json& request, const json::WrittenNumber* written = nullptr);
// The same refusal's message without its code, which a provider job's
// reader gives as it stands; none when every number is within bounds.
std::optional<std::string> inexact_request(const Json& request, const json::WrittenNumber* written = nullptr);

}  // namespace kiv_zuverur::engine::receipt
