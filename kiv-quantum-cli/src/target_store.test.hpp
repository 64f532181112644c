// A test fixture for code that reads the device-target folder: a fresh
// temporary folder named by KIV_ZUVERUR_TARGETS, with the other variables
// that choose the folder cleared, and everything put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kiv_zuverur_cli::target_store {

class TargetFolderTest : public ::testing::Test {
 protected:
  static constexpr std::array<const char*, 4> kVariables = {"KIV_ZUVERUR_TARGETS", "XDG_CONFIG_HOME", "HOME",
                                                            "APPDATA"};
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-targets-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    store_ = root_ / "store";
    std::filesystem::create_directory(store_);
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      const char* value = std::getenv(kVariables[i]);
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(kVariables[i]);
    }
    ::setenv("KIV_ZUVERUR_TARGETS", store_.c_str(), 1);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kVariables.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kVariables[i]);
      }
    }
    std::filesystem::remove_all(root_);
  }

  static void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  // A small valid target document of two coupled qubits named `name`.
  static std::string document(const std::string& name) {
    return R"({"format": "kiv.zuverur.target/1", "name": ")" + name +
           R"(", "source": {"format": "hand"}, "qubits": [{"qubit": 0}, {"qubit": 1}],
              "gates": [{"gate": "cz", "qubits": [0, 1], "error": 0.01}], "coupling": [[0, 1]]})";
  }

  std::filesystem::path root_;
  std::filesystem::path store_;
  std::array<std::optional<std::string>, 4> saved_;
};

}  // namespace kiv_zuverur_cli::target_store
