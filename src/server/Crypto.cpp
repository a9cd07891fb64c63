/*
 * Makes random tokens, hashes text with OpenSSL, and converts between bytes and base64. Tokens and
 * digests both leave through Hex, so each is lower-case text, and both base64 directions share one
 * alphabet table. The functions keep no state between calls.
 */
#include "server/Crypto.h"

#include <sys/random.h>

#include <openssl/evp.h>

namespace bw::server {
namespace {

std::string Hex(const uint8_t* data, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string NewToken() {
    uint8_t bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        // The kernel may hand over fewer bytes than asked, so the loop goes on from got until all
        // 32 are there.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return {};
        got += size_t(n);
    }
    return Hex(bytes, sizeof bytes);
}

std::string Sha256Hex(std::string_view text) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
    return Hex(digest, n);
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding) return std::nullopt; // data after padding
        // The count of 64 keeps the terminating zero of Alphabet out of the search.
        const char* at = c ? std::char_traits<char>::find(Alphabet, 64, c) : nullptr;
        if (!at) return std::nullopt;
        acc = (acc << 6) | uint32_t(at - Alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    // Leftover bits tell the length apart: "QQ" leaves 4 bits and gives the byte 65, while a
    // single character leaves 6, which cannot make a byte.
    if (padding > 2 || bits >= 6) return std::nullopt;
    return out;
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The bytes fill v from the top, so missing ones read as zero bits: the lone byte 65 gives
        // "QQ==".
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? Alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[v & 63] : '=';
    }
    return out;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace bw::server
