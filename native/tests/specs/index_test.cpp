/*
 * Follows an API description from normalised operations to a stored index that can be searched.
 * petstore runs the pipeline on one fixture, buildSpecIndex turns the result into index JSON,
 * writeIndexFile stores it under spec-index, and readIndexFile or IndexCache brings it back for
 * searching. The tests that write files each work in a TempDir of their own. Large-document
 * detection, previews and the naming of authentication schemes are checked directly on small
 * inputs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/spec_summary.h"
#include "specs/index_files.h"
#include "specs/large_spec.h"
#include "specs/operation_search.h"
#include "specs/spec_import.h"
#include "specs/spec_index.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

using testing::fixture;

// A directory that lives as long as the object. The process id keeps test processes running side
// by side apart, and the counter shared by all instances separates directories within one process.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("vorlent-specs-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Each call starts a new id counter, so the first operation is op-1 no matter which tests ran
// before.
PipelineResult petstore() {
  PipelineOptions options;
  options.newId = testing::CountingIds{};
  return runSpecPipeline(fixture("petstore3.yaml"), options);
}

TEST(SpecIndexIds, SlugAndFingerprint) {
  // The well-known SHA-256 test value for "abc"; its first eight digits, ba7816bf, are the suffix
  // expected in the ids below.
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  struct Case {
    std::string name;
    std::string expected;
  };
  // Letters are lower-cased, each run of other characters becomes one hyphen, and hyphens at the
  // ends are dropped; if nothing is left, the name is unnamed-api. In the last case the full slug
  // would have 51 characters. Cutting it to 50 would leave a hyphen at the end, which must go too,
  // so the 49 letters remain.
  const Case cases[] = {
      {"Pet Store API", "pet-store-api__ba7816bf"},
      {"  --Hello, World!!  ", "hello-world__ba7816bf"},
      {"$$$ ***", "unnamed-api__ba7816bf"},
      {"", "unnamed-api__ba7816bf"},
      {std::string(49, 'a') + " b", std::string(49, 'a') + "__ba7816bf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(specIdFor(c.name, sha256Hex("abc")), c.expected) << c.name;
  }
}

TEST(NormaliseSpec, MergesParametersAndFillsTheOperationRecord) {
  auto result = petstore();
  ASSERT_TRUE(result.spec);
  const auto& spec = *result.spec;
  EXPECT_EQ(spec.info["title"], "Pet Store API");
  EXPECT_EQ(spec.servers,
            (Json::array({{{"url", "https://api.pets.test/v1"}, {"description", "Production"}}})));
  EXPECT_EQ(spec.globalSecurity, (Json::array({{{"bearer", Json::array()}}})));

  const Json& list = spec.operations.at(0);
  EXPECT_EQ(list["id"], "op-1");
  // A JSON Pointer into the document, where ~1 stands for the slash in /pets.
  EXPECT_EQ(list["sourcePath"], "/paths/~1pets/get");
  EXPECT_EQ(list["searchText"], "get /pets list all pets listpets pets");
  // The operation's `limit` in query replaces the path-level one in place; the header of the
  // same name is another parameter.
  const Json& params = list["parameters"];
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0],
            (Json{{"name", "limit"}, {"in", "query"}, {"required", true}, {"example", 5}}));
  EXPECT_EQ(params[1]["name"], "X-Trace");
  EXPECT_EQ(params[2]["name"], "offset");
  EXPECT_EQ(params[3], (Json{{"name", "limit"}, {"in", "header"}, {"required", true}}));
  // This operation ends up with the document's own security and servers, so code that reads an
  // operation need not look them up again.
  EXPECT_EQ(list["security"], spec.globalSecurity);
  EXPECT_EQ(list["servers"], spec.servers);

  const Json& byId = spec.operations.at(2);
  EXPECT_EQ(byId["deprecated"], true);
  // The list stays empty although the document has a global scheme. In OpenAPI an empty list means
  // that the operation needs no authentication, so filling in the default would change its
  // meaning.
  EXPECT_EQ(byId["security"], Json::array());
  EXPECT_EQ(byId["parameters"][0]["required"], true);  // path parameters always are
  EXPECT_EQ(byId["tags"], Json::array());
}

// Many operations are normalised in two parts; they come back in document order with their ids
// in that order, and a value shared by all of them (a component the references name) is
// copied into each, not taken by the first.
TEST(NormaliseSpec, ManyOperationsKeepDocumentOrderAndIds) {
  Json document = {{"openapi", "3.0.3"},
                   {"components",
                    {{"parameters",
                      {{"Page", {{"name", "page"}, {"in", "query"}, {"description", "which"}}}}}}}};
  Json paths = Json::object();
  for (int i = 0; i < 300; ++i) {
    // The parameter is given in the "$unresolved" form, which only names a component, so
    // normaliseSpec has to look it up itself for each of the 300 GET operations.
    Json get = {{"summary", "s" + std::to_string(i)},
                {"parameters", Json::array({{{"$unresolved", "#/components/parameters/Page"}}})}};
    Json item = {{"get", get}};
    if (i % 3 == 0) item["post"] = {{"summary", "p" + std::to_string(i)}};
    paths["/r" + std::to_string(i)] = item;
  }
  document["paths"] = paths;
  auto normalised = normaliseSpec(document, LargeSpecInfo{}, testing::CountingIds{});
  const auto& ops = normalised.spec.operations;
  // 300 GET operations, plus a POST for each i from 0 to 297 that is divisible by three, which
  // makes 100 more.
  ASSERT_EQ(ops.size(), 400u);
  // The position in the flat list, which runs ahead of i because of the POST operations. /r0 takes
  // 0 and 1, /r1 takes 2 and /r2 takes 3, so the GET of /r3 is at 4 and has the id op-5.
  std::size_t at = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const std::string path = "/r" + std::to_string(i);
    EXPECT_EQ(ops[at]["path"], path);
    EXPECT_EQ(ops[at]["method"], "GET");
    EXPECT_EQ(ops[at]["id"], "op-" + std::to_string(at + 1));
    EXPECT_EQ(ops[at]["parameters"][0]["description"], "which");
    ++at;
    if (i % 3 == 0) {
      EXPECT_EQ(ops[at]["method"], "POST");
      EXPECT_EQ(ops[at]["summary"], "p" + std::to_string(i));
      ++at;
    }
  }
  EXPECT_TRUE(normalised.issues.empty());
}

TEST(NormaliseSpec, SchemasKeepOnlyTheirShapeAndLargeModeCutsThem) {
  Json doc = Json::parse(R"({"openapi":"3.1.0","paths":{"/a":{"post":{"requestBody":{"content":{
    "application/json":{"schema":{"type":"object","title":"dropped","required":["a"],
      "properties":{"a":{"type":"object","properties":{"b":{"type":"object","properties":{
        "c":{"type":"string","format":"uuid"}}}}},"p1":{},"p2":{},"p3":{}},
      "additionalProperties":{"type":"integer","description":"dropped"}}}}},
    "responses":{"200":{"description":"ok","headers":{"X":{}}}}}}}})");
  LargeSpecInfo off;
  auto full = normaliseSpec(doc, off, testing::CountingIds{});
  const Json& schema =
      full.spec.operations[0]["requestBody"]["content"]["application/json"]["schema"];
  // Descriptive keys such as title are dropped, while type, format and the nested properties stay.
  // With large mode off there is no cut, so the third level down, c, is still complete.
  EXPECT_FALSE(schema.contains("title"));
  EXPECT_EQ(schema["additionalProperties"], (Json{{"type", "integer"}}));
  EXPECT_EQ(schema["properties"]["a"]["properties"]["b"]["properties"]["c"],
            (Json{{"type", "string"}, {"format", "uuid"}}));
  EXPECT_EQ(full.spec.operations[0]["responses"]["200"],
            (Json{{"description", "ok"}, {"headers", {{"X", Json::object()}}}}));

  LargeSpecInfo large;
  large.enabled = true;
  // The same document now meets both limits: the root has four properties (a, p1, p2 and p3), and
  // b lies two levels below it.
  large.thresholds.maxSchemaDepth = 2;
  large.thresholds.maxSchemaProperties = 2;
  auto cut = normaliseSpec(doc, large, testing::CountingIds{});
  const Json& small =
      cut.spec.operations[0]["requestBody"]["content"]["application/json"]["schema"];
  EXPECT_EQ(small["properties"].size(), 2u);
  // The value schema gives way to a plain true, which still says that further properties are
  // allowed but no longer what they look like.
  EXPECT_EQ(small["additionalProperties"], true);
  // At the depth limit the type is kept and the contents are replaced by a marker in "$ref". It is
  // not a real pointer, so code that follows references has to recognise it.
  EXPECT_EQ(small["properties"]["a"]["properties"]["b"],
            (Json{{"type", "object"}, {"$ref", "__truncated__"}}));
}

// The counts come from patterns in the text and not from a parsed document, so they are estimates:
// "target:" and "output:" count as operations because they end in get and put. Matching ignores
// case. A count equal to its threshold is enough to switch large mode on, as two references
// against a limit of two show. Schemas are counted by distinct name, so A under two different
// prefixes is one.
TEST(LargeSpecDetection, CountsFromTheRawText) {
  struct Case {
    const char* name;
    std::string text;
    LargeSpecOverrides overrides;
    bool enabled;
    std::size_t operations;
  };
  LargeSpecOverrides twoOps;
  twoOps.operationCount = 2;
  LargeSpecOverrides twoRefs;
  twoRefs.refCount = 2;
  LargeSpecOverrides twoSchemas;
  twoSchemas.schemaCount = 2;
  const Case cases[] = {
      {"small", "paths:\n  /a:\n    get: {}\n", {}, false, 1},
      {"keys ending in a method count", "target: 1\noutput: 2\n\"GET\" : 3\n", twoOps, true, 3},
      {"refs", "a: {$ref: x}\nb: {\"$REF\" : y}\n", twoRefs, true, 0},
      {"distinct schema names", "#/components/schemas/A #/definitions/A #/definitions/B_1",
       twoSchemas, true, 0},
      {"one schema name twice", "#/components/schemas/A #/definitions/A", twoSchemas, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = detectLargeSpec(c.text, c.overrides);
    EXPECT_EQ(info.enabled, c.enabled);
    EXPECT_EQ(info.estimatedOperations, c.operations);
  }
  EXPECT_EQ(formatByteSize(812), "812 B");
  // Units are steps of 1024: 12595 / 1024 = 12.2998, shown with one decimal as 12.3.
  EXPECT_EQ(formatByteSize(12595), "12.3 KB");
  EXPECT_EQ(formatByteSize(6 * 1024 * 1024), "6.0 MB");
}

TEST(BuildSpecIndex, RecordFieldsAndFailedResults) {
  auto result = petstore();
  IndexOptions options;
  // The fingerprint is taken from this raw text and not from the parsed result, so even a change
  // of layout in the document gives another fingerprint and file name.
  options.content = fixture("petstore3.yaml");
  options.source = model::SpecSource{"file", "/tmp/petstore3.yaml", "petstore3.yaml"};
  options.importedAt = "2026-01-02T03:04:05.000Z";
  auto built = buildSpecIndex(result, options);
  ASSERT_TRUE(built);
  const Json& index = built->index;
  EXPECT_EQ(built->fingerprint, sha256Hex(options.content));
  EXPECT_EQ(built->fileName, "pet-store-api__" + built->fingerprint.substr(0, 8));
  // The id and the file name without its extension are the same string, and the summary builds its
  // index path from it.
  EXPECT_EQ(index["id"], built->fileName);
  EXPECT_EQ(index["indexVersion"], 1);
  EXPECT_EQ(index["engine"], (Json{{"producer", "ts"}, {"largeSpecMode", false}}));
  EXPECT_EQ(index["compatMode"], "3.1");
  EXPECT_EQ(
      index["source"],
      (Json{{"type", "file"}, {"ref", "/tmp/petstore3.yaml"}, {"originalName", "petstore3.yaml"}}));
  EXPECT_EQ(index["stats"]["tags"], (Json::array({"admin", "pets", "users"})));
  EXPECT_EQ(index["stats"]["methods"], (Json::array({"GET", "POST"})));
  EXPECT_EQ(index["issues"].size(), result.issues.size());
  EXPECT_FALSE(index.contains("refResolution"));

  auto summary = summariseIndex(index);
  EXPECT_EQ(summary.indexPath, "spec-index/" + built->fileName + ".json");
  EXPECT_EQ(summary.counts, (model::SpecStatusCounts{4, 0, 0, 4}));
  EXPECT_EQ(summary.tagCount, 3);

  // A failed pipeline result has no operations to index, so an error is returned instead of an
  // empty index.
  auto failed = buildSpecIndex(runSpecPipeline(""), options);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.message(), "Cannot create index from failed parse result");
}

// The file holds exactly the two-space text of the index, also when the text spans many of the
// writer's pieces and a string holds bytes that are not UTF-8.
TEST(IndexFiles, FileTextIsTheIndexDumpedWithTwoSpaces) {
  // In the second case FF is never valid in UTF-8, and the C3 lacks its second byte. The JSON
  // library's dump throws on such bytes by default, so the file writer and dumpJson both have to
  // cope with them, and in the same way.
  const Json cases[] = {
      Json{{"id", "small"}, {"operations", Json::array()}},
      Json{{"id", "big"}, {"text", std::string(200000, 'a') + "\xFF\xC3" + "\u00e9"}},
      Json{{"id", "deep"}, {"list", Json::array({Json{{"k", std::string(65535, 'b')}}, 1.5})}},
  };
  for (const Json& index : cases) {
    TempDir dir;
    ASSERT_TRUE(writeIndexFile(dir.path(), index));
    const auto path = dir.path() / kIndexFolder / (index["id"].get<std::string>() + ".json");
    // Binary mode, so that the comparison sees the bytes exactly as they were written.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, dumpJson(index, 2)) << index["id"];
  }
}

TEST(IndexFiles, WrittenAndReadBackGiveTheSameOperationsAndFingerprint) {
  TempDir dir;
  IndexOptions options;
  options.content = fixture("petstore3.yaml");
  auto built = buildSpecIndex(petstore(), options);
  ASSERT_TRUE(built);
  ASSERT_TRUE(writeIndexFile(dir.path(), built->index));
  std::string indexPath = "spec-index/" + built->fileName + ".json";
  EXPECT_TRUE(std::filesystem::exists(dir.path() / indexPath));
  auto back = readIndexFile(dir.path(), indexPath);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ((*back)["fingerprint"], built->fingerprint);
  EXPECT_EQ((*back)["operations"], built->index["operations"]);
  EXPECT_EQ(*back, built->index);

  IndexCache cache(dir.path());
  ASSERT_TRUE(cache.load(built->fileName, indexPath));
  // Served from memory once loaded, even when the file is gone.
  std::filesystem::remove(dir.path() / indexPath);
  EXPECT_TRUE(cache.load(built->fileName, indexPath));
  EXPECT_FALSE(cache.load("other", "spec-index/other.json"));

  // Each path fails for its own reason: it climbs out of the folder, is absolute, climbs out after
  // a proper start, or names another folder. The third begins with spec-index/, so a check of the
  // prefix alone would let it through.
  for (const char* bad :
       {"../etc/passwd", "/etc/passwd", "spec-index/../x.json", "storage/x.json"}) {
    EXPECT_FALSE(readIndexFile(dir.path(), bad)) << bad;
  }
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir.path() / "spec-index" / "broken.json") << "{ nope";
  EXPECT_FALSE(readIndexFile(dir.path(), "spec-index/broken.json"));
}

TEST(IndexFiles, CachedSearchesOutliveTheIndexTheyWereTakenFrom) {
  TempDir dir;
  auto built = buildSpecIndex(petstore(), IndexOptions{});
  ASSERT_TRUE(built);
  ASSERT_TRUE(writeIndexFile(dir.path(), built->index));
  const std::string indexPath = "spec-index/" + built->fileName + ".json";
  IndexCache cache(dir.path());
  // The searcher is handed out through a pointer, and its hits point at operations instead of
  // holding copies. Both are kept here across the replacement below.
  auto before = cache.searcher(built->fileName, indexPath);
  ASSERT_TRUE(before) << before.message();
  auto hits = (*before)->search("users");
  ASSERT_FALSE(hits.empty());

  // A re-import puts a new index under the same id while a search of the old one is running.
  Json replaced = built->index;
  // Only the first operation is kept and its path changed, so old and new index can be told apart
  // by their size and by a search for "replaced".
  replaced["operations"] = Json::array({replaced["operations"][0]});
  replaced["operations"][0]["path"] = "/replaced";
  cache.put(built->fileName, replaced);
  // hits[0].operation still points into the old index. This works only if the searcher held in
  // before keeps that index alive after the cache has let go of it.
  EXPECT_EQ((*hits[0].operation)["method"], "GET");
  // An empty query returns every operation: four in the old index, one in the new.
  EXPECT_EQ((*before)->search("").size(), 4u);

  // The same id must now give a searcher over the new index, so put may not leave the earlier one
  // in the cache.
  auto after = cache.searcher(built->fileName, indexPath);
  ASSERT_TRUE(after);
  ASSERT_EQ((*after)->search("replaced").size(), 1u);
  EXPECT_EQ((*(*after)->search("")[0].operation)["path"], "/replaced");
  // The file on disk still has four operations, so a count of one shows that load answered from
  // memory.
  EXPECT_EQ((**cache.load(built->fileName, indexPath))["operations"].size(), 1u);
  EXPECT_FALSE(cache.searcher("other", "spec-index/other.json"));
}

TEST(PreviewSpec, FailedDocumentsExplainThemselves) {
  auto pasted =
      previewSpec(SpecText{"swagger: '2.0'\n", {"paste", std::nullopt, std::nullopt}}, true);
  EXPECT_FALSE(pasted.index);
  EXPECT_TRUE(pasted.swagger2);
  EXPECT_EQ(pasted.error,
            "Spec has critical errors that prevent import: This is a Swagger 2.0 specification. "
            "It can be converted to OpenAPI 3.0.");
  auto file = previewSpec(SpecText{"openapi: 3.1.0\n", {"file", "/x.yaml", "x.yaml"}}, false);
  EXPECT_EQ(file.error, "Spec has critical errors that prevent import");

  auto converted = previewConvertedSwagger(
      SpecText{fixture("swagger2_shop.yaml"), {"file", "/s.yaml", "s.yaml"}});
  ASSERT_TRUE(converted.index) << converted.error.value_or("");
  // The converted index still carries the source it was given, although its operations come from
  // the 3.0.3 document that the conversion made.
  EXPECT_EQ(converted.index->index["source"]["type"], "file");
  EXPECT_EQ(converted.index->index["openapiVersion"], "3.0.3");
  EXPECT_FALSE(converted.conversionWarnings.empty());
}

// Each kind of match with its weight, on one operation: a field's word equal to the query word,
// starting with it, holding it, or (three letters or more) held by it.
TEST(SearchOperations, ScoresEachKindOfMatch) {
  const Json index = Json::parse(R"({"operations": [{"id": "a", "method": "GET",
      "path": "/users/{id}/settings", "operationId": "getUserSettings",
      "summary": "List user settings", "description": "Returns the settings", "tags": ["Admin"]}]})");
  const OperationSearch search(index);
  struct Case {
    const char* query;
    double score;
  };
  // Each term is the field's weight times the kind of match: method 150, operationId 80, path 60,
  // tag 50, summary 40, description 20; equal 1.5, starting with 1.2, holding 1.0, held by the
  // query 0.8. A hit on the field's first word counts a further 1.3. So "users" gives 117 + 80 +
  // 32 = 229, and "set", which starts no field's first word, gives 72 + 80 + 48 + 24 = 224.
  const Case cases[] = {
      // path first word equal, operationId holds it, summary's "user" held by it
      {"users", 60 * 1.5 * 1.3 + 80 * 1.0 + 40 * 0.8},
      // held by the query only: path, summary and description words inside it
      {"usersettingsx", 60 * 0.8 + 40 * 0.8 + 20 * 0.8},
      // starts a later word of path, summary and description; inside the operationId
      {"set", 60 * 1.2 + 80 * 1.0 + 40 * 1.2 + 20 * 1.2},
      {"list", 40 * 1.5 * 1.3},
      {"ad", 50 * 1.2 * 1.3},
      {"get", 150 + 80 * 1.2 * 1.3},
      {"xy", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto hits = search.search(c.query);
    if (c.score == 0) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_EQ(hits.size(), 1u);
    // The factors may be multiplied and added in another order than in the table, so the
    // comparison allows for rounding in the last digits.
    EXPECT_DOUBLE_EQ(hits[0].score, c.score);
    EXPECT_FALSE(hits[0].highlights.empty());
    SearchOptions bare;
    // Leaving out the highlights may save work but must not change which operations match or what
    // they score.
    bare.highlights = false;
    auto plain = search.search(c.query, bare);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_DOUBLE_EQ(plain[0].score, c.score);
    EXPECT_TRUE(plain[0].highlights.empty());
  }
}

TEST(SearchOperations, RanksByWhereTheWordsMatch) {
  auto built = buildSpecIndex(petstore(), IndexOptions{});
  ASSERT_TRUE(built);
  const Json& index = built->index;
  // Turns hits into "METHOD path" strings. The hits only point to their operations, so the index
  // has to outlive them.
  auto paths = [](const std::vector<SearchHit>& hits) {
    std::vector<std::string> out;
    for (const auto& hit : hits) {
      out.push_back((*hit.operation)["method"].get<std::string>() + " " +
                    (*hit.operation)["path"].get<std::string>());
    }
    return out;
  };
  // The scores of the two words are added: "get" gives 150 through the method, and "users" gives
  // 117 for the path, 80 for the operationId, 97.5 for the tag and 60 for the summary, 504.5 in
  // all.
  auto hits = searchOperations(index, "get users");
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(paths(hits)[0], "GET /users");
  // method 150 + path 60 x 1.5 x 1.3 + summary 40 x 1.5 + operationId "listusers" contains it.
  EXPECT_DOUBLE_EQ(hits[0].score, 150 + 60 * 1.5 * 1.3 + 80 * 1.0 + 50 * 1.5 * 1.3 + 40 * 1.5);
  EXPECT_EQ(hits[0].highlights.at("method"), std::vector<std::string>{"get"});

  auto prefix = searchOperations(index, "us");
  ASSERT_FALSE(prefix.empty());
  EXPECT_EQ(paths(prefix)[0], "GET /users");

  EXPECT_TRUE(searchOperations(index, "zzzz").empty());
  // A query of blanks counts as empty and lists everything; in the next line the 2 limits how many
  // hits come back.
  EXPECT_EQ(searchOperations(index, " ").size(), 4u);
  EXPECT_EQ(searchOperations(index, "", {2, {}}).size(), 2u);

  struct Case {
    const char* name;
    SearchFilters filters;
    std::vector<std::string> expected;
  };
  // The filter fields are methods, tags, deprecated and path prefix, in that order; an empty list
  // or a missing value does not filter. One matching tag is enough, but different filters must all
  // hold. In the last case GET /pets/{petId} has the right method and prefix but is deprecated, so
  // asking for false leaves it out.
  const Case cases[] = {
      {"methods", {{"POST"}, {}, std::nullopt, std::nullopt}, {"POST /pets"}},
      {"tags", {{}, {"admin", "users"}, std::nullopt, std::nullopt}, {"POST /pets", "GET /users"}},
      {"deprecated", {{}, {}, true, std::nullopt}, {"GET /pets/{petId}"}},
      {"path prefix", {{"GET"}, {}, false, "/pets"}, {"GET /pets"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths(searchOperations(index, "", {std::nullopt, c.filters})), c.expected);
  }
}

TEST(SummariseAuth, NamesTheFirstScheme) {
  Json schemes = Json::parse(R"({
    "jwt":{"type":"http","scheme":"bearer","bearerFormat":"JWT"},"b":{"type":"http","scheme":"Bearer"},
    "basic":{"type":"http","scheme":"basic"},"digest":{"type":"http","scheme":"digest"},
    "key":{"type":"apiKey","in":"query"},"key2":{"type":"apiKey"},"o":{"type":"oauth2"},
    "oidc":{"type":"openIdConnect"},"tls":{"type":"mutualTLS"},"odd":{"type":"weird"}})");
  struct Case {
    Json security;
    const char* expected;
  };
  // Builds a requirement list with one entry that names the scheme and asks for no scopes, such as
  // [{"jwt": []}].
  auto req = [](const char* name) { return Json::array({{{name, Json::array()}}}); };
  // An empty requirement object permits anonymous calls in OpenAPI, so it reads "No auth" just
  // like an empty list. "Bearer" in capitals is recognised as well, and without a bearerFormat it
  // becomes "Bearer token". An API key that does not say where it goes is shown as a header. For
  // an unknown type or an undeclared scheme the scheme's own name is returned, so there is always
  // something to display.
  const Case cases[] = {
      {Json::array(), "No auth"},
      {Json::array({Json::object()}), "No auth"},
      {req("jwt"), "Bearer (JWT)"},
      {req("b"), "Bearer token"},
      {req("basic"), "Basic auth"},
      {req("digest"), "HTTP digest"},
      {req("key"), "API Key (query)"},
      {req("key2"), "API Key (header)"},
      {req("o"), "OAuth2"},
      {req("oidc"), "OpenID Connect"},
      {req("tls"), "Mutual TLS"},
      {req("odd"), "odd"},
      {req("missing"), "missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(summariseAuth(c.security, schemes), c.expected);
}

}  // namespace
}  // namespace vorlent::specs
