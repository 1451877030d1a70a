#include "template/RandomStringGenerator.h"

#include <stdexcept>

#include "platform/core/Guid.h"
#include "platform/io/KeyValueStore.h"
#include "template/ExtensionMethods.h"

namespace Tarnwell::Template {

using Platform::Prefs;

RandomStringGenerator::RandomStringGenerator(const std::vector<std::string>& strings, std::string key)
    : _strings(strings), _key(std::move(key)) {
    if (_strings.empty()) throw std::invalid_argument("strings");
    if (_key.empty()) throw std::invalid_argument("key");
    _indices.resize(_strings.size());
    int32_t seed;
    if (Prefs::HasKey(SeedKey())) {
        seed = Prefs::GetInt(SeedKey());
    } else {
        seed = Platform::Guid::NewGuid().HashCode();
        Prefs::SetInt(SeedKey(), seed);
    }
    Init(seed);
}

void RandomStringGenerator::Init(int32_t seed) {
    _rand = std::make_unique<Platform::Random>(seed);
    for (size_t i = 0; i < _indices.size(); ++i) _indices[i] = static_cast<int32_t>(i);
    ExtensionMethods::Shuffle(_indices, *_rand);
}

std::string RandomStringGenerator::GetRandom() {
    const int32_t idx = Prefs::GetInt(IdxKey(), 0);
    const auto count = static_cast<int32_t>(_strings.size());

    std::string result;
    bool served = false;
    if (idx >= 0 && idx < static_cast<int32_t>(_indices.size())) {
        const int32_t index = _indices[static_cast<size_t>(idx)];
        if (index < count) {
            result = _strings[static_cast<size_t>(index)];
            served = true;
        }
    }

    // Whatever happened above, move on, so a bad stored position heals itself on the next call.
    // A list emptied since construction has no next position: start again at 0.
    // In 64 bits: a stored position of INT32_MAX has a next one too.
    const int64_t next = static_cast<int64_t>(idx) + 1;
    Prefs::SetInt(IdxKey(), count > 0 ? static_cast<int32_t>(next % count) : 0);
    if (next == count) {
        const int32_t seed = _rand->Next();
        Prefs::SetInt(SeedKey(), seed);
        Init(seed);
    }

    if (!served)
        throw std::out_of_range("RandomStringGenerator \"" + _key + "\": stored position " +
                                std::to_string(idx) + " is outside the current order of " +
                                std::to_string(count) + " strings");
    return result;
}

}  // namespace Tarnwell::Template
