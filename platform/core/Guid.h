#pragma once
// 128-bit globally unique identifiers (random, version 4).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

class Guid {
public:
    Guid() = default;  // all zero
    static Guid NewGuid();
    // Accepts the 8-4-4-4-12 form (either case); nothing for anything else.
    static std::optional<Guid> Parse(std::string_view text);

    // Lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by hyphens.
    std::string ToString() const;
    // A 32-bit signed hash: the XOR of the four little-endian 32-bit words of the bytes.
    int32_t HashCode() const;
    bool IsEmpty() const;
    const std::array<uint8_t, 16>& Bytes() const { return _bytes; }

    friend bool operator==(const Guid&, const Guid&) = default;

private:
    std::array<uint8_t, 16> _bytes{};
};

}  // namespace Platform
