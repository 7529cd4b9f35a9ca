/*
 * Checks how channel items reach the page and how the page fetches the ones too large to send
 * inline. The limit table builds an item script, runs it in JavaScriptCore against a recording
 * bridge, then looks in the ChannelStore to see whether the item was kept there. The later tests
 * drive the store alone, then the fetch command over a shared store, where taking an item removes
 * it.
 */
#include "services/bridge/channels.h"

#include <string>

#include <gtest/gtest.h>

#include "src/web/json_reader.h"
#include "tests/unit/services/bridge/js_engine.h"
#include "tests/unit/table_cases.h"

namespace vc::services::bridge {
namespace {

using vc::test::PrintTo;

using shell::Answer;
using testing::evaluate_json;

// Records what a channel script passes to runCallback and invoke; invoke answers "fetched".
constexpr std::string_view kRecordingBridge = R"(
  var window = globalThis;
  var calls = [];
  function plain(v) {
    if (v instanceof ArrayBuffer) return { bytes: new Uint8Array(v).length };
    if (v !== null && typeof v === "object" && "index" in v) return { message: plain(v.message), index: v.index };
    if (typeof v === "string" && v.length > 16) return { string: v.length };
    return v;
  }
  window["__COVE_INTERNALS__"] = {
    runCallback: (id, value) => calls.push(["run", id, plain(value)]),
    invoke: (cmd, payload, options) => {
      calls.push(["invoke", cmd, payload, options]);
      return Promise.resolve("fetched");
    },
  };
)";

// size counts the two quotes, so 8191 gives 8189 letters between them. It must be at least 2, or
// the subtraction wraps around.
std::string json_string_of_size(size_t size) { return "\"" + std::string(size - 2, 'j') + "\""; }

struct LimitCase {
  const char* name;
  Answer item;
  bool stored;
  std::string calls;  // what the page received (message lengths instead of contents)
};

// The two limits differ at the boundary: 1023 bytes go inline and 1024 are stored, while JSON text
// of exactly the limit (8189 letters plus quotes) still goes inline and one byte more is stored. A
// stored item shows up as an invoke of the fetch command, followed by a run with its answer.
const LimitCase kLimits[] = {
    {"bytes_below_limit", Answer::bytes(shell::Bytes(kInlineBytesLimit - 1, 7)), false,
     R"([["run",9,{"message":{"bytes":1023},"index":3}]])"},
    {"bytes_at_limit", Answer::bytes(shell::Bytes(kInlineBytesLimit, 7)), true,
     R"([["invoke","plugin:cove-channel|fetch",null,{"headers":{"Cove-Channel-Id":"0"}}],)"
     R"(["run",9,{"message":"fetched","index":3}]])"},
    {"empty_bytes", Answer::bytes({}), false, R"([["run",9,{"message":{"bytes":0},"index":3}]])"},
    {"json_at_limit", Answer::json(json_string_of_size(kInlineJsonLimit)), false,
     R"([["run",9,{"message":{"string":8189},"index":3}]])"},
    {"json_above_limit", Answer::json(json_string_of_size(kInlineJsonLimit + 1)), true,
     R"([["invoke","plugin:cove-channel|fetch",null,{"headers":{"Cove-Channel-Id":"0"}}],)"
     R"(["run",9,{"message":"fetched","index":3}]])"},
};

class ChannelLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ChannelLimitTest, InlineUpToTheLimitThenStored) {
  const LimitCase& row = GetParam();
  ChannelStore store;
  // Callback id 9 and index 3 come back in the expected calls. The store is new for each row, so a
  // stored item gets id 0, the value in the expected header.
  const std::string script = channel_item_script(9, 3, row.item, store);

  g_autoptr(JSCContext) context = jsc_context_new();  // transfer full
  ASSERT_TRUE(evaluate_json(context, kRecordingBridge));
  auto run = evaluate_json(context, script);
  ASSERT_TRUE(run) << run.error();
  // Read in a second evaluation, because the stored form calls runCallback from a promise
  // reaction, which runs only after the script itself has finished.
  auto calls = evaluate_json(context, "calls");
  ASSERT_TRUE(calls);
  EXPECT_EQ(*web::parse_json(*calls), *web::parse_json(row.calls));

  // The page's invoke is a stub that leaves the store alone, so a stored item is still here to
  // take.
  std::optional<Answer> kept = store.take(0);
  EXPECT_EQ(kept.has_value(), row.stored);
  if (kept) {
    EXPECT_EQ(*kept, row.item);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelLimitTest, ::testing::ValuesIn(kLimits),
                         vc::test::CaseName());

TEST(ChannelStoreTest, DataIdsAreNewAndItemsAreTakenOnce) {
  ChannelStore store;
  const uint64_t first = store.store(Answer::json("1"));
  const uint64_t second = store.store(Answer::bytes({2}));
  EXPECT_NE(first, second);
  EXPECT_EQ(store.take(second), Answer::bytes({2}));
  EXPECT_EQ(store.take(second), std::nullopt);
  EXPECT_EQ(store.take(first), Answer::json("1"));
  EXPECT_EQ(store.take(first), std::nullopt);
}

// Runs the fetch command with the given channel-id header (nullptr: none) and returns its answer.
Answer fetch(ChannelFacility& facility, const char* header) {
  shell::Invocation invocation;
  invocation.command = "fetch";
  if (header != nullptr) invocation.request.headers = {{"cove-channel-id", header}};
  std::optional<Answer> answer;
  // Captures a local by reference, which works only because the command answers before run_command
  // returns; the check after the call fails otherwise.
  invocation.respond = [&](Answer a) {
    EXPECT_FALSE(answer.has_value()) << "answered twice";
    answer = std::move(a);
  };
  facility.run_command(std::move(invocation));
  EXPECT_TRUE(answer.has_value());
  return answer.value_or(Answer::null());
}

TEST(ChannelFacilityTest, FetchAnswersEachStoredItemOnce) {
  auto store = std::make_shared<ChannelStore>();
  ChannelFacility facility(store);
  EXPECT_EQ(facility.name(), "cove-channel");
  EXPECT_EQ(facility.command_kind("fetch"), shell::CommandKind::kSync);
  EXPECT_EQ(facility.command_kind("other"), std::nullopt);

  const std::string json_id = std::to_string(store->store(Answer::json(R"({"big":true})")));
  // The plus sign is part of the header, which must still parse as the id.
  const std::string bytes_id = "+" + std::to_string(store->store(Answer::bytes({1, 2, 3})));

  struct Row {
    const char* name;
    const char* header;
    Answer expected;
  };
  // Order matters: taken_already reuses the id that stored_json has just emptied. The rows point
  // into json_id and bytes_id, so both strings must outlive them.
  const Row rows[] = {
      {"stored_json", json_id.c_str(), Answer::json(R"({"big":true})")},
      {"taken_already", json_id.c_str(), Answer::error("data not found")},
      {"stored_bytes_plus_sign", bytes_id.c_str(), Answer::bytes({1, 2, 3})},
      {"never_stored", "99999", Answer::error("data not found")},
      {"missing_header", nullptr, Answer::error("missing channel id header")},
      {"not_numeric", "abc", Answer::error("missing channel id header")},
      {"negative", "-1", Answer::error("missing channel id header")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fetch(facility, row.header), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace vc::services::bridge
