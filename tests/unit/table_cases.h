#pragma once

// Tables of test cases: structs with a `name` member, one test a row. The instantiation names each
// test after its row and the case structs' namespace takes in the printer, so that gtest's test
// listings and failure messages show the row's name in place of a dump of its bytes:
//
//   namespace {
//   using vc::test::PrintTo;
//   struct ParseCase { const char* name; ... };
//   ...
//   INSTANTIATE_TEST_SUITE_P(Table, ParseTest, ::testing::ValuesIn(kCases), vc::test::CaseName());

#include <ostream>
#include <string>
#include <string_view>

namespace vc::test {

template <typename Case>
concept NamedCase = requires(const Case& c) { std::string_view(c.name); };

// The name generator of INSTANTIATE_TEST_SUITE_P: the row's name.
struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

// gtest's printer for a row (found through the using-declaration in the rows' namespace).
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace vc::test
