/*
 * Reads the "--font-" custom properties out of a style sheet and writes a :root rule that narrows
 * each to the families installed. The text loses its comments first, then declared finds each
 * declaration and families_of splits its value into names. For each stack, resolved asks the
 * caller's installed function about every family that is not generic, and style_sheet writes the
 * result back as CSS, quoting and escaping the names that declared had unescaped.
 */
#include "main/shell/font_stacks.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kiv_zuverur_desktop::font_stacks {

namespace {

constexpr std::string_view kStackPrefix = "--font-";

std::string without_comments(std::string_view css) {
  std::string kept;
  kept.reserve(css.size());
  for (std::size_t at = 0; at < css.size();) {
    if (css.compare(at, 2, "/*") == 0) {
      const std::size_t end = css.find("*/", at + 2);
      // A comment that is never closed swallows the rest of the sheet.
      if (end == std::string_view::npos) break;
      at = end + 2;
      kept += ' ';
      continue;
    }
    kept += css[at++];
  }
  return kept;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; }

// The families of a declaration's value: quoted names unescaped, unquoted
// ones with their blanks made single.
std::vector<std::string> families_of(std::string_view value) {
  std::vector<std::string> families;
  std::string current;
  bool quoted = false;
  // Ends one family at a comma or at the end of the value. An unquoted "  Fira   Code " becomes
  // "Fira Code", a quoted name keeps its blanks, and an empty name is dropped.
  auto close = [&] {
    std::string name = current;
    if (!quoted) {
      std::string single;
      for (char c : name) {
        if (space(c)) {
          if (!single.empty() && single.back() != ' ') single += ' ';
        } else {
          single += c;
        }
      }
      while (!single.empty() && single.back() == ' ') single.pop_back();
      name = single;
    }
    if (!name.empty()) families.push_back(name);
    current.clear();
    quoted = false;
  };
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char c = value[at];
    if (c == '"' || c == '\'') {
      quoted = true;
      current.clear();
      for (++at; at < value.size() && value[at] != c; ++at) {
        // A backslash makes the next character part of the name, so an escaped quote does not end
        // it.
        if (value[at] == '\\' && at + 1 < value.size()) ++at;
        current += value[at];
      }
      continue;
    }
    if (c == ',') {
      close();
      continue;
    }
    // Between a closing quote and the next comma nothing is added to the name.
    if (!quoted) current += c;
  }
  close();
  return families;
}

std::string lower(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

std::string css_string(std::string_view family) {
  std::string text = "\"";
  for (char c : family) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"";
}

}  // namespace

std::vector<FontStack> declared(std::string_view css) {
  const std::string text = without_comments(css);
  std::vector<FontStack> stacks;
  for (std::size_t at = text.find(kStackPrefix); at != std::string::npos; at = text.find(kStackPrefix, at + 1)) {
    // A declaration starts a block's item, never a use inside var().
    std::size_t before = at;
    while (before > 0 && space(text[before - 1])) --before;
    if (before > 0 && text[before - 1] != '{' && text[before - 1] != ';') continue;
    std::size_t end = at + kStackPrefix.size();
    while (end < text.size() && name_char(text[end])) ++end;
    std::size_t colon = end;
    while (colon < text.size() && space(text[colon])) ++colon;
    // A bare "--font-" without a further name, or a name no colon follows, is not a declaration.
    if (colon >= text.size() || text[colon] != ':' || end == at + kStackPrefix.size()) continue;
    std::size_t stop = colon + 1;
    // The value ends at the first ";" or "}" outside quotes, so a family written "A;B" stays
    // whole.
    for (char quote = 0; stop < text.size(); ++stop) {
      const char c = text[stop];
      if (quote != 0) {
        if (c == '\\') ++stop;
        else if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == ';' || c == '}') {
        break;
      }
    }
    FontStack stack{text.substr(at, end - at), families_of(std::string_view(text).substr(colon + 1, stop - colon - 1))};
    auto same = std::find_if(stacks.begin(), stacks.end(),
                             [&](const FontStack& seen) { return seen.property == stack.property; });
    if (same != stacks.end()) {
      // A repeated property keeps its first place in the list but takes the families of the later
      // declaration.
      same->families = std::move(stack.families);
    } else {
      stacks.push_back(std::move(stack));
    }
  }
  return stacks;
}

bool generic(std::string_view family) {
  static constexpr std::array<std::string_view, 8> kGeneric{"serif",   "sans-serif", "monospace", "cursive",
                                                            "fantasy", "system-ui",  "emoji",     "math"};
  const std::string folded = lower(family);
  return std::find(kGeneric.begin(), kGeneric.end(), folded) != kGeneric.end();
}

// Installed faces keep their order and the generics move behind them all: Inter, serif, Fira Code
// gives Inter, Fira Code, serif when both faces are installed. A generic matches something on its
// own, so a face listed after it would hardly be reached.
std::vector<std::string> resolved(const FontStack& stack, const std::function<bool(std::string_view)>& installed) {
  std::vector<std::string> faces;
  std::vector<std::string> generics;
  for (const std::string& family : stack.families) {
    if (generic(family)) {
      generics.push_back(family);
    } else if (installed(family)) {
      faces.push_back(family);
    }
  }
  faces.insert(faces.end(), generics.begin(), generics.end());
  return faces;
}

std::string style_sheet(std::string_view css, const std::function<bool(std::string_view)>& installed) {
  const std::vector<FontStack> stacks = declared(css);
  // No declared stack gives an empty string, whereas stacks that all resolve to nothing still give
  // an empty :root rule.
  if (stacks.empty()) return {};
  std::string sheet = ":root {\n";
  for (const FontStack& stack : stacks) {
    std::string list;
    for (const std::string& family : resolved(stack, installed)) {
      if (!list.empty()) list += ", ";
      // Generic names must stay unquoted, because CSS reads a quoted "serif" as the name of a font
      // family.
      list += generic(family) ? lower(family) : css_string(family);
    }
    // A stack left with nothing keeps the page's own.
    if (list.empty()) continue;
    // With !important this value wins over the page's normal declaration, whichever sheet comes
    // later.
    sheet += "  " + stack.property + ": " + list + " !important;\n";
  }
  return sheet + "}\n";
}

}  // namespace kiv_zuverur_desktop::font_stacks
