/*
 * Quotes text by serialising it as a nlohmann string value.
 */
#include "src/web/json_string_literal.h"

#include <nlohmann/json.hpp>

namespace vc::web {

std::string json_string_literal(std::string_view text) {
  // Without replace, dump throws on ill-formed UTF-8; -1 turns off pretty-printing.
  return nlohmann::json(std::string(text)).dump(-1, ' ', /*ensure_ascii=*/true,
                                                nlohmann::json::error_handler_t::replace);
}

}  // namespace vc::web
