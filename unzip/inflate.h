// Inflate: the decoder of compression method 8 (deflate, RFC 1951).
//
// Reads the entry's compressed bytes through the context's input reader,
// decodes into the 32768-byte sliding window at the start of w.Window and
// hands full windows to FlushWindow; ends with FlushWindow of the rest and
// FlushOutput. On invalid data it stops at once without writing its pending
// window or output; the entry then fails its CRC check. Its decoding tables
// are released on every path, exceptions included; it raises whatever the
// host raises (input chunks, output pieces). For an encrypted entry it
// takes over the decryption of each chunk (UnzipWork::DecryptLazily) and
// runs it beside the decoding.
#pragma once

#include <cstdint>

#include "unzip/unzip_work.h"

// Results of the inflate routines; every non-zero result stops Inflate.
constexpr int kInflateOk = 0;
constexpr int kInflateBadData = 1;         // invalid data, or input that ended
constexpr int kInflateBadBlock = 2;        // block type 3, or an over-subscribed code set
constexpr int kInflateOutOfMemory = 3;     // a decoding table could not be allocated

// Decodes the entry; no result is passed on.
void Inflate(UnzipWork& w);
// The same, telling the result (kInflate...).
int InflateWithResult(UnzipWork& w);
