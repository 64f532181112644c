#include "main/shell/font_stacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "main/shell/assets.hpp"

namespace kiv_zuverur_desktop::font_stacks {
namespace {

// Installed here: the faces a fresh Debian with the setup's fonts has.
bool debian_faces(std::string_view family) {
  static const std::set<std::string, std::less<>> faces{"DejaVu Sans Mono", "DejaVu Sans", "Noto Sans Mono CJK SC",
                                                        "Noto Sans CJK SC"};
  return faces.contains(family);
}

bool none(std::string_view) { return false; }

TEST(FontStacks, TheStacksASheetDeclaresAreReadWithTheirFamiliesInOrder) {
  const std::string css = R"(/* --font-note: "In a comment", serif; */
:root {
  --stone-950: #0c0a09;
  --font-sans: Inter ,  Segoe   UI, "A \"quoted\" face", system-ui;
  --font-mono: 'Mono; One', monospace
}
.x { font-family: var(--font-mono, monospace); }
:root { --font-sans: "Later", sans-serif; })";
  const std::vector<FontStack> stacks = declared(css);
  ASSERT_EQ(stacks.size(), 2u);
  EXPECT_EQ(stacks[0].property, "--font-sans");
  EXPECT_EQ(stacks[0].families, (std::vector<std::string>{"Later", "sans-serif"}));
  EXPECT_EQ(stacks[1].property, "--font-mono");
  EXPECT_EQ(stacks[1].families, (std::vector<std::string>{"Mono; One", "monospace"}));
  EXPECT_EQ(declared(R"(:root { --font-sans: Inter ,  Segoe   UI, "A \"quoted\" face", system-ui; })")[0].families,
            (std::vector<std::string>{"Inter", "Segoe UI", "A \"quoted\" face", "system-ui"}));
}

// A name not installed goes, whatever it is (fontconfig would answer it with
// the locale's face); the generic names follow every installed face.
TEST(FontStacks, InstalledFacesComeFirstThenTheGenericNames) {
  struct Case {
    std::vector<std::string> stack;
    std::vector<std::string> resolved;
  };
  for (const Case& c : std::vector<Case>{
           {{"JetBrains Mono", "ui-monospace", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC",
             "monospace"},
            {"DejaVu Sans Mono", "Noto Sans Mono CJK SC", "monospace"}},
           {{"monospace", "DejaVu Sans Mono"}, {"DejaVu Sans Mono", "monospace"}},
           {{"Inter", "-apple-system", "system-ui", "DejaVu Sans", "Noto Sans CJK SC", "sans-serif"},
            {"DejaVu Sans", "Noto Sans CJK SC", "system-ui", "sans-serif"}},
           {{"JetBrains Mono", "Menlo"}, {}},
       }) {
    EXPECT_EQ(resolved(FontStack{"--font-mono", c.stack}, debian_faces), c.resolved) << c.stack.front();
  }
}

TEST(FontStacks, TheStyleSheetGivesEachStackResolvedOverThePagesOwn) {
  const std::string css = R"(:root { --font-mono: "JetBrains Mono", "DejaVu Sans Mono", MONOSPACE;
  --font-sans: "Inter"; --font-odd: "Face \"One\"", serif; })";
  const auto installed = [](std::string_view family) {
    return family == "DejaVu Sans Mono" || family == "Face \"One\"";
  };
  EXPECT_EQ(style_sheet(css, installed),
            ":root {\n"
            "  --font-mono: \"DejaVu Sans Mono\", monospace !important;\n"
            "  --font-odd: \"Face \\\"One\\\"\", serif !important;\n"
            "}\n");
  EXPECT_EQ(style_sheet(".x { color: red; }", installed), "");
}

// The page's own stacks, as the window carries them: on a Debian with the
// setup's fonts the monospace stack begins with a monospace face in every
// locale, and no stack begins with a name of no installed face.
TEST(FontStacks, ThePagesMonospaceStackResolvesToAMonospaceFaceFirst) {
  const std::string tokens = assets::serve("/tokens.css", "").body;
  const std::vector<FontStack> stacks = declared(tokens);
  const auto mono = std::find_if(stacks.begin(), stacks.end(), [](const FontStack& s) { return s.property == "--font-mono"; });
  ASSERT_NE(mono, stacks.end()) << tokens.substr(0, 400);
  const std::vector<std::string> faces = resolved(*mono, debian_faces);
  ASSERT_FALSE(faces.empty());
  EXPECT_EQ(faces.front(), "DejaVu Sans Mono");
  EXPECT_EQ(faces.back(), "monospace");
  for (const FontStack& stack : stacks) {
    const std::vector<std::string> fallback = resolved(stack, none);
    EXPECT_FALSE(fallback.empty()) << stack.property << " has no generic name to fall back on";
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop::font_stacks
