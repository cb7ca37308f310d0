#include "unzip/inflate_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "unzip/huffman.h"

namespace {

constexpr int kMaxLength = 15;

// Lengths of codes 257 to 285, distances of codes 0 to 29 (RFC 1951).
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct LitSymbols {
  uint32_t v[288];
  constexpr LitSymbols() : v() {
    for (uint32_t s = 0; s < 256; ++s) v[s] = kPackedLiteral | s << 16;
    v[256] = kPackedEnd;
    for (uint32_t s = 257; s < 286; ++s) v[s] = uint32_t{kLengthBase[s - 257]} << 16 | kLengthExtra[s - 257];
    v[286] = v[287] = kPackedSlow;  // never sent in valid data
  }
};
struct DistSymbols {
  uint32_t v[30];
  constexpr DistSymbols() : v() {
    for (uint32_t s = 0; s < 30; ++s) v[s] = uint32_t{kDistBase[s]} << 16 | kDistExtra[s];
  }
};
struct CodeLengthSymbols {
  uint32_t v[19];
  constexpr CodeLengthSymbols() : v() {
    for (uint32_t s = 0; s < 19; ++s) v[s] = kPackedLiteral | s << 16;
  }
};
constexpr LitSymbols kLit;
constexpr DistSymbols kDist;
constexpr CodeLengthSymbols kCodeLength;

}  // namespace

const uint32_t* const kLitSymbols = kLit.v;
const uint32_t* const kDistSymbols = kDist.v;
const uint32_t* const kCodeLengthSymbols = kCodeLength.v;

void PackedFree::operator()(uint32_t* p) const { std::free(p); }

uint32_t PackedTable::NextLevelNeed(uint64_t bits, uint32_t need) const {
  // The code is longer than this level of the walk reaches. The walk drops
  // the level's bits (a multiple of LookupBits) and indexes the next table,
  // whose width is that of the longest code below the prefix read so far,
  // at most LookupBits. Canonical codes grow in length with their value, so
  // the longest code below a prefix is the last one under it.
  const auto width = static_cast<uint32_t>(LookupBits);
  const uint32_t level = (need + width - 1) / width * width;
  const uint32_t prefix = ReverseCode(static_cast<uint32_t>(bits & ((uint32_t{1} << level) - 1)), static_cast<int>(level));
  const uint32_t last = ((prefix + 1) << (MaxLen - level)) - 1;  // at MaxLen bits
  uint32_t longest = static_cast<uint32_t>(MaxLen);
  for (int len = MinLen; len <= MaxLen; ++len) {
    const uint32_t lo = uint32_t{FirstCode[len]} << (MaxLen - len);
    const uint32_t hi = (uint32_t{FirstCode[len]} + Count[len]) << (MaxLen - len);
    if (last >= lo && last < hi) {
      longest = static_cast<uint32_t>(len);
      break;
    }
  }
  return std::min(longest, level + width);
}

int BuildPackedTable(const uint16_t* lengths, int count, const uint32_t* symbols, int packed_bits,
                     int lookup_bits, PackedTable& table) {
  table.Entries.reset();
  table.PackedBits = packed_bits;
  table.LookupBits = 0;
  table.MinLen = table.MaxLen = 0;
  if (count < 0 || count > 288) return kHuffOversubscribed;

  uint16_t per_length[kMaxLength + 1] = {};
  for (int i = 0; i < count; ++i) {
    if (lengths[i] > kMaxLength) return kHuffOversubscribed;
    ++per_length[lengths[i]];
  }
  if (per_length[0] == count) return kHuffOk;  // no codes: no table

  int min_len = 1;
  while (per_length[min_len] == 0) ++min_len;
  int max_len = kMaxLength;
  while (per_length[max_len] == 0) --max_len;
  const int F = packed_bits;
  table.LookupBits = std::min(std::max(lookup_bits, min_len), max_len);
  table.MinLen = min_len;
  table.MaxLen = max_len;

  // Unused codes decode as invalid.
  const int32_t unused = UnusedCodeSpace(per_length, min_len, max_len);
  if (unused < 0) return kHuffOversubscribed;

  uint16_t* const with_unused = table.Count;
  uint16_t* const first_code = table.FirstCode;
  std::memcpy(with_unused, per_length, sizeof(per_length));
  with_unused[0] = 0;
  with_unused[max_len] = static_cast<uint16_t>(with_unused[max_len] + unused);
  {
    uint32_t code = 0;
    first_code[0] = 0;
    for (int len = 1; len <= kMaxLength; ++len) {
      code = (code + with_unused[len - 1]) << 1;
      first_code[len] = static_cast<uint16_t>(code);
    }
  }

  // One block: the main lookup, then a sub-table of 2^(max_len - F) entries
  // per prefix of F bits under which a longer code lies.
  uint32_t long_codes = 0;
  for (int len = F + 1; len <= max_len; ++len) long_codes += per_length[len];
  const int sub_bits = max_len > F ? max_len - F : 0;
  const size_t entries = (size_t{1} << F) + (size_t{long_codes} << sub_bits);
  table.Entries.reset(static_cast<uint32_t*>(AllocateHuffmanMemory(entries * sizeof(uint32_t))));
  if (!table.Entries) return kHuffOutOfMemory;
  uint32_t* const t = table.Entries.get();

  // Code values sorted by length, in increasing value within a length.
  uint16_t sorted[288];
  uint16_t next[kMaxLength + 2];
  next[1] = 0;
  for (int len = 1; len <= kMaxLength; ++len) next[len + 1] = static_cast<uint16_t>(next[len] + per_length[len]);
  for (int i = 0; i < count; ++i) {
    if (lengths[i] != 0) sorted[next[lengths[i]]++] = static_cast<uint16_t>(i);
  }

  // The main lookup grows with the code length: while the codes of length
  // `len` are placed it has 2^len entries, one per code; going on to a
  // longer length doubles it by a copy, which repeats every shorter code
  // under its longer indices.
  const uint32_t invalid = kPackedSlow | static_cast<uint32_t>(max_len) << 8 | static_cast<uint32_t>(max_len);
  int s = 0;  // next in `sorted`
  for (int len = min_len; len <= F; ++len) {
    if (len <= max_len) {
      const uint32_t code_bits = static_cast<uint32_t>(len) * 0x101;
      uint32_t code = first_code[len];
      for (int n = 0; n < per_length[len]; ++n, ++code) t[ReverseCode(code, len)] = symbols[sorted[s++]] + code_bits;
      if (len == max_len) {
        for (int n = 0; n < unused; ++n, ++code) t[ReverseCode(code, len)] = invalid;
      }
    }
    if (len < F) std::memcpy(t + (size_t{1} << len), t, sizeof(uint32_t) << len);
  }
  if (max_len > F) {
    // The prefixes of the longer codes: invalid, unless a code lies under
    // them (then a link to its sub-table).
    for (uint32_t p = uint32_t{first_code[F]} + per_length[F]; p < (uint32_t{1} << F); ++p) t[ReverseCode(p, F)] = invalid;
    uint32_t sub_start = uint32_t{1} << F;
    const uint32_t sub_size = uint32_t{1} << sub_bits;
    uint32_t* sub = nullptr;
    uint32_t prefix = UINT32_MAX;
    for (int len = F + 1; len <= max_len; ++len) {
      const uint32_t code_bits = static_cast<uint32_t>(len) * 0x101;
      const int below = len - F;  // code bits after the prefix
      uint32_t code = first_code[len];
      for (int n = 0; n < per_length[len]; ++n, ++code) {
        if (code >> below != prefix) {
          prefix = code >> below;
          sub = t + sub_start;
          std::fill(sub, sub + sub_size, invalid);
          t[ReverseCode(prefix, F)] = kPackedSlow | kPackedLink | sub_start << 16 | static_cast<uint32_t>(sub_bits);
          sub_start += sub_size;
        }
        const uint32_t e = symbols[sorted[s++]] + code_bits;
        for (uint32_t i = ReverseCode(code, below); i < sub_size; i += uint32_t{1} << below) sub[i] = e;
      }
    }
  }
  return (unused > 0 && max_len != 1) ? kHuffIncomplete : kHuffOk;
}
