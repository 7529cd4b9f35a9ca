// Fuzzes the request-head parser with arbitrary bytes and checks what its callers rely on:
// every view points into the input, at most 32 fields are reported, a complete head parses the
// same when cut to its length, and "partial" and "invalid" mean exactly "some continuation could
// still be valid" and "no continuation can".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/web/http_request_head.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool inside(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Continuations that complete many partial heads; none may rescue an invalid one.
constexpr std::string_view kContinuations[] = {"\r\n\r\n", "\n\n", " HTTP/1.1\r\n\r\n", "/ HTTP/1.0\n\n",
                                               "1\r\n\r\n", ": v\r\n\r\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto head = vc::web::parse_request_head(input);

  if (!head) {
    for (std::string_view more : kContinuations) {
      check(!vc::web::parse_request_head(std::string(input) + std::string(more)));
    }
    return 0;
  }

  check(head->field_count <= vc::web::kMaxHeaderFields);
  check(head->fields().size() == head->field_count);
  if (head->method) check(!head->method->empty() && inside(*head->method, input));
  if (head->target) check(!head->target->empty() && inside(*head->target, input) && head->method);
  if (head->version) check(head->target.has_value());
  for (const auto& field : head->fields()) {
    check(!field.name.empty() && inside(field.name, input) && inside(field.value, input));
    check(field.value.empty() || (field.value.front() != ' ' && field.value.back() != ' '));
  }
  if (head->field_count > 0) check(head->version.has_value());

  if (head->complete) {
    check(head->length > 0 && head->length <= size && head->method && head->target && head->version);
    auto again = vc::web::parse_request_head(input.substr(0, head->length));
    check(again && again->complete && again->length == head->length &&
          again->field_count == head->field_count);
    // Cut anywhere before its end, a complete head is partial, never invalid.
    for (size_t cut : {head->length - 1, head->length / 2, size_t{0}}) {
      auto prefix = vc::web::parse_request_head(input.substr(0, cut));
      check(prefix && !prefix->complete);
    }
  } else {
    check(head->length == 0);
    // Every prefix of a partial head is partial too (small inputs only: quadratic).
    if (size <= 512) {
      for (size_t cut = 0; cut < size; ++cut) {
        auto prefix = vc::web::parse_request_head(input.substr(0, cut));
        check(prefix && !prefix->complete);
      }
    }
  }
  return 0;
}
