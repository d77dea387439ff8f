/*
 * Sends actions to a RequestSlice and reads the outcome back as JSON, mostly through at, which
 * picks one part of the state by pointer. Tests start from a fresh slice or from loadFixture, and
 * the table-driven ones build a new slice for each case, so no case depends on another. The result
 * of reduce is often checked along with the state: false goes with an action that was refused or
 * had nothing to change. The free functions that find path placeholders and work out the body mode
 * from the headers are also called directly.
 */
#include "store/request_slice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlent::store {
namespace {

using Strings = std::vector<std::string>;

// Throws when the pointer does not resolve, so a missing member ends the test instead of comparing
// as null. Use contains on toJson to check that a member is absent.
Json at(const RequestSlice& slice, const std::string& pointer) {
  return slice.toJson().at(Json::json_pointer(pointer));
}

// A request opened from collection c1, with rows in every list and a per-request setting.
void loadFixture(RequestSlice& slice) {
  // Later tests lean on details here: header B and path row id are switched off, path row old has
  // no placeholder in the URL, and urlencoded and binaryPath are left out of the body. ASSERT_TRUE
  // needs a void function and on failure leaves only this helper, not the calling test.
  ASSERT_TRUE(slice.reduce({"request/loadRequestFromCollection", Json::parse(R"j({
    "request": {"id": "spec", "method": "POST", "url": "https://x.io/users/{id}",
      "headers": [{"key": "A", "value": "1"}, {"key": "B", "value": "2", "enabled": false}],
      "params": [{"key": "keep", "value": "me"}],
      "pathParams": [{"key": "id", "value": "7", "enabled": false}, {"key": "old", "value": "x"}],
      "bodyType": "json", "body": {"json": "{\"a\":1}", "raw": "raw text",
        "formData": [{"key": "f", "value": "v", "type": "text"}]},
      "settings": {"timeout_ms": 500}},
    "sourceInfo": {"collectionId": "c1", "requestId": "r1", "requestName": "Login"}})j")}));
}

TEST(RequestSlice, StartsAsAFreshRequestWithAnIdMadeOnce) {
  RequestSlice slice;
  const Json state = slice.toJson();
  const auto id = state.at("id").get<std::string>();
  EXPECT_EQ(id.size(), 36U);
  // Comparing the text fixes the member order too, and shows that settings and sourceInfo are left
  // out entirely while unset, not written as null.
  EXPECT_EQ(state.dump(),
            R"j({"id":")j" + id + R"j(","method":"GET","url":"","headers":[],)j" +
                R"j("params":[],"pathParams":[],"bodyType":"none","body":{"json":"{}",)j" +
                R"j("formData":[],"urlencoded":[],"raw":"","binaryPath":""},)j" +
                R"j("auth":{"type":"none"}})j");
  EXPECT_EQ(slice.toJson().at("id"), id) << "the id does not change when read again";
  EXPECT_NE(RequestSlice().toJson().at("id"), id);
  EXPECT_EQ(slice.key(), "request");
  EXPECT_TRUE(slice.persisted());
}

// A query with text in it replaces the whole row list, even when it yields no rows: /s?&& ends
// with an empty list. An empty query, as in /p?, or a question mark behind the # leaves the rows
// alone. The {{base}} address keeps its query in the url and the rows stay as well. The fragment
// is cut from the https addresses.
TEST(RequestSlice, TypedAddressesGiveUpTheirQueryAsRows) {
  const Json kept = Json::array({{{"key", "keep"}, {"value", "me"}, {"enabled", true}}});
  const struct {
    const char* typed;
    const char* url;
    // The complete list afterwards, in address order. A name without an equals sign, like c, gets
    // a null value, which is distinct from an empty string.
    Json params;
  } cases[] = {
      {"https://x.io/p?b=1&c&d=%20#top", "https://x.io/p",
       Json::parse(R"j([{"key": "b", "value": "1", "enabled": true},
                        {"key": "c", "value": null, "enabled": true},
                        {"key": "d", "value": " ", "enabled": true}])j")},
      {"{{base}}/a?b=1", "{{base}}/a?b=1", kept},
      {"https://x.io/p?", "https://x.io/p", kept},
      {"https://x.io/p", "https://x.io/p", kept},
      {"https://x.io/p#frag?x=1", "https://x.io/p", kept},
      {"/s?&&", "/s", Json::array()},
      {"/s?q=a+b&bad=%E0%A4&=v&k=%zz&%41=1=2", "/s",
       Json::parse(R"j([{"key": "q", "value": "a b", "enabled": true},
                        {"key": "bad", "value": "%E0%A4", "enabled": true},
                        {"key": "k", "value": "%zz", "enabled": true},
                        {"key": "A", "value": "1=2", "enabled": true}])j")},
      {"/s?e=%F0%9F%98%80&s=%ED%A0%80", "/s",
       Json::parse(R"j([{"key": "e", "value": "😀", "enabled": true},
                        {"key": "s", "value": "%ED%A0%80", "enabled": true}])j")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    RequestSlice slice;
    // This row is there before each address is typed, so the result tells replaced rows from kept
    // ones.
    ASSERT_TRUE(slice.reduce({"request/addQueryParam", {{"key", "keep"}, {"value", "me"}}}));
    EXPECT_TRUE(slice.reduce({"request/setUrlAndExtractParams", c.typed}));
    EXPECT_EQ(at(slice, "/url"), c.url);
    // Decoding turns a plus into a space and %41 into A. Only the first equals sign splits, so
    // %41=1=2 gives the value 1=2, and =v is dropped because its key is empty. Escapes that are
    // malformed or do not form valid UTF-8 stay as typed: %zz, the cut-off %E0%A4, and %ED%A0%80,
    // which would be a lone surrogate. The four bytes of %F0%9F%98%80 are valid and become one
    // character.
    EXPECT_EQ(at(slice, "/params"), c.params);
  }
}

TEST(RequestSlice, PathParamsFollowThePlaceholdersOfTheUrl) {
  RequestSlice slice;
  loadFixture(slice);
  // Double braces mark a variable, so ver gets no row, and neither does notOne, which sits in the
  // query. The repeated {id} yields a single row, placed where it first appears.
  ASSERT_TRUE(slice.reduce({"request/syncPathParamsFromUrl",
                            "https://x.io/{{ver}}/users/{id}/posts/{postId}/{id}?q={notOne}"}));
  EXPECT_EQ(at(slice, "/pathParams"), Json::parse(R"j([
      {"key": "id", "value": "7", "enabled": false},
      {"key": "postId", "value": "", "enabled": true}])j"))
      << "an existing row keeps its value and flag; a gone one is dropped";
  // The address differs from the one before, but it names id and postId in the same order, so the
  // rows come out equal and reduce reports no change.
  EXPECT_FALSE(slice.reduce({"request/syncPathParamsFromUrl", "https://x.io/users/{id}/{postId}"}))
      << "nothing to change";
  // An empty pair of braces gives no name, an inner brace starts the name again so {c{d}} yields
  // d, and the unclosed {e is ignored.
  EXPECT_EQ(pathPlaceholders("/{a}/{{b}}/{}/{c{d}}/{e"), (Strings{"a", "d"}));
}

// Adding a row switches it on even when the payload says otherwise, as header C shows. Updating
// replaces the row instead of merging: header 1 loses its enabled flag because the new row has
// none. A value left out becomes an empty string, while an explicit null is kept.
TEST(RequestSlice, RowActions) {
  const struct {
    const char* type;
    const char* payload;
    // The expected result of reduce. It is false for an index outside the list: 2 and 5 with two
    // headers, -1, and 0 for the urlencoded list, which the fixture leaves empty.
    bool applied;
    // Where to look afterwards. For refused actions it points at fixture data that must still be
    // there.
    const char* pointer;
    // A braced list of pairs that each begin with a string becomes a JSON object, so arrays have
    // to be parsed or built with Json::array.
    Json expected;
  } cases[] = {
      {"request/addHeader",
       R"j({"key": "C", "value": "3", "enabled": false})j",
       true,
       "/headers/2",
       {{"key", "C"}, {"value", "3"}, {"enabled", true}}},
      {"request/updateHeader",
       R"j({"index": 1, "header": {"key": "B2", "value": ""}})j",
       true,
       "/headers/1",
       {{"key", "B2"}, {"value", ""}}},
      {"request/updateHeader", R"j({"index": 2, "header": {"key": "X"}})j", false, "/headers",
       Json::parse(
           R"j([{"key": "A", "value": "1"}, {"key": "B", "value": "2", "enabled": false}])j")},
      {"request/updateHeader", R"j({"index": -1, "header": {"key": "X"}})j", false,
       "/headers/0/key", "A"},
      {"request/removeHeader", "0", true, "/headers/0/key", "B"},
      {"request/removeHeader", "5", false, "/headers/1/key", "B"},
      {"request/addQueryParam",
       R"j({"key": "q"})j",
       true,
       "/params/1",
       {{"key", "q"}, {"value", ""}, {"enabled", true}}},
      {"request/addNumberedQueryParam",
       "null",
       true,
       "/params/1",
       {{"key", "param_2"}, {"value", ""}, {"enabled", true}}},
      {"request/updateQueryParam",
       R"j({"index": 0, "param": {"key": "k", "value": null}})j",
       true,
       "/params/0",
       {{"key", "k"}, {"value", nullptr}}},
      {"request/removeQueryParam", "0", true, "/params", Json::array()},
      {"request/addPathParam", R"j({"key": "p", "value": "1"})j", true, "/pathParams/2/key", "p"},
      {"request/updatePathParam", R"j({"index": 1, "param": {"key": "new"}})j", true,
       "/pathParams/1/key", "new"},
      {"request/updatePathParam", R"j({"index": 2, "param": {"key": "new"}})j", false,
       "/pathParams/1/key", "old"},
      {"request/removePathParam", "1", true, "/pathParams/0/key", "id"},
      {"request/setPathParams", R"j([{"key": "only"}])j", true, "/pathParams",
       Json::parse(R"j([{"key": "only", "value": ""}])j")},
      {"request/addFormData", R"j({"key": "file", "value": "/tmp/a", "type": "file",
        "fileName": "a"})j",
       true, "/body/formData/1",
       Json::parse(
           R"j({"key": "file", "value": "/tmp/a", "enabled": true, "type": "file", "fileName": "a"})j")},
      {"request/updateFormData", R"j({"index": 0, "data": {"key": "g", "value": "w"}})j", true,
       "/body/formData/0", Json::parse(R"j({"key": "g", "value": "w", "type": "text"})j")},
      {"request/removeFormData", "0", true, "/body/formData", Json::array()},
      {"request/addUrlEncoded", R"j({"key": "u", "value": "1"})j", true, "/body/urlencoded/0",
       Json::parse(R"j({"key": "u", "value": "1", "enabled": true})j")},
      {"request/updateUrlEncoded", R"j({"index": 0, "param": {"key": "u"}})j", false,
       "/body/urlencoded", Json::array()},
      {"request/removeUrlEncoded", "0", false, "/body/urlencoded", Json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.payload);
    RequestSlice slice;
    // Reloaded for each case, so an index always refers to the rows of the untouched fixture.
    loadFixture(slice);
    EXPECT_EQ(slice.reduce({c.type, Json::parse(c.payload)}), c.applied);
    EXPECT_EQ(at(slice, c.pointer), c.expected);
  }
}

TEST(RequestSlice, NumberedQueryRowsCountTheRowsAlreadyThere) {
  RequestSlice slice;
  for (const char* expected : {"param_1", "param_2", "param_3"}) {
    ASSERT_TRUE(slice.reduce({"request/addNumberedQueryParam", nullptr}));
    EXPECT_EQ(at(slice, "/params").back(),
              (Json{{"key", expected}, {"value", ""}, {"enabled", true}}));
  }
  // Leaves param_2 and param_3. With two rows present the next number is 3, so the list ends with
  // two rows named param_3; keys are not kept unique.
  ASSERT_TRUE(slice.reduce({"request/removeQueryParam", 0}));
  ASSERT_TRUE(slice.reduce({"request/addNumberedQueryParam", nullptr}));
  EXPECT_EQ(at(slice, "/params/2/key"), "param_3") << "numbered by count, not by the last name";
}

TEST(RequestSlice, FieldsBodyAuthAndSettings) {
  RequestSlice slice;
  loadFixture(slice);
  EXPECT_TRUE(slice.reduce({"request/setMethod", "PUT"}));
  EXPECT_TRUE(slice.reduce({"request/setUrl", "https://x.io/a?b=1"}));
  EXPECT_TRUE(slice.reduce({"request/setBodyType", "raw"}));
  EXPECT_TRUE(slice.reduce({"request/setRawBody", "hello"}));
  EXPECT_TRUE(slice.reduce({"request/setJsonBody", "[]"}));
  EXPECT_TRUE(slice.reduce({"request/setBinaryPath", "/tmp/blob"}));
  // A payload of the wrong type is refused, so PUT from the earlier action is still in place
  // below.
  EXPECT_FALSE(slice.reduce({"request/setMethod", 3}));
  EXPECT_EQ(at(slice, "/method"), "PUT");
  EXPECT_EQ(at(slice, "/url"), "https://x.io/a?b=1") << "setUrl keeps the text as typed";
  // Unlike setUrlAndExtractParams, setUrl does not turn the query into rows, so the fixture's row
  // is untouched.
  EXPECT_EQ(at(slice, "/params/0/key"), "keep");
  // Each setter changes its own body member only. The form row survives the switch to raw, so the
  // contents of the other modes are not lost.
  EXPECT_EQ(at(slice, "/body"), Json::parse(R"j({"json": "[]",
      "formData": [{"key": "f", "value": "v", "type": "text"}], "urlencoded": [],
      "raw": "hello", "binaryPath": "/tmp/blob"})j"));

  EXPECT_TRUE(slice.reduce({"request/setAuth", {{"type", "bearer"}, {"bearerToken", "t"}}}));
  EXPECT_EQ(at(slice, "/auth"), (Json{{"type", "bearer"}, {"bearerToken", "t"}}));
  EXPECT_FALSE(slice.reduce({"request/setAuth", "bearer"}));

  EXPECT_TRUE(slice.reduce({"request/updateSettings", {{"validateSsl", false}}}));
  // updateSettings merges, so timeout_ms from the fixture stays next to the new member.
  EXPECT_EQ(at(slice, "/settings"), (Json{{"timeout_ms", 500}, {"validateSsl", false}}));
  EXPECT_TRUE(slice.reduce({"request/setSettings", {{"followRedirects", true}}}));
  // setSettings replaces the whole object, so both earlier members are gone.
  EXPECT_EQ(at(slice, "/settings"), (Json{{"followRedirects", true}}));
  EXPECT_TRUE(slice.reduce({"request/clearSettings", nullptr}));
  // Clearing removes the member itself and does not leave an empty object behind.
  EXPECT_FALSE(slice.toJson().contains("settings"));
  EXPECT_TRUE(slice.reduce({"request/updateSettings", {{"maxRedirects", 3}}}))
      << "merging into no settings starts from none";
  EXPECT_EQ(at(slice, "/settings"), (Json{{"maxRedirects", 3}}));
}

TEST(RequestSlice, LoadingAndMergingWholeRequests) {
  RequestSlice slice;
  loadFixture(slice);
  EXPECT_EQ(at(slice, "/sourceInfo"),
            (Json{{"collectionId", "c1"}, {"requestId", "r1"}, {"requestName", "Login"}}));
  EXPECT_EQ(at(slice, "/body/urlencoded"), Json::array()) << "missing body fields are filled";
  EXPECT_EQ(at(slice, "/body/binaryPath"), "");

  // setRequest merges; body members the payload leaves out keep their values.
  ASSERT_TRUE(slice.reduce({"request/setRequest", Json::parse(R"j({"url": "/v2",
      "body": {"raw": "new"}, "settings": null})j")}));
  EXPECT_EQ(at(slice, "/url"), "/v2");
  EXPECT_EQ(at(slice, "/method"), "POST");
  EXPECT_EQ(at(slice, "/body/raw"), "new");
  EXPECT_EQ(at(slice, "/body/json"), "{\"a\":1}");
  EXPECT_EQ(at(slice, "/body/formData/0/key"), "f");
  // An explicit null clears the settings, whereas members that the payload omits, such as method
  // and sourceInfo, keep their values.
  EXPECT_FALSE(slice.toJson().contains("settings"));
  EXPECT_EQ(at(slice, "/sourceInfo/requestId"), "r1");
  // Headers must be a list, and one member that does not fit refuses the entire payload.
  EXPECT_FALSE(slice.reduce({"request/setRequest", {{"headers", "none"}}}));
  EXPECT_EQ(at(slice, "/headers/0/key"), "A") << "a payload that does not fit changes nothing";

  EXPECT_TRUE(slice.reduce({"request/updateSourceName", "Renamed"}));
  EXPECT_EQ(at(slice, "/sourceInfo/requestName"), "Renamed");

  // loadRequest takes the request but never its link to a saved one.
  ASSERT_TRUE(slice.reduce({"request/loadRequest", Json::parse(R"j({"id": "other",
      "url": "/x", "body": {"raw": "r"}, "sourceInfo": {"collectionId": "c9",
      "requestId": "r9", "requestName": "N"}})j")}));
  EXPECT_EQ(at(slice, "/id"), "other");
  // Unlike setRequest, loadRequest fills gaps with defaults and not with the previous request: the
  // earlier JSON body and form row are gone.
  EXPECT_EQ(at(slice, "/body/json"), "{}");
  EXPECT_EQ(at(slice, "/body/formData"), Json::array());
  EXPECT_FALSE(slice.toJson().contains("sourceInfo"));
  // The load dropped the link, so there is no source name left to change.
  EXPECT_FALSE(slice.reduce({"request/updateSourceName", "X"}));

  EXPECT_TRUE(slice.reduce({"request/setSourceInfo",
                            {{"collectionId", "c2"}, {"requestId", "r2"}, {"requestName", "B"}}}));
  EXPECT_TRUE(slice.reduce({"request/clearSourceInfo", nullptr}));
  EXPECT_FALSE(slice.toJson().contains("sourceInfo"));

  // Settings and a source link are put in place first, so that the reset below has both to remove.
  ASSERT_TRUE(slice.reduce({"request/updateSettings", {{"timeout_ms", 1}}}));
  ASSERT_TRUE(slice.reduce({"request/setSourceInfo",
                            {{"collectionId", "c2"}, {"requestId", "r2"}, {"requestName", "B"}}}));
  ASSERT_TRUE(slice.reduce({"request/resetRequest", nullptr}));
  const Json reset = slice.toJson();
  // A reset also makes a new id, so the request no longer counts as the one loaded before.
  EXPECT_NE(reset.at("id"), "other");
  EXPECT_EQ(reset.at("url"), "");
  EXPECT_FALSE(reset.contains("settings"));
  EXPECT_FALSE(reset.contains("sourceInfo"));
}

TEST(RequestSlice, DeletingTheSourceCollectionUnlinksTheRequest) {
  RequestSlice slice;
  loadFixture(slice);
  // The slice also reacts to this collection action, but only when the id matches its own source
  // link; deleting c2 leaves the link to c1 alone.
  EXPECT_FALSE(slice.reduce({"collection/deleteCollection", "c2"}));
  EXPECT_EQ(at(slice, "/sourceInfo/collectionId"), "c1");
  EXPECT_TRUE(slice.reduce({"collection/deleteCollection", "c1"}));
  EXPECT_FALSE(slice.toJson().contains("sourceInfo"));
  EXPECT_EQ(at(slice, "/url"), "https://x.io/users/{id}") << "the request itself stays";
}

TEST(RequestSlice, RestoreFillsWhatIsMissing) {
  RequestSlice slice;
  ASSERT_TRUE(slice.restoreFrom(Json::parse(R"j({"id": "stored", "url": "/a",
      "body": {"json": "{}"}})j")));
  EXPECT_EQ(at(slice, "/id"), "stored");
  EXPECT_EQ(at(slice, "/method"), "GET");
  EXPECT_EQ(at(slice, "/body/formData"), Json::array());

  // Taken after a successful restore, so the failed ones must leave the restored state in place
  // and not fall back to a fresh request.
  const Json before = slice.toJson();
  EXPECT_FALSE(slice.restoreFrom(Json::array()));
  EXPECT_FALSE(slice.restoreFrom(Json::parse(R"j({"headers": 5})j")));
  EXPECT_EQ(slice.toJson(), before);
}

// The body mode follows the method and the declared Content-Type after any change, not only
// while the Body tab is on screen.
TEST(RequestSlice, BodyModeStaysWithinWhatMethodAndContentTypeAllow) {
  // Builds a complete row, switched on unless told otherwise. The flag matters, because a row that
  // is switched off declares no content type.
  const auto header = [](const char* key, const char* value, bool enabled = true) {
    return Json{{"key", key}, {"value", value}, {"enabled", enabled}};
  };
  // The method, headers and bodyType describe the state before the action, and expected is the
  // mode after it.
  struct Case {
    const char* why;
    const char* method;
    Json headers;
    const char* bodyType;
    Action action;
    const char* expected;
  };
  // GET and HEAD allow only none. Otherwise the first switched-on Content-Type row decides:
  // application/json allows json, multipart/form-data allows form-data, application/octet-stream
  // allows binary, and text/xml or the unknown image/png allow raw. The mode none is accepted
  // under any of them. Lifting a lock does not bring back an earlier mode: raw stays raw when the
  // text/xml row is switched off.
  const Case cases[] = {
      {"switching to GET empties the mode",
       "POST",
       Json::array(),
       "json",
       {"request/setMethod", "GET"},
       "none"},
      {"HEAD in any case", "POST", Json::array(), "raw", {"request/setMethod", "head"}, "none"},
      {"a GET request cannot take a mode",
       "GET",
       Json::array(),
       "none",
       {"request/setBodyType", "json"},
       "none"},
      {"OPTIONS keeps its mode",
       "POST",
       Json::array(),
       "raw",
       {"request/setMethod", "OPTIONS"},
       "raw"},
      {"adding text/xml turns JSON into raw",
       "POST",
       Json::array(),
       "json",
       {"request/addHeader", header("Content-Type", "text/xml")},
       "raw"},
      {"parameters and case of the type do not matter",
       "PUT",
       Json::array(),
       "raw",
       {"request/addHeader", header(" content-TYPE ", "Application/JSON; charset=utf-8")},
       "json"},
      {"an unknown type allows raw",
       "POST",
       Json::array(),
       "binary",
       {"request/addHeader", header("Content-Type", "image/png")},
       "raw"},
      {"multipart",
       "POST",
       Json::array(),
       "json",
       {"request/addHeader", header("Content-Type", "multipart/form-data; boundary=x")},
       "form-data"},
      {"none is always allowed",
       "POST",
       Json::array(),
       "none",
       {"request/addHeader", header("Content-Type", "text/xml")},
       "none"},
      {"choosing a locked-out mode falls back to the allowed one",
       "POST",
       Json::array({header("Content-Type", "application/octet-stream")}),
       "binary",
       {"request/setBodyType", "json"},
       "binary"},
      {"a switched-off row declares nothing",
       "POST",
       Json::array({header("Content-Type", "text/xml", false)}),
       "json",
       {"request/setJsonBody", "{}"},
       "json"},
      {"switching the declaring row off lifts the lock",
       "POST",
       Json::array({header("Content-Type", "text/xml")}),
       "raw",
       {"request/updateHeader",
        Json{{"index", 0}, {"header", header("Content-Type", "text/xml", false)}}},
       "raw"},
      {"the first switched-on row decides",
       "POST",
       Json::array({header("Content-Type", "text/plain", false),
                    header("Content-Type", "application/json"),
                    header("Content-Type", "text/xml")}),
       "json",
       {"request/setBodyType", "raw"},
       "json"},
      {"the allowed mode stays",
       "POST",
       Json::array({header("Content-Type", "text/xml")}),
       "raw",
       {"request/setRawBody", "<a/>"},
       "raw"},
      {"without a declaration any mode stays",
       "PUT",
       Json::array(),
       "binary",
       {"request/setBinaryPath", "/tmp/x"},
       "binary"},
      {"a loaded request is brought within the locks",
       "POST",
       Json::array(),
       "none",
       {"request/loadRequest", Json{{"method", "GET"}, {"url", "/"}, {"bodyType", "json"}}},
       "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RequestSlice slice;
    slice.setState(model::newRequestSpec());
    // The starting state passes through reduce as well, so the same rules already apply to it.
    ASSERT_TRUE(slice.reduce(
        {"request/setRequest",
         Json{{"method", c.method}, {"headers", c.headers}, {"bodyType", c.bodyType}}}));
    // Stops a case whose starting mode would be corrected before its action ran, since such a case
    // would prove nothing about the action.
    ASSERT_EQ(at(slice, "/bodyType"), c.bodyType) << "the fixture itself is within the locks";
    // The result is not checked, because some cases end in the state they began with, such as
    // choosing json on a GET request. Only the mode counts.
    slice.reduce(c.action);
    EXPECT_EQ(at(slice, "/bodyType"), c.expected);
  }
}

TEST(RequestSlice, LockRulesReadTheRowsAsTheyWouldBeSent) {
  // Each pair holds a header value and its flag; nullopt builds a row that carries no flag at all,
  // which is different from one set to false.
  const auto rows = [](std::initializer_list<std::pair<const char*, std::optional<bool>>> list) {
    std::vector<model::KeyValueRow> out;
    for (const auto& [value, enabled] : list) {
      model::KeyValueRow row;
      row.key = "Content-Type";
      row.value = value;
      row.enabled = enabled;
      out.push_back(row);
    }
    return out;
  };
  // The value is trimmed, lower-cased and cut at the semicolon, so parameters play no part in the
  // comparison.
  EXPECT_EQ(declaredContentType(rows({{" Text/HTML ; q=1", true}})), "text/html");
  EXPECT_EQ(declaredContentType(rows({{"text/html", std::nullopt}})), std::nullopt)
      << "a row without the flag is not sent";
  EXPECT_EQ(lockedBodyMode(rows({{"application/x-www-form-urlencoded", true}})),
            "x-www-form-urlencoded");
  // No value here means that the headers set no restriction, which is not the same as the mode
  // named none.
  EXPECT_EQ(lockedBodyMode(rows({})), std::nullopt);
}

}  // namespace
}  // namespace vorlent::store
