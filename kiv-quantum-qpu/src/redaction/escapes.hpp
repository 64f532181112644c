// The character escapes a text may carry, undone one level at a time: a
// service that echoes a credential writes it inside a JSON string (\/,
// \uXXXX, a surrogate pair, the short escapes), inside a URL (%XX, %uXXXX),
// inside HTML (&#x5a;, &#90;, &amp; and the other named forms of ASCII
// punctuation), in a program's string (\xHH, \u{X…}, \UXXXXXXXX, \ooo), a
// style sheet (\76 ), mail (quoted-printable =HH, a header's encoded words
// =?utf-8?B?…?=) or a domain name (an xn-- label of Punycode). Each
// escape undone stands, in the layer, for the whole escape as written; an
// escape written with escapes is undone by the next level.
#pragma once

#include <cstddef>
#include <optional>

#include "text_view.hpp"

namespace kiv_zuverur_qpu::redaction {

// A level of escapes undone.
struct Unescaped {
  View view;
  // Whether an escape other than JSON's \" stood for a quote: the layer then
  // holds strings its text did not show as such (JSON text written in an
  // address, say).
  bool new_quotes = false;
};

// The view with one level of every escape undone; none when no escape
// stands in it.
std::optional<Unescaped> unescaped(const View& view);

// The characters of the JSON string whose content (inside its quotes) is
// bytes [from, to) of `view`, its JSON escapes undone, added to `into`.
void add_string_content(const View& view, std::size_t from, std::size_t to, ViewBuilder& into);

}  // namespace kiv_zuverur_qpu::redaction
