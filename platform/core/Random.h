#pragma once
// Pseudo-random numbers that are the same on every platform and standard library.
//
// The algorithm is Knuth's subtractive generator (TAOCP vol. 2, 3.6) in the widely documented
// form with a 56-entry table, seed mix constant 161803398 and modulus 2^31 - 1: any 32-bit
// signed seed is accepted (its absolute value is used; INT32_MIN counts as INT32_MAX), Next()
// gives 0 ≤ k < 2^31 - 1, Next(n) gives 0 ≤ k < n (0 for n = 0). A stored seed rebuilds the same
// sequence everywhere, which is what persistent shuffles rely on. std:: distributions are never
// used because their output differs between standard libraries.
#include <array>
#include <cstdint>

namespace Platform {

class Random {
public:
    explicit Random(int32_t seed);
    // Seeded from the operating system's entropy source.
    Random();

    int32_t Next();                            // non-negative
    int32_t Next(int32_t maxExclusive);        // 0 ≤ k < max; throws std::out_of_range for max < 0
    int32_t Next(int32_t min, int32_t maxExclusive);
    double NextDouble();                       // [0, 1)
    float Range(float min, float max);         // [min, max)

private:
    int32_t Sample();
    double SampleDouble();

    std::array<int32_t, 56> _seedArray{};
    int _inext = 0;
    int _inextp = 21;
};

}  // namespace Platform
