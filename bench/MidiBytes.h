#pragma once
// Bytes of a Standard MIDI File, for the benchmarks that write their own files.
#include <cstdint>
#include <vector>

// A variable-length quantity: seven bits a byte, the high bit set on all but the last.
inline void put_var_len(std::vector<unsigned char>& b, uint32_t v)
{
    unsigned char g[5];
    int n = 0;
    do {
        g[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) b.push_back((unsigned char)(g[n] | (n ? 0x80 : 0)));
}

// The n low bytes of v, most significant first.
inline void put_be(std::vector<unsigned char>& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; i--) b.push_back((unsigned char)(v >> (8 * i)));
}
