#include "services/bridge/invoke_key.h"

#include <span>

#include "src/web/z85.h"

namespace vc::services::bridge {

std::string encode_invoke_key(const std::array<uint8_t, kInvokeKeyBytes>& bytes) {
  // NOTE: 16 is a multiple of 4, so the encoding cannot fail.
  return std::move(web::z85_encode(bytes)).value();
}

web::Result<std::string, shell::OsError> generate_invoke_key(shell::OsServices& os) {
  std::array<uint8_t, kInvokeKeyBytes> bytes{};
  if (auto filled = os.fill_secure_random(std::as_writable_bytes(std::span(bytes))); !filled) {
    return web::fail(filled.error());
  }
  return encode_invoke_key(bytes);
}

}  // namespace vc::services::bridge
