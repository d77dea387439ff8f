/*
 * Checks that a command table refuses bad calls before their handler runs and turns exceptions
 * into error replies. The parameterized cases go through the synchronous call on a table with two
 * commands, one echoing its text and one throwing. The last test uses dispatch with asynchronous
 * commands and counts how often the caller's callback is run.
 */
#include "bridge/command_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vorlent::bridge {
namespace {

struct CallCase {
  const char* name;
  Json args;
  bool ok;
  std::string expected;  // the error text, or the dumped value
};

class CommandTableTest : public ::testing::TestWithParam<CallCase> {
 protected:
  void SetUp() override {
    // The trailing `true` makes `parts` optional: the first case leaves it out and still gets its
    // answer.
    table.add("echo", {{"text", ArgType::Text}, {"parts", ArgType::TextList, true}},
              [this](const Args& a) {
                // Counts handler runs, so a refused call can be told from one that ran and then
                // failed.
                ++runs;
                return Result<Json>(Json(a.text("text")));
              });
    table.add("explode", {}, [](const Args&) -> Result<Json> { throw std::runtime_error("boom"); });
  }
  CommandTable table;
  int runs = 0;
};

TEST_P(CommandTableTest, AnswersOrRejectsBeforeRunning) {
  const CallCase& c = GetParam();
  auto result = table.call(c.name, c.args);
  ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? result.value().dump() : result.message());
  if (c.ok) {
    EXPECT_EQ(result.value().dump(), c.expected);
  } else {
    EXPECT_EQ(result.message(), c.expected);
    // Only this handler counts its runs. The name is wrapped in a string so that the texts are
    // compared and not the pointers.
    if (std::string(c.name) == "echo") {
      EXPECT_EQ(runs, 0) << "the handler ran despite bad args";
    }
  }
}

// Names are case-sensitive, so "Echo" is not found. A null text is reported as missing, while the
// number 5 is reported as the wrong type. One number among the strings spoils the whole list, and
// the error then names the type as array.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, CommandTableTest,
    ::testing::Values(
        CallCase{"echo", {{"text", "hi"}}, true, "\"hi\""},
        CallCase{"echo", {{"text", "hi"}, {"parts", {"a", "b"}}}, true, "\"hi\""},
        CallCase{"Echo", {{"text", "hi"}}, false, "Command Echo not found"},
        CallCase{"nope", Json::object(), false, "Command nope not found"},
        CallCase{"echo", Json::object(), false,
                 "invalid args `text` for command `echo`: missing required key `text`"},
        CallCase{"echo", {{"text", nullptr}}, false,
                 "invalid args `text` for command `echo`: missing required key `text`"},
        CallCase{"echo", {{"text", 5}}, false,
                 "invalid args `text` for command `echo`: expected a string, got number"},
        CallCase{"echo", {{"text", "x"}, {"parts", {"a", 1}}}, false,
                 "invalid args `parts` for command `echo`: expected a list of strings, got array"},
        CallCase{"echo", Json::array(), false,
                 "invalid args for command `echo`: expected an object of named arguments"},
        CallCase{"explode", Json::object(), false, "Command explode failed: boom"}));

TEST(CommandTableAsync, CallerHearsExactlyOnce) {
  CommandTable table;
  // The answer is already out when the exception comes, so the exception must neither escape
  // dispatch nor cause a second reply.
  table.addAsync("answer-then-throw", {}, [](const Args&, const Reply& reply) {
    reply(Json(42));
    throw std::logic_error("late");
  });
  // Here nothing has been answered yet, so the exception itself has to become the one reply.
  table.addAsync("throw-before-answer", {},
                 [](const Args&, const Reply&) { throw std::logic_error("early"); });
  std::vector<Result<Json>> replies;
  table.dispatch("answer-then-throw", Json::object(), [&](Result<Json> r) { replies.push_back(r); });
  ASSERT_EQ(replies.size(), 1U);
  EXPECT_EQ(replies[0].value(), Json(42));

  // Without this the count below would include the reply of the first command.
  replies.clear();
  table.dispatch("throw-before-answer", Json::object(), [&](Result<Json> r) { replies.push_back(r); });
  ASSERT_EQ(replies.size(), 1U);
  EXPECT_EQ(replies[0].message(), "Command throw-before-answer failed: early");
  EXPECT_FALSE(table.call("answer-then-throw", Json::object()).ok())
      << "asynchronous commands have no synchronous answer";
}

}  // namespace
}  // namespace vorlent::bridge
