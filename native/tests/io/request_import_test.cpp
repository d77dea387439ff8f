/*
 * Runs importRequestText over a table of pasted texts in the curl, postman and openapi formats,
 * plus one unknown format. OpenAPI reading is passed in as a function, so a stub here decides
 * which failure comes back and the rows show how the importer keeps, prefixes or replaces its
 * message. A row expects either one exact error text or the URL of the imported request.
 */
#include "io/request_import.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlent::io {
namespace {

using R = Result<model::RequestSpec>;

// Stands in for the specifications core: answers by the first word of the text.
R fakeOpenApi(std::string_view text) {
  if (text.starts_with("invalid")) {
    return R::failure(
        "Invalid OpenAPI specification. Must be a valid OpenAPI 3.x spec in JSON or YAML format.");
  }
  // This message already starts with the prefix the importer adds, and the table expects it back
  // unchanged. The "odd" message below lacks the prefix and comes back with it.
  if (text.starts_with("broken")) return R::failure("OpenAPI parsing error: bad indentation");
  if (text.starts_with("empty"))
    return R::failure("No operations found in the OpenAPI specification");
  // A failure with nothing to show: the table expects the general text "Failed to parse openapi
  // content" in its place.
  if (text.starts_with("silent")) return R::failure("");
  if (text.starts_with("odd")) return R::failure("unexpected end of stream");
  // Any other text succeeds, even a blank one. The blank openapi row can therefore only get its
  // error from a check in the importer itself.
  model::RequestSpec request;
  request.url = "https://api.example.test/pets";
  return R(request);
}

struct Case {
  const char* name;
  std::string_view format;
  std::string text;
  std::string expectedError;  // empty: succeeds
  // Compared only when expectedError is empty. The curl row pastes a URL ending in ?page=2 and
  // expects it without the query.
  std::string expectedUrl;
};

TEST(RequestImport, AnswersEveryFormatWithTheDialogsTexts) {
  const Case cases[] = {
      {"blank curl", "curl", "  \n", "Please enter a cURL command", ""},
      {"blank postman", "postman", "", "Please enter import content", ""},
      {"blank openapi", "openapi", "\t", "Please enter import content", ""},
      {"unknown format", "har", "{}", "Unknown import format: har", ""},
      {"not a curl command", "curl", "wget https://a.test",
       "Invalid cURL command. Command must start with \"curl\"", ""},
      {"curl without url", "curl", "curl -X POST", "No URL found in curl command.", ""},
      {"curl", "curl", "curl -H 'Accept: a/b' 'https://api.example.test/users?page=2'", "",
       "https://api.example.test/users"},
      {"postman not json", "postman", "{nope",
       "Invalid JSON format. Please paste a valid Postman collection or request.", ""},
      {"postman item", "postman",
       R"({"name":"One","request":{"method":"GET","url":{"raw":"https://api.example.test/one"}}})",
       "", "https://api.example.test/one"},
      {"openapi invalid document kept", "openapi", "invalid",
       "Invalid OpenAPI specification. Must be a valid OpenAPI 3.x spec in JSON or YAML format.",
       ""},
      {"openapi parse error not prefixed twice", "openapi", "broken",
       "OpenAPI parsing error: bad indentation", ""},
      {"openapi without operations kept", "openapi", "empty",
       "No operations found in the OpenAPI specification", ""},
      {"openapi other failure prefixed", "openapi", "odd",
       "OpenAPI parsing error: unexpected end of stream", ""},
      {"openapi failure without message", "openapi", "silent", "Failed to parse openapi content",
       ""},
      {"openapi", "openapi", "openapi: 3.0.0", "", "https://api.example.test/pets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const R result = importRequestText(c.format, c.text, fakeOpenApi);
    if (c.expectedError.empty()) {
      // ASSERT ends the whole test at the first failing row, because value() is read right after
      // it.
      ASSERT_TRUE(result.ok()) << result.message();
      EXPECT_EQ(result.value().url, c.expectedUrl);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.message(), c.expectedError);
    }
  }
}

// Unlike curl text without a URL, which fails, this import succeeds with an empty url, so the
// caller has to check for it.
TEST(RequestImport, PostmanRequestWithoutUrlIsReturnedForTheDialogToReport) {
  const R result =
      importRequestText("postman", R"({"name":"x","request":{"method":"GET"}})", fakeOpenApi);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_TRUE(result.value().url.empty());
}

}  // namespace
}  // namespace vorlent::io
