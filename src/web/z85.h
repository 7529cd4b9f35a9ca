// Z85, the printable encoding of ZeroMQ RFC 32 (rfc.zeromq.org, number 32): every 4 bytes,
// read as a big-endian 32-bit number, become 5 characters of an 85-character alphabet that needs
// no quoting in JSON, JavaScript string literals or HTTP header values. The invoke key travels in
// all three, which is why it is encoded this way.
//
// Hand-written (a dozen lines): Debian's libzmq has an encoder, but pulling in a messaging
// library for it would be out of all proportion.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/web/result.h"

namespace vc::web {

enum class Z85Error {
  kBadInputLength,  // encoding: input not a multiple of 4 bytes
  kBadTextLength,   // decoding: text not a multiple of 5 characters
  kBadCharacter,    // decoding: a character outside the alphabet
  kOverflow,        // decoding: a 5-character group above 0xFFFFFFFF
};

// The text of an error, e.g. "Z85 input length is not a multiple of 4".
std::string_view z85_error_text(Z85Error error);

// Encodes data, whose length must be a multiple of 4, into 5/4 as many characters.
Result<std::string, Z85Error> z85_encode(std::span<const uint8_t> data);

// Decodes Z85 text, whose length must be a multiple of 5. The shell only ever encodes; this
// exists so that tests can check encodings by round trip.
Result<std::vector<uint8_t>, Z85Error> z85_decode(std::string_view text);

}  // namespace vc::web
