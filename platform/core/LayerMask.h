#pragma once
// A set of the 32 object layers as bits: layer n is bit n.
#include <cstdint>

namespace Platform {

struct LayerMask {
    int32_t value = 0;
    static LayerMask Everything() { return {~0}; }
    static LayerMask Layer(int layer) { return {static_cast<int32_t>(1u << layer)}; }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(value) >> layer) & 1u); }
    friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

}  // namespace Platform
