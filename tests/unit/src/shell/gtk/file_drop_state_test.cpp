// Which file request the files of a drop answer: only the one that names the drop's token, once.
#include "src/shell/gtk/file_drop_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vc::shell::gtk {
namespace {

using Paths = std::vector<std::string>;

struct Step {
  enum Kind { kDrop, kRequest } kind;
  // kDrop: the dropped paths and the token; kRequest: the accepted types, and what it gets.
  Paths values;
  std::string token;
  std::optional<Paths> answer = std::nullopt;
};

struct DropCase {
  const char* name;
  std::vector<Step> steps;
};

const Paths kFiles{"/home/u/a.txt", "/home/u/b c.png"};

const DropCase kCases[] = {
    {"drop_answers_its_request", {{Step::kDrop, kFiles, "t1"}, {Step::kRequest, {"t1"}, "", kFiles}}},
    {"once", {{Step::kDrop, kFiles, "t1"}, {Step::kRequest, {"t1"}, "", kFiles},
              {Step::kRequest, {"t1"}, "", std::nullopt}}},
    // The page's own file inputs: another type, no type, the token among others.
    {"page_request_goes_on",
     {{Step::kDrop, kFiles, "t1"}, {Step::kRequest, {"image/png"}, "", std::nullopt},
      {Step::kRequest, {}, "", std::nullopt}, {Step::kRequest, {"t1", "text/plain"}, "", std::nullopt},
      {Step::kRequest, {"t1"}, "", kFiles}}},
    {"no_drop", {{Step::kRequest, {"t1"}, "", std::nullopt}}},
    {"drop_without_files", {{Step::kDrop, {}, "t1"}, {Step::kRequest, {"t1"}, "", std::nullopt}}},
    // A later drop replaces one whose request never came.
    {"later_drop_replaces",
     {{Step::kDrop, kFiles, "t1"}, {Step::kDrop, {"/tmp/x"}, "t2"},
      {Step::kRequest, {"t1"}, "", std::nullopt}, {Step::kRequest, {"t2"}, "", Paths{"/tmp/x"}}}},
    {"drop_without_files_ends_the_one_before",
     {{Step::kDrop, kFiles, "t1"}, {Step::kDrop, {}, "t2"},
      {Step::kRequest, {"t2"}, "", std::nullopt}, {Step::kRequest, {"t1"}, "", std::nullopt}}},
};

class FileDropStateTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(FileDropStateTest, DroppedFilesAnswerTheDropsOwnRequest) {
  FileDropState state;
  for (const Step& step : GetParam().steps) {
    if (step.kind == Step::kDrop) {
      EXPECT_EQ(state.dropped(step.values, step.token), !step.values.empty());
    } else {
      EXPECT_EQ(state.file_request(step.values), step.answer);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FileDropStateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
