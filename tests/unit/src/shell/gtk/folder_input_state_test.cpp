// Which file chooser the engine's request gets: the folder chooser only for the request that
// follows a folder input's activation.
#include "src/shell/gtk/folder_input_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::shell::gtk {
namespace {

enum class Step { kFolderInput, kFileInput, kRequest };

struct InputCase {
  const char* name;
  std::vector<Step> steps;
  // What each kRequest answers, in order: true for the folder chooser.
  std::vector<bool> folder_choosers;
};

const InputCase kCases[] = {
    {"folder_input", {Step::kFolderInput, Step::kRequest}, {true}},
    {"file_input", {Step::kFileInput, Step::kRequest}, {false}},
    // The engine asks without any activation the script saw (a drop, say).
    {"no_activation", {Step::kRequest}, {false}},
    {"file_input_after_folder_input", {Step::kFolderInput, Step::kFileInput, Step::kRequest},
     {false}},
    {"folder_input_after_file_input", {Step::kFileInput, Step::kFolderInput, Step::kRequest},
     {true}},
    // One activation answers one request.
    {"second_request_of_one_activation", {Step::kFolderInput, Step::kRequest, Step::kRequest},
     {true, false}},
    {"folder_input_twice",
     {Step::kFolderInput, Step::kRequest, Step::kFolderInput, Step::kRequest},
     {true, true}},
};

class FolderInputStateTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(FolderInputStateTest, FolderChooserFollowsAFolderInput) {
  FolderInputState state;
  std::vector<bool> folder_choosers;
  for (Step step : GetParam().steps) {
    switch (step) {
      case Step::kFolderInput: state.input_activated(true); break;
      case Step::kFileInput: state.input_activated(false); break;
      case Step::kRequest: folder_choosers.push_back(state.chooser_requested()); break;
    }
  }
  EXPECT_EQ(folder_choosers, GetParam().folder_choosers);
}

INSTANTIATE_TEST_SUITE_P(Table, FolderInputStateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::shell::gtk
