#pragma once

// The records' headers name the JSON type without pulling in the whole library; only the .cpp
// files that read or write JSON include <nlohmann/json.hpp>.
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace vorlent::model {

using ordered_json = nlohmann::ordered_json;

// Members of a JSON object that this version does not know, in their original order. Records
// carry them so that a file written by another version survives being read and saved here.
// Empty (no allocation) for the usual record that has none.
class Extra {
 public:
  Extra() noexcept;
  explicit Extra(const ordered_json& members);
  Extra(const Extra& other);
  Extra(Extra&& other) noexcept;
  Extra& operator=(const Extra& other);
  Extra& operator=(Extra&& other) noexcept;
  ~Extra();

  [[nodiscard]] bool empty() const;
  // The kept members as a JSON object, or null when there are none.
  [[nodiscard]] const ordered_json* get() const { return members_.get(); }
  // The kept members for editing; creates an empty object when there are none.
  ordered_json& members();

  friend bool operator==(const Extra& a, const Extra& b);

 private:
  std::unique_ptr<ordered_json> members_;
};

}  // namespace vorlent::model
