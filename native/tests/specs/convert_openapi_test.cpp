/*
 * Checks that OpenAPI text is converted once installOpenApiConverter has run, both through the
 * convert command and through a direct io::convertImport call.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/convert_command.h"
#include "io/native_formats.h"
#include "specs/import_hook.h"
#include "specs/spec_test_support.h"

namespace vorlent::specs {
namespace {

TEST(ConvertCommand, ReadsOpenApiDocumentsThroughTheInstalledConverter) {
  installOpenApiConverter();
  // With "auto" no format is named, so the YAML itself must be recognised; both choices have to
  // give the same collection.
  for (const char* from : {"openapi", "auto"}) {
    SCOPED_TRACE(from);
    // The "-" makes the command read from the stream passed as in.
    auto options = app::parseConvertOptions({"--from", from, "-"});
    ASSERT_TRUE(options) << options.message();
    std::istringstream in(testing::fixture("petstore3.yaml"));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(app::runConvert(*options, in, out, err), 0) << err.str();
    Json collection = Json::parse(out.str());
    EXPECT_EQ(collection["name"], "Pet Store API");
    EXPECT_EQ(collection["items"].size(), 3u);
  }
  auto direct = io::convertImport("openapi: 3.0.0\npaths:\n  /a:\n    get: {}\n", "openapi");
  ASSERT_TRUE(direct) << direct.message();
  EXPECT_EQ(direct->collection.items.size(), 1u);
}

}  // namespace
}  // namespace vorlent::specs
