// P/Q error correction of CD-ROM sectors (ECMA-130 Annex A): a Reed-Solomon product code
// over GF(2^8) protecting bytes 12..2351 of Mode 1 and Mode 2 Form 1 sectors.
//
//  byte 12                                  2076        2248         2352
//  | header + data + EDC (+ zeros): 2064    | P: 172    | Q: 104     |
//  P: 86 columns of 24 bytes (stride 86), 2 parity bytes each at 2076+c and 2162+c.
//  Q: 52 diagonals of 43 bytes over 12..2247 (step 88, mod 2236), parity at 2248+d, 2300+d.
//
// Mode 2 Form 1 computes both with the 4 header bytes (12..15) taken as zero.
#pragma once

#include <cstdint>

namespace velmora {

// Writes the P and Q parity of a 2352-byte sector in place.
void encodeEcc(uint8_t* sector, bool zeroHeader);

// Corrects single-byte errors per P and Q codeword, alternating until nothing changes
// (a few rounds at most). Returns the number of bytes changed. The caller judges the
// result by the EDC: a correction counts only when the EDC matches afterwards.
int repairWithEcc(uint8_t* sector, bool zeroHeader);

}  // namespace velmora
