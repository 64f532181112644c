// Runs a program from Debian on bytes the writers produced, as an independent
// check of the outside formats (LLVM's assembler and verifier, capnp).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kiv_zuverur::engine::formats::testing {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

inline bool tool_present(std::string_view tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A fresh temporary file holding `bytes`; the caller removes it.
// `suffix` ends the name (".capnp" for a schema).
inline std::string temp_file_with(std::string_view bytes, std::string_view suffix = "") {
  std::string path = ::testing::TempDir() + "kiv-formats-XXXXXX" + std::string(suffix);
  const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return path;
}

// Writes `bytes` to a fresh temporary file and runs `command` with the file's
// path put where "{}" stands; the file is removed afterwards.
inline ToolRun run_tool_on(std::string_view command, std::string_view bytes) {
  const std::string path = temp_file_with(bytes);
  if (path.empty()) return {};
  std::string line(command);
  const std::size_t at = line.find("{}");
  if (at != std::string::npos) line.replace(at, 2, "'" + path + "'");
  ToolRun run;
  std::FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (p != nullptr) {
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, got);
    run.status = ::pclose(p);
  }
  std::remove(path.c_str());
  return run;
}

// LLVM's own assembler and verifier take the module; skipped where Debian's
// llvm is not installed.
inline void expect_valid_llvm(const std::string& text) {
  if (!tool_present("llvm-as") || !tool_present("opt")) {
    GTEST_SKIP() << "LLVM's tools are not installed (Debian package llvm)";
  }
  const auto assembled = run_tool_on("llvm-as -opaque-pointers {} -o /dev/null", text);
  EXPECT_EQ(assembled.status, 0) << assembled.output << text;
  const auto verified = run_tool_on("opt -opaque-pointers -passes=verify -disable-output {}", text);
  EXPECT_EQ(verified.status, 0) << verified.output << text;
}

}  // namespace kiv_zuverur::engine::formats::testing
