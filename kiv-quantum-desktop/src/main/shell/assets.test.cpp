/*
 * Serves carried files through serve and compares key, body, content type and policy with what the
 * build left in web/dist. Small parsers pull the nonces and directive sources back out of the
 * served text, so the page and its policy can be checked against each other. Since built files are
 * read by relative path, the tests depend on the working directory and on a finished build. The
 * last test calls widen_policy directly with short policies.
 */
#include "main/shell/assets.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "main/shell/app_config.hpp"
#include "main/shell/shell_names.hpp"

namespace kiv_zuverur_desktop::assets {
namespace {

// The configuration is built on the first call only; the function's static keeps the policy for
// the later tests.
const std::string& window_policy() {
  static const std::string policy = main::inner().value().policy;
  return policy;
}

// Every value that follows `opening` up to the next `closing` character.
std::vector<std::string> values_after(const std::string& text, const std::string& opening, char closing) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    const std::size_t from = at + opening.size();
    // Without a closing character find gives npos, and the value runs to the end of the text. For
    // the policy nonces, "'nonce-12' 'nonce-7'" yields 12 and 7.
    found.push_back(text.substr(from, text.find(closing, from) - from));
  }
  return found;
}

std::vector<std::string> page_nonces(const std::string& page) { return values_after(page, "nonce=\"", '"'); }
std::vector<std::string> policy_nonces(const std::string& policy) { return values_after(policy, "'nonce-", '\''); }

// The page with every nonce attribute's value taken out.
std::string without_nonces(std::string page) {
  const std::string opening = "nonce=\"";
  for (std::size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1)) {
    const std::size_t from = at + opening.size();
    // Only the value goes, the attribute and its quotes stay: nonce="12" becomes nonce="". A built
    // page holding placeholders and a served page holding numbers thus become comparable.
    page.erase(from, page.find('"', from) - from);
  }
  return page;
}

// The sources of one directive of a policy, after its name.
std::vector<std::string> directive_sources(const std::string& policy, const std::string& name) {
  std::vector<std::string> sources;
  std::stringstream directives(policy);
  std::string directive;
  // Directives are split at ";" and the blank after it is skipped by the word extraction. The name
  // has to match as a whole word, so asking for "style-src" does not pick up "style-src-elem".
  while (std::getline(directives, directive, ';')) {
    std::stringstream words(directive);
    std::string word;
    words >> word;
    if (word != name) continue;
    while (words >> word) sources.push_back(word);
  }
  return sources;
}

std::string hash_source_of(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The encoded length macro counts the terminating null, which lets the buffer be read as a C
  // string below.
  char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(text) + "'";
}

// The chunks of script the build wrote beside the page, as keys ("/chunks/…js"),
// sorted. The tests run from the repository's root, after the build.
std::vector<std::string> built_chunks() {
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::directory_iterator("web/dist/chunks")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".js")) keys.push_back("/chunks/" + name);
  }
  // Directory iteration has no specified order, while the policy lists the chunks' hashes in the
  // order of their keys.
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string read_built(const std::string& key) {
  std::ifstream file("web/dist" + key, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(Assets, EveryPathFindsAFile) {
  struct Case {
    const char* path;
    const char* key;
    const char* type;
  };
  // The cases walk the steps of choose_key: "/index" is found by adding ".html", "/velmora.css/"
  // by dropping one trailing slash, and "/%76elmora.js" by decoding %76 to "v". Unknown names,
  // "..", a stray percent sign and different letter case all end at the page.
  for (const Case& c : std::vector<Case>{
           {"/", "/index.html", "text/html"},
           {"", "/index.html", "text/html"},
           {"/index.html", "/index.html", "text/html"},
           {"/index", "/index.html", "text/html"},
           {"/velmora.js", "/velmora.js", "text/javascript"},
           {"/worker.js", "/worker.js", "text/javascript"},
           {"/tokens.css", "/tokens.css", "text/css"},
           {"/velmora.css/", "/velmora.css", "text/css"},
           {"/%76elmora.js", "/velmora.js", "text/javascript"},
           {"/pkg/kiv_zuverur_ide.js", "/index.html", "text/html"},
           {"/../velmora.js", "/index.html", "text/html"},
           {"/velmora.js%", "/index.html", "text/html"},
           {"/VELMORA.JS", "/index.html", "text/html"},
       }) {
    const Served served = serve(c.path, window_policy());
    EXPECT_EQ(served.key, c.key) << c.path;
    EXPECT_EQ(served.content_type, c.type) << c.path;
    // A policy accompanies the page and nothing else, so its emptiness must be the exact opposite
    // of the key being the page's.
    EXPECT_EQ(served.policy.empty(), served.key != "/index.html") << c.path;
  }
}

TEST(Assets, EachServingOfThePageCarriesItsOwnNoncesAndNamesExactlyThose) {
  const Served first = serve("/", window_policy());
  const Served second = serve("/index.html", window_policy());
  EXPECT_EQ(first.body.find(shell_names::kStyleNoncePlaceholder), std::string::npos);
  const std::vector<std::string> first_nonces = page_nonces(first.body);
  // Without this check, a page with no nonces at all would let the loops below pass without
  // comparing anything.
  ASSERT_FALSE(first_nonces.empty());
  for (const Served* served : {&first, &second}) {
    const std::vector<std::string> in_page = page_nonces(served->body);
    for (const std::string& nonce : in_page) {
      EXPECT_FALSE(nonce.empty());
      // A nonce is a random 64-bit number written in decimal, hence digits only.
      EXPECT_EQ(nonce.find_first_not_of("0123456789"), std::string::npos) << nonce;
    }
    // Equal vectors mean the same nonces, in the same number and order. The serving loop puts each
    // one into the body and the policy in the same pass.
    EXPECT_EQ(policy_nonces(served->policy), in_page) << served->policy;
    const std::vector<std::string> style = directive_sources(served->policy, "style-src");
    ASSERT_GE(style.size(), 2u);
    // The window's policy already names 'self' here, so widening must not repeat it, and the
    // nonces come after the sources that were there.
    EXPECT_EQ(style[0], "'self'");
    EXPECT_EQ(style[1], "'unsafe-inline'");
  }
  // A nonce reused between servings would defeat its purpose, so the page must not be cached with
  // its nonces filled in.
  for (const std::string& nonce : page_nonces(second.body)) {
    EXPECT_EQ(std::set<std::string>(first_nonces.begin(), first_nonces.end()).count(nonce), 0u) << nonce;
  }
}

TEST(Assets, TheServedHashesAreThoseOfTheServedScripts) {
  const Served page = serve("/", window_policy());
  const std::vector<std::string> sources = directive_sources(page.policy, "script-src");
  const std::string worker = serve("/worker.js", window_policy()).body;
  const std::string main_script = serve("/velmora.js", window_policy()).body;
  // The worker, the main script, then every chunk the page loads on demand.
  std::vector<std::string> expected = {"'self'", hash_source_of(worker), hash_source_of(main_script)};
  const std::vector<std::string> chunks = built_chunks();
  ASSERT_FALSE(chunks.empty());
  // Each hash is computed from the bytes actually served, so a hash table built from different
  // bytes than the carried files shows up here.
  for (const std::string& chunk : chunks) expected.push_back(hash_source_of(serve(chunk, window_policy()).body));
  EXPECT_EQ(sources, expected) << page.policy;
  // The directive is put together again with single blanks and must occur in the policy in exactly
  // that form.
  std::string widened_script = "script-src";
  for (const std::string& source : sources) {
    if (source != "'self'") {
      // "'sha256-" is 8 characters, the Base64 of 32 bytes is 44 and the closing quote is 1,
      // together 53.
      EXPECT_EQ(source.size(), 53u);
    }
    widened_script += " " + source;
  }
  // Everything else of the policy is the window's own, unchanged.
  EXPECT_NE(page.policy.find(widened_script), std::string::npos);
}

TEST(Assets, TheCarriedFilesAreTheBuiltOnes) {
  // The build writes the page into web/dist and carries what it wrote there,
  // every chunk included, each under its own key as a script.
  for (const std::string& chunk : built_chunks()) {
    const Served served = serve(chunk, window_policy());
    EXPECT_EQ(served.key, chunk);
    EXPECT_EQ(served.content_type, "text/javascript");
    EXPECT_TRUE(served.policy.empty()) << chunk;
    const std::string built = read_built(chunk);
    EXPECT_TRUE(served.body == built) << chunk << ": carried " << served.body.size() << " bytes, built " << built.size();
  }
  for (const char* name : {"index.html", "tokens.css", "velmora.css", "velmora.js", "worker.js"}) {
    std::ifstream file(std::string("web/dist/") + name, std::ios::binary);
    // An unopened file would read as empty and show up as a misleading difference in content, so
    // the test stops here with the likely reason.
    ASSERT_TRUE(file) << "the tests run from the repository's root, after the build: " << name;
    std::stringstream bytes;
    bytes << file.rdbuf();
    const Served served = serve(std::string("/") + name, window_policy());
    if (served.key == "/index.html") {
      // The built page still has its placeholders where the served one has numbers, so both sides
      // lose their nonce values before they are compared.
      EXPECT_EQ(without_nonces(served.body), without_nonces(bytes.str()));
    } else {
      // Compared as a whole: a bundle's difference printed in full is a hundred thousand lines.
      EXPECT_TRUE(served.body == bytes.str()) << name << ": carried " << served.body.size()
                                              << " bytes, built " << bytes.str().size();
    }
  }
}

TEST(Assets, WideningAddsSelfWhereMissingAndLeavesOtherDirectives) {
  struct Case {
    const char* policy;
    const char* widened;
  };
  // In the first case both directives lack 'self': it goes in before the existing sources, and a
  // "script-src" without sources gains both additions. The others show that an absent directive is
  // not created, an existing 'self' is not doubled, and "style-src-elem" is not taken for
  // "style-src".
  for (const Case& c : std::vector<Case>{
           {"style-src 'unsafe-inline'; script-src", "style-src 'self' 'unsafe-inline' 'nonce-7'; script-src 'self' 'h'"},
           {"default-src 'self'; img-src data:", "default-src 'self'; img-src data:"},
           {"script-src 'self' 'x'", "script-src 'self' 'x' 'h'"},
           {"style-src-elem 'none'; script-src-elem x", "style-src-elem 'none'; script-src-elem x"},
       }) {
    EXPECT_EQ(widen_policy(c.policy, "'nonce-7'", "'h'"), c.widened) << c.policy;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop::assets
