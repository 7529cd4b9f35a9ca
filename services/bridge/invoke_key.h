// The invoke key: a per-process secret written into every page's bridge and required back on
// every call, so that dispatch can tell calls of pages the shell prepared from anything else that
// reaches the transports. 16 bytes of the system's cryptographic random generator, Z85-encoded
// (20 characters that need no quoting in JSON, JavaScript literals or header values).
//
// The key is a secret: it lives in memory only. Never write it to a log, a file or an error text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "src/shell/os_services.h"
#include "src/web/result.h"

namespace vc::services::bridge {

inline constexpr size_t kInvokeKeyBytes = 16;
inline constexpr size_t kInvokeKeyLength = 20;

// The Z85 text of bytes (kInvokeKeyLength characters). Pure; any thread.
std::string encode_invoke_key(const std::array<uint8_t, kInvokeKeyBytes>& bytes);

// A new key from os's secure random generator; the OS error when the generator fails. Any
// thread; the program calls it once at start-up.
web::Result<std::string, shell::OsError> generate_invoke_key(shell::OsServices& os);

}  // namespace vc::services::bridge
