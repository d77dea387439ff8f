#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "io/json_text.h"
#include "model/collection.h"
#include "model/environment.h"
#include "platform/temp_dir.h"

namespace vorlent::workspace::testing {

using platform::testing::readBytes;
using platform::testing::TempDir;
using platform::testing::writeBytes;

// The time every file of the committed expected folder carries.
inline std::chrono::system_clock::time_point fixedNow() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714555800000));
}

// A GitHub token pattern the secret guard recognises in any variable.
inline constexpr const char* kTokenValue = "ghp_0123456789abcdefghijABCDEFGHIJ012345";

inline model::SavedRequest requestFrom(const char* json) {
  auto parsed = model::parseSavedRequest(*io::parseJsonText(json));
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.message());
  return parsed.value();
}

inline model::Environment environmentFrom(const char* json) {
  auto parsed = model::parseEnvironment(*io::parseJsonText(json));
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.message());
  return parsed.value();
}

inline model::SavedRequest simpleRequest(std::string id, std::string name, std::string url) {
  model::SavedRequest request;
  request.id = std::move(id);
  request.name = std::move(name);
  request.request.id = "spec-" + request.id;
  request.request.url = std::move(url);
  return request;
}

// The store side of the committed folder native/tests/data/workspace/small-workspace.
struct SmallWorkspace {
  std::vector<model::Collection> collections;
  std::vector<model::Environment> environments;
};

inline SmallWorkspace smallWorkspace() {
  SmallWorkspace out;
  model::Folder auth;
  auth.id = "f-auth";
  auth.name = "Auth";
  auth.description = "Sign-in flows";
  auth.items.emplace_back(requestFrom(R"({"id":"r-login","name":"Login","request":{
      "id":"spec-login","method":"POST","url":"{{baseUrl}}/login",
      "headers":[{"key":"Content-Type","value":"application/json","enabled":true}],
      "params":[],"pathParams":[],"bodyType":"json",
      "body":{"json":"{\"user\":\"ana\"}","formData":[],"urlencoded":[],"raw":"","binaryPath":""},
      "auth":{"type":"none"}}})"));
  model::Collection users;
  users.id = "c-users";
  users.name = "Users & Orders (v2)";
  users.items.emplace_back(std::move(auth));
  users.items.emplace_back(requestFrom(R"({"id":"r-list","name":"List users","request":{
      "id":"spec-list","method":"GET","url":"{{baseUrl}}/users","headers":[],
      "params":[{"key":"page","value":"2","enabled":true}],"pathParams":[],"bodyType":"none",
      "body":{"json":"","formData":[],"urlencoded":[],"raw":"","binaryPath":""},
      "auth":{"type":"bearer","bearerToken":"{{token}}"}}})"));
  model::Collection cafe;
  cafe.id = "c-cafe";
  cafe.name = "Café ? Tests";
  cafe.description = "Orders from the café";
  out.collections = {users, cafe};

  model::Environment dev;
  dev.id = "e-dev";
  dev.name = "Dev Env";
  dev.variables = model::Variables{{"baseUrl", std::string("https://api.example.com")},
                                   {"greeting", std::string("a b")},
                                   {"winPath", std::string("C:\\new")},
                                   {"quoteMe", std::string("say \"hi\"")},
                                   {"GITHUB_TOKEN", std::string(kTokenValue)},
                                   {"password", model::TypedVariable{"", "secret", "auto", {}}},
                                   {"empty", std::string()}};
  model::Environment empty;
  empty.id = "e-empty";
  empty.name = "Empty";
  out.environments = {dev, empty};
  return out;
}

// Records as JSON text, so a mismatch shows where it is.
template <typename Record>
std::string asJson(const std::vector<Record>& records) {
  return io::dumpIndented(io::Json(records));
}

inline std::filesystem::path expectedFolder() {
  return std::filesystem::path(VORLENT_TEST_DATA_DIR) / "workspace" / "small-workspace";
}

// Relative path to bytes of every file below `root`.
inline std::map<std::string, std::string> filesBelow(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      out[std::filesystem::relative(entry.path(), root).string()] = readBytes(entry.path());
    }
  }
  return out;
}

// Relative path to inode of every file below `root`: an atomic replace gives a file a new one.
inline std::map<std::string, ino_t> inodesBelow(const std::filesystem::path& root) {
  std::map<std::string, ino_t> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0) {
      out[std::filesystem::relative(entry.path(), root).string()] = info.st_ino;
    }
  }
  return out;
}

}  // namespace vorlent::workspace::testing
