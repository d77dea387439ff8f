// The secret guard judges values that come from servers, files and users: classification, the
// scan of a whole request (URL query, JSON body walk) and every redaction form must take any
// bytes without crashing or hanging. The input's pieces (split at NUL bytes) fill the name, the
// value, a URL and a body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "secrets/classify.h"
#include "secrets/entropy.h"
#include "secrets/export_check.h"
#include "secrets/redact.h"
#include "secrets/secret_guard.h"

namespace {

using namespace vorlent::secrets;  // NOLINT(google-build-using-namespace)

std::vector<std::string> pieces(std::string_view text) {
  std::vector<std::string> out;
  while (out.size() < 4) {
    const std::size_t nul = text.find('\0');
    out.emplace_back(text.substr(0, nul));
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  out.resize(4);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);  // NOLINT
  const auto part = pieces(text);
  const std::string& name = part[0];
  const std::string& value = part[1];

  (void)classify(text);
  (void)classifyHeader(name, value);
  (void)classifyParameter(name, value);
  (void)classifyEnvironmentVariable(name, value);
  (void)classifyVariableName(text);
  (void)shannonEntropy(text);
  (void)maskValue(text);
  (void)placeholderName(text, name);

  GuardRequest request;
  request.url = part[2];
  request.headers = {{name, value, true}};
  request.params = {{value, name, true}};
  request.body = part[3].empty() ? std::string(text) : part[3];
  vorlent::model::AuthConfig auth;
  auth.type = "basic";
  auth.basicAuth = vorlent::model::BasicAuth{name, value, {}};
  auth.apiKeyEnabled = true;
  auth.apiKey = vorlent::model::ApiKeyAuth{name, value, "header", {}};
  request.auth = auth;

  (void)scanRequest(request, {true, false});
  (void)forHistory(request, &request, {name});
  (void)forExport(request);
  for (const auto format :
       {RedactionFormat::Display, RedactionFormat::Placeholder, RedactionFormat::Masked}) {
    (void)redactRequest(request, RowRedaction{format, value, {}});
  }

  vorlent::model::RequestSpec spec;
  spec.url = part[2];
  spec.headers = {vorlent::model::KeyValueRow{name, value, true, {}}};
  spec.auth = auth;
  (void)checkRequestForExport(spec, name);
  return 0;
}
