/*
 * Every successful draw takes one step of a shared sequence: Sample subtracts two table entries,
 * writes the difference back and returns it. The seed constructor fills the table and sets both
 * cursors, and the default constructor only picks a seed for it. The ranged and floating-point
 * forms scale one Sample, so adding or removing any draw shifts all later results.
 */
#include "platform/core/Random.h"

#include <climits>
#include <random>
#include <stdexcept>

namespace Platform {
namespace {
constexpr int32_t kMBig = INT32_MAX;
constexpr int32_t kMSeed = 161803398;

int32_t EntropySeed() {
    std::random_device device;
    return static_cast<int32_t>(device() & 0x7fffffff);
}
}  // namespace

Random::Random() : Random(EntropySeed()) {}

Random::Random(int32_t seed) {
    // Negating INT32_MIN would overflow, so it is mapped first.
    int32_t subtraction = seed == INT32_MIN ? INT32_MAX : (seed < 0 ? -seed : seed);
    int32_t mj = kMSeed - subtraction;
    _seedArray[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so i = 1, 2, 3 gives slots 21, 42, 8 and slots 1 to 54 are
        // each filled once. Slot 0 stays unused.
        int ii = (21 * i) % 55;
        _seedArray[ii] = mk;
        mk = mj - mk;
        if (mk < 0) mk += kMBig;
        mj = _seedArray[ii];
    }
    for (int k = 1; k < 5; ++k) {
        for (int i = 1; i < 56; ++i) {
            int64_t v = static_cast<int64_t>(_seedArray[i]) - _seedArray[1 + (i + 30) % 55];
            // Wraps like 32-bit two's complement arithmetic, then folds into the range.
            int32_t w = static_cast<int32_t>(static_cast<uint32_t>(v));
            if (w < 0) w += kMBig;
            _seedArray[i] = w;
        }
    }
    _inext = 0;
    _inextp = 21;
}

int32_t Random::Sample() {
    if (++_inext >= 56) _inext = 1;
    if (++_inextp >= 56) _inextp = 1;
    int32_t v = _seedArray[_inext] - _seedArray[_inextp];
    // The result must stay below kMBig, or SampleDouble could reach 1.
    if (v == kMBig) --v;
    if (v < 0) v += kMBig;
    _seedArray[_inext] = v;
    return v;
}

double Random::SampleDouble() { return Sample() * (1.0 / kMBig); }

int32_t Random::Next() { return Sample(); }

int32_t Random::Next(int32_t maxExclusive) {
    if (maxExclusive < 0) throw std::out_of_range("maxExclusive must not be negative");
    return static_cast<int32_t>(SampleDouble() * maxExclusive);
}

int32_t Random::Next(int32_t min, int32_t maxExclusive) {
    if (min > maxExclusive) throw std::out_of_range("min must not exceed maxExclusive");
    // The span needs 64 bits: from -2000000000 to 2000000000 it is 4000000000.
    int64_t range = static_cast<int64_t>(maxExclusive) - min;
    return static_cast<int32_t>(static_cast<int64_t>(SampleDouble() * static_cast<double>(range)) + min);
}

double Random::NextDouble() { return SampleDouble(); }

float Random::Range(float min, float max) { return min + static_cast<float>(SampleDouble()) * (max - min); }

}  // namespace Platform
