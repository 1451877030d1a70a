#pragma once
// Hands out the strings of a list in a random order that survives restarts: every string is
// served once before any is served again. The position in the current order ("<key>_IDX") and
// the seed that produced it ("<key>_SEED") live in the persistent key-value store, so each
// construction rebuilds the current order from the stored seed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace Tarnwell::Template {

class RandomStringGenerator {
public:
    // `strings` is referred to, not copied: it must outlive the generator. An empty list or an
    // empty key is refused with std::invalid_argument.
    RandomStringGenerator(const std::vector<std::string>& strings, std::string key);

    // The next string of the current order. A stored position outside the order (the list got
    // shorter since) throws std::out_of_range, but the following position is still stored, so
    // the next call serves a string again.
    std::string GetRandom();

    const std::vector<std::string>& Strings() const { return _strings; }
    const std::vector<int32_t>& Indices() const { return _indices; }
    const std::string& Key() const { return _key; }
    std::string IdxKey() const { return _key + "_IDX"; }
    std::string SeedKey() const { return _key + "_SEED"; }

private:
    void Init(int32_t seed);

    const std::vector<std::string>& _strings;
    std::vector<int32_t> _indices;
    std::unique_ptr<Platform::Random> _rand;
    std::string _key;
};

}  // namespace Tarnwell::Template
