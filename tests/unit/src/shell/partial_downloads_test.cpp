// The record of the shell's partial download files: what it writes, and what of a record, which
// may have been written by anyone, it would act on.
#include "src/shell/partial_downloads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/table_cases.h"

namespace vc::shell {
namespace {

using vc::test::PrintTo;

// The number is written as eight lower-case hex digits with leading zeros, so 0xc0ffee becomes
// 00c0ffee. The two ends of the 32-bit range, 0 and 0xffffffff, must give names that the
// recogniser takes back.
TEST(PartialDownloadNameTest, MakesNamesItRecognises) {
  EXPECT_EQ(partial_download_name("report.pdf", 0x00c0ffee), ".report.pdf.00c0ffee.part");
  EXPECT_TRUE(is_partial_download_name(partial_download_name("report.pdf", 0xffffffff)));
  EXPECT_TRUE(is_partial_download_name(partial_download_name("x", 0)));
}

// An empty read means that the whole text is refused without an error; otherwise it lists the
// accepted entries in order.
struct RecordCase {
  const char* name;
  std::string text;
  std::vector<PartialDownload> read;
};

// These stay above the tables: objects in one source file are initialised in order of definition,
// and the rows below join these strings while they are being built.
const std::string kFolder = "/home/u/Downloads";
const std::string kPartial = ".notes.txt.0123abcd.part";

// A good line is folder, tab, name, newline, and most refused rows break just one part of that. In
// name_with_slash the ending is right, so only the slash gives it away: joined to the folder, the
// name would climb out of Downloads to /home/u/.bashrc.0123abcd.part. The root is the one folder
// here that may end in a slash.
const RecordCase kRecordCases[] = {
    {"one_entry", kFolder + "\t" + kPartial + "\n", {{kFolder, kPartial}}},
    {"root_folder", "/\t" + kPartial + "\n", {{"/", kPartial}}},
    {"repeats_read_once", kFolder + "\t" + kPartial + "\n" + kFolder + "\t" + kPartial + "\n",
     {{kFolder, kPartial}}},
    {"empty", "", {}},
    // A line cut short by the end of the process names a name it may not have finished.
    {"unfinished_last_line", kFolder + "\t" + kPartial, {}},
    // Files that are not partial files: never acted on, whatever the record says.
    {"not_partial", kFolder + "\tnotes.txt\n", {}},
    {"not_hidden", kFolder + "\tnotes.txt.0123abcd.part\n", {}},
    {"no_base", kFolder + "\t..0123abcd.part\n", {}},
    {"engine_suffix_not_recorded", kFolder + "\t" + kPartial + ".wkdownload\n", {}},
    {"upper_case_digits", kFolder + "\t.notes.txt.0123ABCD.part\n", {}},
    {"short_digits", kFolder + "\t.notes.txt.0123abc.part\n", {}},
    {"name_with_slash", kFolder + "\t.x/../../.bashrc.0123abcd.part\n", {}},
    {"folder_relative", "Downloads\t" + kPartial + "\n", {}},
    {"folder_parent_part", "/home/u/Downloads/../.ssh\t" + kPartial + "\n", {}},
    {"folder_dot_part", "/home/u/./Downloads\t" + kPartial + "\n", {}},
    {"folder_empty_part", "/home/u//Downloads\t" + kPartial + "\n", {}},
    {"folder_trailing_slash", kFolder + "/\t" + kPartial + "\n", {}},
    {"no_tab", kFolder + "/" + kPartial + "\n", {}},
    {"second_tab", kFolder + "\t" + kPartial + "\tmore\n", {}},
    {"carriage_return", kFolder + "\t" + kPartial + "\r\n", {}},
    {"bad_lines_skipped_good_kept",
     "garbage\n" + kFolder + "\tnotes.txt\n" + kFolder + "\t" + kPartial + "\n",
     {{kFolder, kPartial}}},
};

class PartialDownloadRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PartialDownloadRecordTest, ReadsOnlyPartialFilesInPlainFolders) {
  EXPECT_EQ(read_partial_download_record(GetParam().text), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Table, PartialDownloadRecordTest, ::testing::ValuesIn(kRecordCases),
                         vc::test::CaseName());

// An empty line means that the writer refused the entry.
struct LineCase {
  const char* name;
  PartialDownload partial;
  std::string line;
};

// A newline in the folder would split the entry in two, leaving "/home/u/a" on one line and "b", a
// tab and the name on the next. A tab there would give the line a second separator, which the
// reader refuses.
const LineCase kLineCases[] = {
    {"written", {kFolder, kPartial}, kFolder + "\t" + kPartial + "\n"},
    {"newline_in_folder_not_written", {"/home/u/a\nb", kPartial}, ""},
    {"tab_in_folder_not_written", {"/home/u/a\tb", kPartial}, ""},
    {"newline_in_name_not_written", {kFolder, ".a\nb.0123abcd.part"}, ""},
    {"relative_folder_not_written", {"home", kPartial}, ""},
};

class PartialDownloadLineTest : public ::testing::TestWithParam<LineCase> {};

// Ties the writer to the reader: whatever is written must come back as exactly one entry equal to
// the original, so a change to the line format has to be made on both sides.
TEST_P(PartialDownloadLineTest, WritesOneLineThatReadsBack) {
  const std::string line = partial_download_record_line(GetParam().partial);
  EXPECT_EQ(line, GetParam().line);
  // Refused entries leave nothing to read back, so for them the comparison above is the whole
  // test.
  if (!line.empty()) {
    EXPECT_EQ(read_partial_download_record(line), std::vector{GetParam().partial});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PartialDownloadLineTest, ::testing::ValuesIn(kLineCases),
                         vc::test::CaseName());

}  // namespace
}  // namespace vc::shell
