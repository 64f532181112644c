// Test helpers for the updater: a throw-away minisign key made with the
// `minisign` program, and a loopback HTTPS server (`openssl s_server`) with a
// throw-away certificate authority, serving the files of a folder.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kiv_zuverur_desktop::update_fixture {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(v >> s) & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    for (int s : {18, 12, 6}) out += kAlphabet[(v >> s) & 63];
    out += "=";
  }
  return out;
}

// Starts a program found on PATH with its output sent to `output` (or
// discarded); gives its process id.
inline pid_t spawn(std::vector<std::string> arguments, const fs::path& folder, const fs::path& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline int run(std::vector<std::string> arguments, const fs::path& folder) {
  const pid_t pid = spawn(std::move(arguments), folder);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh folder, removed afterwards.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "velmora-update-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    if (!path.empty()) fs::remove_all(path);
  }
};

// A minisign key pair without a password, kept in `folder`.
struct Signer {
  fs::path folder;
  std::string name;

  Signer(const fs::path& where, std::string key_name) : folder(where), name(std::move(key_name)) {
    EXPECT_EQ(run({"minisign", "-G", "-W", "-p", name + ".pub", "-s", name + ".key"}, folder), 0);
  }
  // The public key as the configuration carries it: base64 of its text.
  std::string pubkey() const { return base64(slurp(folder / (name + ".pub"))); }
  // The signature text of `file`; `legacy` signs the bytes, not their digest.
  std::string sign(const fs::path& file, const std::string& trusted_comment, bool legacy = false) const {
    const fs::path out = folder / (file.filename().string() + "." + name + ".minisig");
    std::vector<std::string> arguments{"minisign", "-S", "-s", name + ".key", "-m", file.string(), "-x", out.string(),
                                       "-t", trusted_comment};
    if (legacy) arguments.push_back("-l");
    EXPECT_EQ(run(arguments, folder), 0);
    return slurp(out);
  }
};

// `openssl s_server -WWW` on the loopback address, serving `root`'s files
// over HTTPS under a certificate of a throw-away authority.
struct LoopbackServer {
  fs::path authority;
  std::string origin;
  pid_t pid = -1;

  LoopbackServer(const fs::path& keys, const fs::path& root) {
    fs::create_directories(keys);
    fs::create_directories(root);
    authority = keys / "authority.pem";
    const std::string a_key = (keys / "authority.key").string(), s_key = (keys / "server.key").string();
    const std::string request = (keys / "server.csr").string(), certificate = (keys / "server.pem").string();
    const std::string extensions = (keys / "server.ext").string();
    write(extensions, "subjectAltName=IP:127.0.0.1\n");
    EXPECT_EQ(run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", a_key, "-out", authority.string(), "-days", "2", "-subj", "/CN=Velmora test authority"},
                  keys),
              0);
    EXPECT_EQ(run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   s_key, "-out", request, "-subj", "/CN=127.0.0.1"},
                  keys),
              0);
    EXPECT_EQ(run({"openssl", "x509", "-req", "-in", request, "-CA", authority.string(), "-CAkey", a_key,
                   "-CAcreateserial", "-out", certificate, "-days", "2", "-extfile", extensions},
                  keys),
              0);
    const fs::path log = keys / "server.log";
    pid = spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certificate, "-key", s_key, "-WWW"}, root,
                log);
    // The server names its port once it listens.
    for (int i = 0; i < 500 && origin.empty(); ++i) {
      const std::string text = slurp(log);
      const std::size_t at = text.find("ACCEPT 127.0.0.1:");
      const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
      if (end != std::string::npos) {
        origin = "https://" + text.substr(at + 7, end - at - 7);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    EXPECT_FALSE(origin.empty()) << slurp(log);
  }
  ~LoopbackServer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace kiv_zuverur_desktop::update_fixture
