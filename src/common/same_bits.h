#pragma once
// Bit-for-bit equality of plain float data (vectors, matrices, quaternions, structs of floats).
#include <cstring>

// Equal bits: a NaN equals itself and -0 differs from 0, so a changed value never passes for
// unchanged (at worst an unchanged one is taken for changed). For types without padding.
template <class T>
bool SameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(float) == 0);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
