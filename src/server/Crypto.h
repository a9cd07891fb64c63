// Crypto: the few primitives the leaderboard server needs: random secret tokens,
// SHA-256 (only a token's hash is ever stored), base64 and constant-time compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::server {

// A new secret: 32 random bytes from the kernel, as 64 hex digits; empty on failure.
std::string NewToken();
// SHA-256 of text, as 64 hex digits.
std::string Sha256Hex(std::string_view text);
// Standard base64 (RFC 4648, padding optional); nullopt for any other character.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);
std::string Base64Encode(const std::vector<uint8_t>& bytes);
// Equal strings, in a time that does not depend on where they differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

} // namespace bw::server
