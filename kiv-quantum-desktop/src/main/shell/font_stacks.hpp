// The page's font stacks as the faces installed here resolve them. The web
// engine asks fontconfig for each family a stack names, and under a Chinese
// locale fontconfig answers a name it does not know with the locale's
// proportional face, bound so strongly that the engine takes it for the name:
// a monospace stack whose first names are not installed drew the editor and
// the circuit's text drawing in a proportional face, their columns lost. The
// window therefore gives the page each stack with the faces not installed
// left out and the generic names (which fontconfig resolves by the locale)
// after every installed face.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur_desktop::font_stacks {

// One custom property of the style sheet that names a font stack
// (`--font-mono`), and its families in order, unquoted.
struct FontStack {
  std::string property;
  std::vector<std::string> families;
};

// The stacks a style sheet declares: every custom property whose name begins
// with "--font-", in the order declared (a property declared again keeps its
// first place and takes the later value).
std::vector<FontStack> declared(std::string_view css);

// Whether a family is one of the generic names (serif, sans-serif,
// monospace, cursive, fantasy, system-ui, emoji, math), case ignored.
bool generic(std::string_view family);

// The stack's installed faces in its order, then its generic names in its
// order; a name that is neither goes.
std::vector<std::string> resolved(const FontStack& stack, const std::function<bool(std::string_view)>& installed);

// A user style sheet that gives the page's root each stack resolved, over
// the page's own declarations; empty when `css` declares none.
std::string style_sheet(std::string_view css, const std::function<bool(std::string_view)>& installed);

}  // namespace kiv_zuverur_desktop::font_stacks
