/*
 * Makes random 128-bit identifiers and converts them to and from their 36-character text. All
 * functions work on the same 16 bytes in index order, so ToString and Parse undo each other and no
 * result depends on the host's byte order.
 */
#include "platform/core/Guid.h"

#include <random>

namespace Platform {

Guid Guid::NewGuid() {
    static thread_local std::random_device device;
    Guid g;
    for (int i = 0; i < 16; i += 4) {
        uint32_t v = device();
        for (int b = 0; b < 4; ++b) g._bytes[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    // Bytes 6 and 8 keep their low bits and take fixed high ones: 0xAB in byte 6 becomes 0x4B,
    // 0x12 in byte 8 becomes 0x92.
    g._bytes[6] = static_cast<uint8_t>((g._bytes[6] & 0x0f) | 0x40);  // version 4
    g._bytes[8] = static_cast<uint8_t>((g._bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return g;
}

std::string Guid::ToString() const {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[_bytes[i] >> 4];
        s += hex[_bytes[i] & 15];
    }
    return s;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Guid g;
    int byte = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Reading i + 1 stays in bounds and never lands on a hyphen position, because each group
        // has an even number of digits.
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        g._bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

int32_t Guid::HashCode() const {
    // Equal words cancel, so a hash of 0 does not mean that the Guid is empty.
    uint32_t h = 0;
    for (int w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) word |= static_cast<uint32_t>(_bytes[w * 4 + b]) << (8 * b);
        h ^= word;
    }
    return static_cast<int32_t>(h);
}

bool Guid::IsEmpty() const {
    for (uint8_t b : _bytes)
        if (b) return false;
    return true;
}

}  // namespace Platform
