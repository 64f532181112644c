/*
 * Checks the configuration document compiled into the program and the values read out of it. The
 * first tests parse the carried text through carried_document and compare its member order, its
 * exact layout and its update key. Others feed hand-written texts to update_key_of and
 * is_semantic_version, and one builds the whole AppConfig and compares its fields with fixed
 * expectations, so a change to the document's version, window or policy has to be made here too.
 */
#include "main/shell/app_config.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;

Json carried_document() {
  // A parse failure is recorded and a null document handed back, so error() supplies the message
  // and value() is read only after success.
  auto document = kiv_zuverur::json::parse(configuration_text());
  EXPECT_TRUE(document.ok()) << document.error().message;
  return document.ok() ? document.value() : Json();
}

// The ordered JSON type iterates in the order of the text, so comparing these vectors checks the
// order of the members as well as their names. The sorted default type would lose that.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(AppConfig, TheCarriedDocumentHoldsItsMembersInOrder) {
  const Json document = carried_document();
  using K = std::vector<std::string>;
  EXPECT_EQ(keys_of(document),
            (K{"$schema", "productName", "version", "identifier", "build", "app", "bundle", "plugins"}));
  EXPECT_EQ(keys_of(document["app"]), (K{"withGlobalShell", "windows", "security"}));
  EXPECT_EQ(keys_of(document["plugins"]["updater"]), (K{"endpoints", "pubkey", "requireSignedVersion", "windows"}));
  EXPECT_EQ(keys_of(document["bundle"]),
            (K{"active", "targets", "icon", "category", "shortDescription", "copyright", "publisher", "homepage",
               "createUpdaterArtifacts", "macOS"}));
  EXPECT_EQ(document["plugins"]["updater"]["endpoints"][0].get<std::string>().substr(0, 8), "https://");
  EXPECT_TRUE(document["plugins"]["updater"]["endpoints"][0].get<std::string>().ends_with("/velmora-desktop/latest.json"));
  EXPECT_EQ(document["bundle"]["icon"].size(), 6u);
  // One member a line, two blanks of indentation, ended by a line end.
  EXPECT_EQ(configuration_text(), document.dump(2) + "\n");
}

TEST(AppConfig, TheUpdateKeyIsTheCarriedMinisignPublicKey) {
  const std::string key = update_key();
  // The length is asserted first because the decoding below rests on it: 152 characters of Base64
  // stand for at most 114 bytes, so a buffer as long as the encoded text is ample.
  ASSERT_EQ(key.size(), 152u);
  EXPECT_EQ(key, carried_document()["plugins"]["updater"]["pubkey"].get<std::string>());
  // Base64 of the key's two-line text: a comment, then "Ed", an 8-byte key id
  // and the 32-byte key, in Base64 again.
  std::string text(key.size(), '\0');
  std::size_t length = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), key.data(), key.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  text.resize(length);
  ASSERT_TRUE(text.starts_with("untrusted comment: ")) << text;
  const std::size_t line_end = text.find('\n');
  // The key is the second line. If no line end follows it, find gives npos and substr takes the
  // rest of the text.
  const std::string key_line = text.substr(line_end + 1, text.find('\n', line_end + 1) - line_end - 1);
  unsigned char raw[64];
  std::size_t raw_length = 0;
  ASSERT_EQ(sodium_base642bin(raw, sizeof raw, key_line.data(), key_line.size(), nullptr, &raw_length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  // 2 bytes of "Ed", 8 of key id and 32 of key make 42.
  EXPECT_EQ(raw_length, 42u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 2), "Ed");
}

TEST(AppConfig, AnUnusableKeyPathGivesTheEmptyKey) {
  // Covers text that does not parse (the third case lacks its last brace), a wrong type at each
  // level, missing members, a key that is not a string, and an updater outside "plugins".
  for (const char* text : {
           "",
           "not json",
           "{\"plugins\": {\"updater\": {\"pubkey\": \"k\"}}",
           "[]",
           "{}",
           "{\"plugins\": []}",
           "{\"plugins\": {}}",
           "{\"plugins\": {\"updater\": null}}",
           "{\"plugins\": {\"updater\": {}}}",
           "{\"plugins\": {\"updater\": {\"pubkey\": 7}}}",
           "{\"plugins\": {\"updater\": {\"pubkey\": null}}}",
           "{\"updater\": {\"pubkey\": \"k\"}}",
       }) {
    EXPECT_EQ(update_key_of(text), "") << text;
  }
  // A usable key comes back exactly as written, its blanks untrimmed.
  EXPECT_EQ(update_key_of("{\"plugins\": {\"updater\": {\"pubkey\": \" k \"}}}"), " k ");
}

TEST(AppConfig, TheWindowIsBuiltFromTheDocument) {
  auto built = build_config_on_its_thread();
  ASSERT_TRUE(built.ok()) << built.error().message;
  const AppConfig& config = built.value();
  EXPECT_EQ(config.product_name, "Velmora");
  EXPECT_EQ(config.version, "0.9.0");
  EXPECT_EQ(config.identifier, "org.kiv.velmora");
  EXPECT_TRUE(config.global_object);
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Velmora");
  EXPECT_EQ(config.window.width, 1440);
  EXPECT_EQ(config.window.height, 960);
  EXPECT_EQ(config.window.min_width, 720);
  EXPECT_EQ(config.window.min_height, 560);
  // This is the policy before any serving widens it, so it holds neither nonces nor script hashes.
  EXPECT_EQ(config.policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self' ipc: http://ipc.localhost https://jobs.velmora.invalid; worker-src 'self' blob:");
  EXPECT_EQ(config.icon, window_icon());
}

TEST(AppConfig, SemanticVersions) {
  for (const char* good : {"0.1.3", "1.0.0", "10.20.30", "1.0.0-beta.2", "1.0.0+build.5", "1.0.0-rc.1+b7"}) {
    EXPECT_TRUE(is_semantic_version(good)) << good;
  }
  // Rejected are too few or too many numbers, a leading "v", zero or blank, an empty suffix or
  // suffix part, and letters outside ASCII.
  for (const char* bad : {"", "0.1", "0.1.3.4", "v0.1.3", "01.1.3", "0.1.3-", "0.1.3-a..b", "0.1.x", "0..1",
                          "0.1.3-é", " 0.1.3"}) {
    EXPECT_FALSE(is_semantic_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
