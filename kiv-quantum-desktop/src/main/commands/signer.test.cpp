#include "main/commands/signer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "keys.hpp"
#include "main/commands/call.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

namespace fs = std::filesystem;

TEST(Signer, TheSameIdentityAcrossARestart) {
  std::string pattern = (fs::temp_directory_path() / "velmora-signer-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const kiv_zuverur_cli::keys::Location where{dir / "kiv" / "zuverur-key", false};

  // Each start reads the key file afresh into a state of its own, as the
  // application does; the first start creates it.
  const auto answer_of_a_start = [&] {
    auto key = kiv_zuverur_cli::keys::open_at(where);
    EXPECT_TRUE(key.ok());
    const Velmora state = Velmora::make(key.value(), 1);
    return testing::answer_of(state, "signer", "{}").value_or("");
  };
  const std::string first = answer_of_a_start();
  EXPECT_TRUE(first.starts_with(R"({"did":"did:key:z6Mk)")) << first;
  EXPECT_EQ(answer_of_a_start(), first);
  EXPECT_EQ(signer(testing::test_state()), signer(testing::test_state()));
  EXPECT_NE(signer(testing::test_state()), first);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
