#pragma once
// Where the values of secret-typed variables are kept between runs. They never go into the
// persisted store; each value is keyed "<environment id>:<variable name>".
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/result.h"

namespace vorlent::secrets {

class SecretVault {
 public:
  virtual ~SecretVault() = default;
  virtual Result<std::map<std::string, std::string>> loadAll() = 0;
  virtual Status save(const std::string& key, const std::string& value) = 0;
  // Removing a key that is not there is success.
  virtual Status remove(const std::string& key) = 0;
  // Where the values live, for diagnostics; never a value.
  [[nodiscard]] virtual std::string describe() const = 0;
};

// A JSON object of keys to values in `secrets.json` in the application data directory, readable
// by the owner alone. Every change rewrites the whole file atomically.
class FileSecretVault : public SecretVault {
 public:
  static constexpr const char* kFileName = "secrets.json";

  explicit FileSecretVault(std::filesystem::path dataDir);

  Result<std::map<std::string, std::string>> loadAll() override;
  Status save(const std::string& key, const std::string& value) override;
  Status remove(const std::string& key) override;
  [[nodiscard]] std::string describe() const override;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  // The values on disk, read once. An unreadable file is moved aside (to `secrets.json.unreadable`)
  // so that later saves do not destroy what may still be recovered by hand.
  Result<std::map<std::string, std::string>*> values();
  Status write(const std::map<std::string, std::string>& values);

  std::filesystem::path dataDir_;
  std::filesystem::path path_;
  std::optional<std::map<std::string, std::string>> cache_;
};

}  // namespace vorlent::secrets
