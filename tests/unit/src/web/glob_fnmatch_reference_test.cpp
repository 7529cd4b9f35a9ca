// The glob against the C library's fnmatch(3), which only POSIX systems have.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "src/web/glob.h"

namespace vc::web {
namespace {

// fnmatch(3) without FNM_PATHNAME and with FNM_NOESCAPE follows the same rules for ASCII text
// and well-formed patterns, so it serves as an independent oracle for the matching core. The
// alphabet leaves out ":", "=" and "." so that no POSIX "[:alpha:]"-style class can form.
TEST(GlobTest, AgreesWithFnmatchOnRandomAsciiPatterns) {
  std::mt19937 random(12345);
  const std::string alphabet = "ab/\\*?[]!^-";
  auto random_text = [&](size_t max_length) {
    std::string text;
    const size_t length = random() % (max_length + 1);
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = random_text(8);
    const std::string text = random_text(8);
    auto glob = Glob::compile(pattern);
    if (!glob) continue;  // fnmatch reads malformed classes as literals; we refuse them
    const bool expected = fnmatch(pattern.c_str(), text.c_str(), FNM_NOESCAPE) == 0;
    ASSERT_EQ(glob->matches(text), expected) << "pattern '" << pattern << "' text '" << text << "'";
    ++compared;
  }
  EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace vc::web
