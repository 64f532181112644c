// Where providers' credentials are kept: one owner-only file per provider,
// or the desktop's secret service through its `secret-tool` program. Every
// operation checks the provider's name first, so that no name reaches a
// path or a program's arguments unless it is one the provider list allows.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur_qpu::registry {

class Store {
 public:
  virtual ~Store() = default;
  // The credential kept for the provider; none when there is none.
  virtual kiv_zuverur::Result<std::optional<std::string>> get(std::string_view name) const = 0;
  virtual kiv_zuverur::Status set(std::string_view name, std::string_view credential) const = 0;
  // Removing what is not there succeeds.
  virtual kiv_zuverur::Status remove(std::string_view name) const = 0;
};

// One file per provider, named like it, in `dir` (owner-only: 0700 for the
// folder, 0600 for the files). The content is the credential, byte for byte.
class FileStore : public Store {
 public:
  explicit FileStore(std::filesystem::path dir) : dir_(std::move(dir)) {}
  const std::filesystem::path& dir() const { return dir_; }

  // A file that is a link, is not this user's, or that others may read is
  // refused, never read.
  kiv_zuverur::Result<std::optional<std::string>> get(std::string_view name) const override;
  kiv_zuverur::Status set(std::string_view name, std::string_view credential) const override;
  kiv_zuverur::Status remove(std::string_view name) const override;

 private:
  std::filesystem::path dir_;
};

// The desktop secret service, one `program` child per operation; each
// credential is the item of service "kiv-quantum-provider" and the
// provider's name as its account.
class SecretService : public Store {
 public:
  explicit SecretService(std::filesystem::path program) : program_(std::move(program)) {}
  const std::filesystem::path& program() const { return program_; }

  kiv_zuverur::Result<std::optional<std::string>> get(std::string_view name) const override;
  kiv_zuverur::Status set(std::string_view name, std::string_view credential) const override;
  kiv_zuverur::Status remove(std::string_view name) const override;

 private:
  std::filesystem::path program_;
};

// The stores handed to opening a provider: the file store always, the
// secret service when the desktop reaches one and files alone were not asked
// for.
struct Stores {
  FileStore file;
  std::optional<SecretService> keychain;
};

}  // namespace kiv_zuverur_qpu::registry
