/*
 * Checks the parser that turns a JSON object into typed options for sending a request. It yields
 * either the options or a message naming the member at fault, so the tests check ok() before they
 * look at the options. Absent and null members fall back to defaults, while a member of the wrong
 * type fails the whole parse.
 */
#include "transport/send_options.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vorlent::transport {
namespace {

using nlohmann::ordered_json;

TEST(SendRequestOptions, AbsentMembersTakeTheirDefaults) {
  const auto options = parseSendRequestOptions(ordered_json::parse(R"({"url": "https://h/"})"));
  ASSERT_TRUE(options.ok()) << options.message();
  SendRequestOptions expected;
  expected.url = "https://h/";
  // Both sides would share a wrong default from the struct, so the lines below state the important
  // ones outright.
  EXPECT_EQ(*options, expected);
  EXPECT_EQ(options->method, "GET");
  EXPECT_TRUE(options->followRedirects);
  EXPECT_EQ(options->maxRedirects, 10);
  EXPECT_TRUE(options->validateSsl);
}

TEST(SendRequestOptions, ReadsEveryMemberInBothRowForms) {
  // Rows may be given as an object or as a list, and both end up as the same row type in the order
  // written. Numbers and booleans become text, a null or missing value becomes nullopt, and a
  // missing key becomes an empty one. The timeout loses its fraction, from 1500.7 to 1500, and the
  // signal member does not stop the parse.
  const auto options = parseSendRequestOptions(ordered_json::parse(R"({
    "method": "POST", "url": "https://h/p",
    "headers": {"Accept": "a", "X-Count": 3, "X-Flag": true, "X-Null": null},
    "params": [{"key": "q", "value": "x"}, {"key": "n"}, {"value": "no key"}, {"key": "f", "value": 1.5}],
    "timeout_ms": 1500.7, "followRedirects": false, "maxRedirects": 3,
    "autoEncodeUrl": true, "validateSsl": false,
    "body": "hello", "binaryPath": "/tmp/b.bin",
    "formData": [{"key": "f", "value": "/tmp/a.txt", "type": "file", "fileName": "a.txt"}],
    "signal": {}
  })"));
  ASSERT_TRUE(options.ok()) << options.message();
  EXPECT_EQ(options->method, "POST");
  const std::vector<OptionRow> headers = {
      {"Accept", "a"}, {"X-Count", "3"}, {"X-Flag", "true"}, {"X-Null", std::nullopt}};
  EXPECT_EQ(options->headers, headers);
  const std::vector<OptionRow> params = {
      {"q", "x"}, {"n", std::nullopt}, {"", "no key"}, {"f", "1.5"}};
  EXPECT_EQ(options->params, params);
  EXPECT_EQ(options->timeoutMs, 1500);
  EXPECT_FALSE(options->followRedirects);
  EXPECT_EQ(options->maxRedirects, 3);
  EXPECT_EQ(options->autoEncodeUrl, true);
  EXPECT_FALSE(options->validateSsl);
  EXPECT_EQ(options->body, "hello");
  EXPECT_EQ(options->binaryPath, "/tmp/b.bin");
  ASSERT_EQ(options->formData.size(), 1U);
  EXPECT_TRUE(options->formData[0].isFile());
  EXPECT_EQ(options->formData[0].fileName, "a.txt");

  // Written back and read again, nothing changes.
  ordered_json written;
  to_json(written, *options);
  const auto again = parseSendRequestOptions(written);
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(*again, *options);
}

TEST(SendRequestOptions, NullMeansAbsent) {
  // The two flags matter most here: reading null as false would turn off redirects and certificate
  // checks, whose defaults are true.
  const auto options = parseSendRequestOptions(ordered_json::parse(
      R"({"url": "u", "method": null, "followRedirects": null, "validateSsl": null,
          "body": null, "headers": null, "timeout_ms": null})"));
  ASSERT_TRUE(options.ok()) << options.message();
  EXPECT_EQ(options->method, "GET");
  EXPECT_TRUE(options->followRedirects);
  EXPECT_TRUE(options->validateSsl);
  EXPECT_FALSE(options->body.has_value());
}

TEST(SendRequestOptions, WrongTypesNameTheMember) {
  struct Case {
    std::string json;
    std::string error;
  };
  // The message leads to the exact spot: an index for a row in a list, as in headers[0], and the
  // key for a row in an object, as in headers.X. Text is not converted, so "100" is no timeout and
  // "false" is no boolean.
  const std::vector<Case> cases = {
      {R"([])", "SendRequestOptions: expected an object, found a list"},
      {R"({"url": 5})", "SendRequestOptions.url: expected text, found a number"},
      {R"({"timeout_ms": "100"})", "SendRequestOptions.timeout_ms: expected a number, found text"},
      {R"({"followRedirects": "false"})",
       "SendRequestOptions.followRedirects: expected a boolean, found text"},
      {R"({"headers": "Accept: x"})",
       "SendRequestOptions.headers: expected a list of rows or an object, found text"},
      {R"({"headers": [["Accept", "x"]]})",
       "SendRequestOptions.headers[0]: expected an object with key and value, found a list"},
      {R"({"params": [{"key": "a", "value": {"x": 1}}]})",
       "SendRequestOptions.params[0].value: expected text, a number, a boolean or null, found an "
       "object"},
      {R"({"headers": {"X": [1]}})",
       "SendRequestOptions.headers.X: expected text, a number, a boolean or null, found a list"},
      {R"({"body": {"a": 1}})", "SendRequestOptions.body: expected text, found an object"},
      {R"({"formData": {}})", "SendRequestOptions.formData: expected a list, found an object"},
  };
  for (const Case& c : cases) {
    const auto options = parseSendRequestOptions(ordered_json::parse(c.json));
    ASSERT_FALSE(options.ok()) << c.json;
    EXPECT_EQ(options.message(), c.error) << c.json;
  }
  const auto badRow = parseSendRequestOptions(ordered_json::parse(R"({"formData": [{"key": 1}]})"));
  ASSERT_FALSE(badRow.ok());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix with
  // the row's index and leaves the rest of the wording open.
  EXPECT_EQ(badRow.message().rfind("SendRequestOptions.formData[0]: ", 0), 0U) << badRow.message();
}

}  // namespace
}  // namespace vorlent::transport
