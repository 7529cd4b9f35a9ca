/*
 * Finds a header by scanning the list in order, so the first of several duplicates wins.
 */
#include "src/shell/ipc.h"

#include <algorithm>
#include <cctype>

namespace vc::shell {

const std::string* find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      // Points into headers, so it lasts only while that list is unchanged.
      return &value;
    }
  }
  return nullptr;
}

}  // namespace vc::shell
