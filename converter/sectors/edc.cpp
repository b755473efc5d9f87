#include "converter/sectors/edc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMORA_EDC_CLMUL 1
#endif
// 32- and 64-byte registers on 64-bit builds only: 32-bit Windows cannot keep them
// aligned on its stack.
#if defined(__x86_64__)
#define VELMORA_EDC_WIDE 1
#endif

namespace velmora {
namespace {

// Slicing-by-8: table k holds the CRC of byte i followed by k zero bytes, so eight input
// bytes cost eight independent look-ups instead of eight dependent ones.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr uint32_t kReflectedPolynomial = 0xD8018001u;

Tables makeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? kReflectedPolynomial : 0u);
        t[0][i] = crc;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < t.size(); ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    return t;
}

const Tables& tables() {
    static const Tables t = makeTables();
    return t;
}

uint32_t edcByTables(const uint8_t* data, size_t size, uint32_t crc) {
    const Tables& t = tables();
    while (size >= 8) {
        // Bytes assembled explicitly: independent of host byte order and alignment.
        const uint32_t lo = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                   uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
        crc = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^
              t[4][lo >> 24] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size--) crc = t[0][(crc ^ *data++) & 0xFFu] ^ (crc >> 8);
    return crc;
}

#ifdef VELMORA_EDC_CLMUL
// Folding with carry-less multiplication: 16-byte blocks are moved D bits forward as
// X * x^D mod P, which keeps the CRC, until one block is left; the tables finish it.
//
// A block loaded from 16 bytes holds, in bit t, the coefficient of x^(127 - t) (the
// reflected order of the CRC). Its low half H stands for H * x^64, its high half L for L.
// Multiplying two reflected 64-bit values gives a product one degree short in a 128-bit
// block, so the constants carry one x less: H * (x^(D+63) mod P) + L * (x^(D-1) mod P).
uint64_t reflectedPowerOfX(unsigned n) {  // x^n mod P, coefficient of x^m in bit 63 - m
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t(1) << 32)) r ^= (uint64_t(1) << 32) | 0x8001801Bu;
    }
    uint64_t out = 0;
    for (int m = 0; m < 32; ++m)
        if (r >> m & 1u) out |= uint64_t(1) << (63 - m);
    return out;
}

struct FoldConstant {
    uint64_t forH, forL;
};

FoldConstant foldBy(unsigned bits) { return {reflectedPowerOfX(bits + 63), reflectedPowerOfX(bits - 1)}; }

struct FoldConstants {
    FoldConstant by2048, by1024, by512, by384, by256, by128;
};

const FoldConstants& foldConstants() {
    static const FoldConstants k{foldBy(2048), foldBy(1024), foldBy(512), foldBy(384), foldBy(256), foldBy(128)};
    return k;
}

// Macros rather than helpers: vector values cannot cross function boundaries on i686
// without changing the calling convention.
#define VELMORA_K128(c) _mm_set_epi64x(static_cast<long long>((c).forL), static_cast<long long>((c).forH))
#define VELMORA_LOAD(at) _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))
#define VELMORA_FOLD(x, k) _mm_xor_si128(_mm_clmulepi64_si128((x), (k), 0x00), _mm_clmulepi64_si128((x), (k), 0x11))

__attribute__((target("pclmul,sse2"))) uint32_t edcByClmul128(const uint8_t* p, size_t size, uint32_t crc) {
    if (size < 64) return edcByTables(p, size, crc);
    const FoldConstants& c = foldConstants();
    const __m128i by512 = VELMORA_K128(c.by512);
    const __m128i by128 = VELMORA_K128(c.by128);
    __m128i x0 = _mm_xor_si128(VELMORA_LOAD(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = VELMORA_LOAD(p + 16), x2 = VELMORA_LOAD(p + 32), x3 = VELMORA_LOAD(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; p += 64, size -= 64) {
        x0 = _mm_xor_si128(VELMORA_FOLD(x0, by512), VELMORA_LOAD(p));
        x1 = _mm_xor_si128(VELMORA_FOLD(x1, by512), VELMORA_LOAD(p + 16));
        x2 = _mm_xor_si128(VELMORA_FOLD(x2, by512), VELMORA_LOAD(p + 32));
        x3 = _mm_xor_si128(VELMORA_FOLD(x3, by512), VELMORA_LOAD(p + 48));
    }
    x1 = _mm_xor_si128(VELMORA_FOLD(x0, by128), x1);
    x2 = _mm_xor_si128(VELMORA_FOLD(x1, by128), x2);
    x3 = _mm_xor_si128(VELMORA_FOLD(x2, by128), x3);
    for (; size >= 16; p += 16, size -= 16) x3 = _mm_xor_si128(VELMORA_FOLD(x3, by128), VELMORA_LOAD(p));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x3);
    return edcByTables(p, size, edcByTables(last, sizeof last, 0));
}

bool haveClmul128() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return have;
}

#ifdef VELMORA_EDC_WIDE
// The same folding two blocks to a register and four registers at a time: 128 bytes a
// step, for processors with 256-bit carry-less multiplication but not the 512-bit kind.
#define VELMORA_K256(c) _mm256_set_epi64x(static_cast<long long>((c).forL), static_cast<long long>((c).forH), \
                                          static_cast<long long>((c).forL), static_cast<long long>((c).forH))
#define VELMORA_LOAD256(at) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
#define VELMORA_FOLD256(x, k) \
    _mm256_xor_si256(_mm256_clmulepi64_epi128((x), (k), 0x00), _mm256_clmulepi64_epi128((x), (k), 0x11))

__attribute__((target("avx2,vpclmulqdq,pclmul,sse2"))) uint32_t edcByClmul256(const uint8_t* p, size_t size,
                                                                                uint32_t crc) {
    if (size < 128) return edcByClmul128(p, size, crc);
    const FoldConstants& c = foldConstants();
    const __m256i by1024 = VELMORA_K256(c.by1024);
    const __m256i by256 = VELMORA_K256(c.by256);
    __m256i x0 = _mm256_xor_si256(VELMORA_LOAD256(p), _mm256_set_epi64x(0, 0, 0, static_cast<long long>(crc)));
    __m256i x1 = VELMORA_LOAD256(p + 32), x2 = VELMORA_LOAD256(p + 64), x3 = VELMORA_LOAD256(p + 96);
    p += 128;
    size -= 128;
    for (; size >= 128; p += 128, size -= 128) {
        x0 = _mm256_xor_si256(VELMORA_FOLD256(x0, by1024), VELMORA_LOAD256(p));
        x1 = _mm256_xor_si256(VELMORA_FOLD256(x1, by1024), VELMORA_LOAD256(p + 32));
        x2 = _mm256_xor_si256(VELMORA_FOLD256(x2, by1024), VELMORA_LOAD256(p + 64));
        x3 = _mm256_xor_si256(VELMORA_FOLD256(x3, by1024), VELMORA_LOAD256(p + 96));
    }
    x1 = _mm256_xor_si256(VELMORA_FOLD256(x0, by256), x1);
    x2 = _mm256_xor_si256(VELMORA_FOLD256(x1, by256), x2);
    x3 = _mm256_xor_si256(VELMORA_FOLD256(x2, by256), x3);
    for (; size >= 32; p += 32, size -= 32) x3 = _mm256_xor_si256(VELMORA_FOLD256(x3, by256), VELMORA_LOAD256(p));
    uint8_t lanes[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), x3);
    const __m128i by128 = VELMORA_K128(c.by128);
    __m128i x = _mm_xor_si128(VELMORA_FOLD(VELMORA_LOAD(lanes), by128), VELMORA_LOAD(lanes + 16));
    for (; size >= 16; p += 16, size -= 16) x = _mm_xor_si128(VELMORA_FOLD(x, by128), VELMORA_LOAD(p));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
    return edcByTables(p, size, edcByTables(last, sizeof last, 0));
}
#undef VELMORA_K256
#undef VELMORA_LOAD256
#undef VELMORA_FOLD256

bool haveClmul256() {
    static const bool have = haveClmul128() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    return have;
}

// The same folding four blocks to a register and four registers at a time: 256 bytes a
// step, which keeps a 2064-byte sector's check in the time its bytes take to arrive.
// Each 64-byte register is folded lane by lane; at the end its four lanes are folded
// onto the last one by 384, 256 and 128 bits.
// (set rather than the broadcast and lane-extract intrinsics, which GCC 12 warns about.)
#define VELMORA_K512(c) _mm512_set4_epi64(static_cast<long long>((c).forL), static_cast<long long>((c).forH), \
                                          static_cast<long long>((c).forL), static_cast<long long>((c).forH))
#define VELMORA_LOAD512(at) _mm512_loadu_si512(static_cast<const void*>(at))
#define VELMORA_FOLD512(x, k) \
    _mm512_xor_si512(_mm512_clmulepi64_epi128((x), (k), 0x00), _mm512_clmulepi64_epi128((x), (k), 0x11))
// Folded x, xor the next data: one three-way XOR.
#define VELMORA_FOLD512_INTO(x, k, at) \
    _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128((x), (k), 0x00), _mm512_clmulepi64_epi128((x), (k), 0x11), \
                              VELMORA_LOAD512(at), 0x96)

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse2"))) uint32_t edcByClmul512(const uint8_t* p, size_t size,
                                                                                   uint32_t crc) {
    if (size < 256) return edcByClmul128(p, size, crc);
    const FoldConstants& c = foldConstants();
    const __m512i by2048 = VELMORA_K512(c.by2048);
    const __m512i by512 = VELMORA_K512(c.by512);
    const __m512i start = _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, static_cast<long long>(crc));
    __m512i x0 = _mm512_xor_si512(VELMORA_LOAD512(p), start);
    __m512i x1 = VELMORA_LOAD512(p + 64), x2 = VELMORA_LOAD512(p + 128), x3 = VELMORA_LOAD512(p + 192);
    p += 256;
    size -= 256;
    for (; size >= 256; p += 256, size -= 256) {
        x0 = VELMORA_FOLD512_INTO(x0, by2048, p);
        x1 = VELMORA_FOLD512_INTO(x1, by2048, p + 64);
        x2 = VELMORA_FOLD512_INTO(x2, by2048, p + 128);
        x3 = VELMORA_FOLD512_INTO(x3, by2048, p + 192);
    }
    x1 = _mm512_xor_si512(VELMORA_FOLD512(x0, by512), x1);
    x2 = _mm512_xor_si512(VELMORA_FOLD512(x1, by512), x2);
    x3 = _mm512_xor_si512(VELMORA_FOLD512(x2, by512), x3);
    for (; size >= 64; p += 64, size -= 64) x3 = VELMORA_FOLD512_INTO(x3, by512, p);
    const __m128i by384 = VELMORA_K128(c.by384), by256 = VELMORA_K128(c.by256), by128 = VELMORA_K128(c.by128);
    uint8_t lanes[64];
    _mm512_storeu_si512(static_cast<void*>(lanes), x3);
    const __m128i first = _mm_xor_si128(VELMORA_FOLD(VELMORA_LOAD(lanes), by384), VELMORA_FOLD(VELMORA_LOAD(lanes + 16), by256));
    const __m128i second = _mm_xor_si128(VELMORA_FOLD(VELMORA_LOAD(lanes + 32), by128), VELMORA_LOAD(lanes + 48));
    __m128i x = _mm_xor_si128(first, second);
    for (; size >= 16; p += 16, size -= 16) x = _mm_xor_si128(VELMORA_FOLD(x, by128), VELMORA_LOAD(p));
    uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
    return edcByTables(p, size, edcByTables(last, sizeof last, 0));
}
#undef VELMORA_K512
#undef VELMORA_LOAD512
#undef VELMORA_FOLD512
#undef VELMORA_FOLD512_INTO

bool haveClmul512() {
    static const bool have = haveClmul256() && __builtin_cpu_supports("avx512f");
    return have;
}
#endif
#undef VELMORA_K128
#undef VELMORA_LOAD
#undef VELMORA_FOLD
#endif

}  // namespace

bool edcMethodAvailable(EdcMethod method) {
    switch (method) {
        case EdcMethod::Tables: return true;
#ifdef VELMORA_EDC_CLMUL
        case EdcMethod::Clmul128: return haveClmul128();
#endif
#ifdef VELMORA_EDC_WIDE
        case EdcMethod::Clmul256: return haveClmul256();
        case EdcMethod::Clmul512: return haveClmul512();
#endif
        default: return false;
    }
}

uint32_t edcWith(EdcMethod method, const uint8_t* data, size_t size, uint32_t crc) {
    switch (method) {
#ifdef VELMORA_EDC_CLMUL
        case EdcMethod::Clmul128: return edcByClmul128(data, size, crc);
#endif
#ifdef VELMORA_EDC_WIDE
        case EdcMethod::Clmul256: return edcByClmul256(data, size, crc);
        case EdcMethod::Clmul512: return edcByClmul512(data, size, crc);
#endif
        default: return edcByTables(data, size, crc);
    }
}

uint32_t edc(const uint8_t* data, size_t size, uint32_t crc) {
#ifdef VELMORA_EDC_WIDE
    if (haveClmul512()) return edcByClmul512(data, size, crc);
    if (haveClmul256()) return edcByClmul256(data, size, crc);
#endif
#ifdef VELMORA_EDC_CLMUL
    if (haveClmul128()) return edcByClmul128(data, size, crc);
#endif
    return edcByTables(data, size, crc);
}

}  // namespace velmora
