/*
 * Decides whether a value is a credential and gathers such findings over a whole request. classify
 * tries its checks in a fixed order and returns at the first that matches, so the order decides
 * which reason and confidence are reported. The scan helpers pass it header rows, parameter rows,
 * URL query pairs, authentication fields and the body, and put their own location or path over the
 * one it set where the value came from elsewhere. keepFinding then applies the caller's options.
 * Nothing is kept between calls; findings are appended to one vector in scan order.
 */
#include "secrets/classify.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/percent.h"
#include "platform/text.h"
#include "secrets/entropy.h"
#include "secrets/names.h"
#include "secrets/patterns.h"
#include "secrets/text.h"

namespace vorlent::secrets {
namespace {

// Returns a pointer into the caller's optional, so the context must outlive its use. Null stands
// for both an absent and an empty name.
const std::string* given(const std::optional<std::string>& name) {
  return name && !name->empty() ? &*name : nullptr;
}

// Takes the finding by value, so each branch of classify can start from the same base; location,
// path and key pass through untouched.
SecretFinding verdict(SecretFinding finding, Classification classification, Confidence confidence,
                      Reason reason, std::optional<std::string> pattern = std::nullopt) {
  finding.classification = classification;
  finding.confidence = confidence;
  finding.reason = reason;
  finding.matchedPattern = std::move(pattern);
  return finding;
}

void scanRows(const std::vector<GuardRow>& rows, bool asHeaders, const ScanOptions& options,
              std::vector<SecretFinding>& out) {
  for (const auto& row : rows) {
    // An empty key would make classify treat the value as nameless and place it in the body, so
    // such rows are passed over too.
    if (!row.enabled || row.key.empty() || row.value.empty()) continue;
    SecretFinding finding =
        asHeaders ? classifyHeader(row.key, row.value) : classifyParameter(row.key, row.value);
    if (keepFinding(finding, options)) out.push_back(std::move(finding));
  }
}

// Replaces the location and path that classification derived from a borrowed header name. Without
// a key of its own the finding keeps the one already there: a bearer token ends up with path
// "bearerToken" and key "Authorization".
void addAuth(SecretFinding finding, std::string path, std::optional<std::string> key,
             const ScanOptions& options, std::vector<SecretFinding>& out) {
  finding.location = Location::AuthConfig;
  finding.path = std::move(path);
  if (key) finding.key = std::move(*key);
  if (keepFinding(finding, options)) out.push_back(std::move(finding));
}

void scanAuth(const model::AuthConfig& auth, const ScanOptions& options,
              std::vector<SecretFinding>& out) {
  if (auth.type == "bearer" && auth.bearerToken && !auth.bearerToken->empty()) {
    // Lending the token this header name lets classify apply its header-name check as well as the
    // checks on the content.
    addAuth(classifyHeader("Authorization", *auth.bearerToken), "bearerToken", std::nullopt,
            options, out);
  } else if (auth.type == "basic" && auth.basicAuthModeOrDefault() == "encoded") {
    if (auth.basicAuthToken && !auth.basicAuthToken->empty()) {
      addAuth(classifyHeader("Authorization", *auth.basicAuthToken), "basicAuthToken", std::nullopt,
              options, out);
    }
  } else if (auth.type == "basic" && auth.basicAuthModeOrDefault() == "credentials") {
    const model::BasicAuth basic = auth.basicAuthOrDefault();
    if (!basic.username.empty() && !isVariableReference(basic.username)) {
      // Classified without a name, so only the look of the username itself can make it a finding.
      addAuth(classify(basic.username), "basicAuth.username", "username", options, out);
    }
    if (!basic.password.empty()) {
      SecretFinding finding = classify(basic.password);
      // A literal password is a secret however plain it looks, so the verdict of classify is
      // overwritten. A variable reference is left as classified.
      if (!isVariableReference(basic.password)) {
        finding.classification = Classification::Secret;
        finding.confidence = Confidence::High;
        finding.reason = Reason::KeyNameHeuristic;
      }
      addAuth(std::move(finding), "basicAuth.password", "password", options, out);
    }
  }
  // Not chained to the branches above: an enabled API key is scanned in addition to a bearer or
  // basic credential.
  if (auth.isApiKeyEnabled() && auth.apiKey && !auth.apiKey->value.empty()) {
    // With no key name set, "X-API-Key" stands in for classifying and "apiKey" for reporting.
    const std::string& keyName = auth.apiKey->key;
    addAuth(classifyHeader(keyName.empty() ? "X-API-Key" : keyName, auth.apiKey->value),
            "apiKey.value", keyName.empty() ? "apiKey" : keyName, options, out);
  }
  if (auth.type == "oauth2" && auth.oauth2 && !auth.oauth2->accessToken.empty()) {
    addAuth(classifyHeader("Authorization", auth.oauth2->accessToken), "oauth2.accessToken",
            std::nullopt, options, out);
  }
}

// One value met while walking a body: its parent's node and the step from there to it.
struct JsonNode {
  // An index rather than a pointer, because the node vector reallocates as it grows. kNoParent
  // marks the root.
  std::size_t parent;
  const std::string* member;  // the member name, or null for an array position
  std::size_t index;
};

constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);
// Paths are built only for findings, and the part above this many bytes is shown as "…": a
// hostile body could otherwise make every finding carry a path as long as the body.
constexpr std::size_t kMaxPathBytes = 4096;

// Climbs from the value to the root, collecting segments innermost first, then joins them in
// reverse. For the string in {"a":[{"b":"x"}]} it collects b, [0], a and returns "a[0].b": a dot
// goes before a member name, none before a position. A body that is a single string has the empty
// path.
std::string pathOf(const std::vector<JsonNode>& nodes, std::size_t at) {
  std::vector<std::pair<std::string, bool>> segments;  // text, whether a member name
  std::size_t bytes = 0;
  bool cut = false;
  for (std::size_t i = at; i != kNoParent && nodes[i].parent != kNoParent; i = nodes[i].parent) {
    const JsonNode& node = nodes[i];
    std::string segment;
    if (node.member) {
      segment = *node.member;
    } else {
      // Appended piece by piece: GCC 12's optimiser misreads `"[" + to_string(...)` (-Wrestrict).
      segment.append("[").append(std::to_string(node.index)).append("]");
    }
    // The innermost segment is kept whatever its length, so one very long member name can still
    // exceed the limit.
    if (!segments.empty() && bytes + segment.size() > kMaxPathBytes) {
      cut = true;
      break;
    }
    // The extra byte allows for the dot.
    bytes += segment.size() + 1;
    segments.emplace_back(std::move(segment), node.member != nullptr);
  }
  std::string path = cut ? "\u2026" : "";
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (it->second && !path.empty()) path += '.';
    path += it->first;
  }
  return path;
}

// Walks with a stack of its own: a body is outside input and may nest deeper than the call
// stack would take.
void scanJson(const nlohmann::ordered_json& root, const ScanOptions& options,
              std::vector<SecretFinding>& out) {
  std::vector<JsonNode> nodes{{kNoParent, nullptr, 0}};
  std::vector<std::pair<const nlohmann::ordered_json*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    // Copied out, not bound by reference, since pop_back destroys the entry.
    const auto [value, at] = stack.back();
    stack.pop_back();
    if (value->is_string()) {
      const auto& text = value->get_ref<const std::string&>();
      const std::string* member = nodes[at].member;
      // A string inside an array has no name of its own and is judged by its content alone.
      SecretFinding finding = member ? classifyParameter(*member, text) : classify(text);
      // Only secrets are taken from a body: a value that merely looks random is not listed even
      // with includeLowConfidence. Testing first also spares building a path for the rest.
      if (finding.classification == Classification::Secret && keepFinding(finding, options)) {
        finding.location = Location::Body;
        finding.path = pathOf(nodes, at);
        if (member) finding.key = *member;
        out.push_back(std::move(finding));
      }
    } else if (value->is_object()) {
      // Pushed in reverse so findings come out in document order.
      const std::size_t first = stack.size();
      for (const auto& item : value->items()) {
        // The name lives in the parsed document, so the pointer holds for as long as scanBody
        // keeps that document.
        nodes.push_back({at, &item.key(), 0});
        stack.emplace_back(&item.value(), nodes.size() - 1);
      }
      // Only the entries pushed here are turned round; those waiting from outer levels keep their
      // places. Members a, b become b, a, and a is popped first.
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    } else if (value->is_array()) {
      const std::size_t first = stack.size();
      for (std::size_t i = 0; i < value->size(); ++i) {
        nodes.push_back({at, nullptr, i});
        stack.emplace_back(&(*value)[i], nodes.size() - 1);
      }
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
  }
}

void scanBody(const std::string& body, const ScanOptions& options,
              std::vector<SecretFinding>& out) {
  // With exceptions switched off, text that is not JSON comes back as a discarded value instead of
  // throwing.
  const auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
  if (!parsed.is_discarded()) {
    scanJson(parsed, options, out);
    return;
  }
  // Other text is judged whole, as one value. With no name to go by, only an auth scheme or a
  // known token can make it a secret.
  SecretFinding finding = classify(body);
  if (finding.classification == Classification::Secret && finding.confidence == Confidence::High) {
    finding.location = Location::Body;
    finding.path = "body";
    out.push_back(std::move(finding));
  }
}

}  // namespace

// Works on the trimmed value and on one name at most: a header name wins over a parameter name,
// and that over a variable name. The name also fixes the location, path and key of the result. If
// no check matches, the base finding is returned with its default verdict.
SecretFinding classify(std::string_view value, const ClassifyContext& context) {
  const std::string_view t = platform::trim(value);
  const std::string* header = given(context.headerName);
  const std::string* param = header ? nullptr : given(context.paramName);
  const std::string* variable = header || param ? nullptr : given(context.variableName);

  SecretFinding base;
  base.location = header     ? Location::Header
                  : param    ? Location::QueryParam
                  : variable ? Location::EnvVariable
                             : Location::Body;
  const std::string* name = header ? header : param ? param : variable;
  if (name != nullptr) {
    base.path = *name;
    base.key = *name;
  }

  if (t.empty()) return base;
  // Must come before the name checks; otherwise a placeholder in a sensitive header would be
  // reported as the secret itself.
  if (isVariableReference(t)) {
    SecretFinding finding =
        verdict(base, Classification::Config, Confidence::High, Reason::EnvVarReference);
    finding.source = "env_reference";
    return finding;
  }
  // The name alone settles it, with High confidence, whatever the content. The header name is
  // recorded as the matched pattern.
  if (header && isSensitiveHeaderName(*header)) {
    return verdict(base, Classification::Secret, Confidence::High, Reason::HeaderSemantics,
                   *header);
  }
  if (auto scheme = matchAuthScheme(t)) {
    return verdict(base, Classification::Secret, Confidence::High, Reason::AuthScheme,
                   std::move(scheme));
  }
  if (auto token = matchKnownToken(t)) {
    return verdict(base, Classification::Secret, Confidence::High, Reason::KnownTokenPattern,
                   std::move(token));
  }
  // Only the name speaks here, hence Medium. The content checks come first so that a recognised
  // token under the same name is reported as High.
  if (param && isSecretParameterName(*param)) {
    return verdict(base, Classification::Secret, Confidence::Medium, Reason::KeyNameHeuristic,
                   *param);
  }
  if (variable && isSecretVariableName(*variable)) {
    return verdict(base, Classification::Secret, Confidence::Medium, Reason::KeyNameHeuristic,
                   *variable);
  }
  // Last, because it is a guess: Unknown with Low confidence, which keepFinding lists only when
  // includeLowConfidence is set.
  if (looksRandom(t)) {
    return verdict(base, Classification::Unknown, Confidence::Low, Reason::Entropy);
  }
  return base;
}

// The name is tested separately because classify returns before its header-name check when the
// value is blank or a variable reference.
bool isCredentialHeader(std::string_view name, std::string_view value) {
  return isSensitiveHeaderName(name) ||
         classifyHeader(name, value).classification == Classification::Secret;
}

SecretFinding classifyHeader(std::string_view name, std::string_view value) {
  ClassifyContext context;
  context.headerName = std::string(name);
  return classify(value, context);
}

SecretFinding classifyParameter(std::string_view name, std::string_view value) {
  ClassifyContext context;
  context.paramName = std::string(name);
  return classify(value, context);
}

SecretFinding classifyEnvironmentVariable(std::string_view name, std::string_view value) {
  ClassifyContext context;
  context.variableName = std::string(name);
  return classify(value, context);
}

// Location and confidence are filled in for ordinary names too, so callers must go by the
// classification, not by the confidence.
SecretFinding classifyVariableName(std::string_view name) {
  SecretFinding finding;
  finding.confidence = Confidence::Medium;
  finding.location = Location::EnvVariable;
  finding.path = std::string(name);
  finding.key = std::string(name);
  if (!platform::trim(name).empty() && isSecretVariableName(name)) {
    finding.classification = Classification::Secret;
    finding.reason = Reason::KeyNameHeuristic;
  }
  return finding;
}

// A variable reference is Config with High confidence and falls through to the final false, so no
// option lists it.
bool keepFinding(const SecretFinding& finding, const ScanOptions& options) {
  if (finding.classification == Classification::Secret) return true;
  if (finding.classification == Classification::Unknown) return options.includeLowConfidence;
  if (finding.reason == Reason::Entropy && options.skipEntropy) return false;
  if (finding.classification == Classification::Config && finding.confidence == Confidence::Low)
    return options.includeLowConfidence;
  return false;
}

std::vector<std::pair<std::string, std::string>> queryPairs(std::string_view url) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The fragment goes first, so a '?' inside it does not start a query: "a#b?c=d" has no pairs.
  if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  const auto mark = url.find('?');
  if (mark == std::string_view::npos) return pairs;
  std::string_view query = url.substr(mark + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    // Only the first '=' splits. "?a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y); repeated
    // names stay as separate pairs, in order.
    const auto eq = part.find('=');
    const std::string_view name = part.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
    // Form decoding that keeps a broken escape as written: a value is looked into, not
    // rebuilt, so one bad escape must not hide the rest of it.
    pairs.emplace_back(platform::percentDecodeLoose(name, platform::PlusSign::Space),
                       platform::percentDecodeLoose(value, platform::PlusSign::Space));
  }
  return pairs;
}

std::vector<SecretFinding> scanRequest(const GuardRequest& request, const ScanOptions& options) {
  std::vector<SecretFinding> out;
  scanRows(request.headers, true, options, out);
  scanRows(request.params, false, options, out);
  for (const auto& [name, value] : queryPairs(request.url)) {
    SecretFinding finding = classifyParameter(name, value);
    // Tells a parameter found in the URL text from one in the rows. Nothing merges the two, so a
    // secret present in both is listed twice.
    finding.location = Location::UrlPath;
    if (keepFinding(finding, options)) out.push_back(std::move(finding));
  }
  if (request.auth) scanAuth(*request.auth, options, out);
  if (request.body) scanBody(*request.body, options, out);
  return out;
}

}  // namespace vorlent::secrets
