// Packed decoding tables of inflate, built straight from the code lengths of
// a block: one 32-bit entry per index of the next `PackedBits` input bits
// (taken from the low end of the bit buffer; codes arrive bit-reversed), and
// behind them sub-tables for the codes that are longer.
//
// Entry layout:
//   bits 0-7   bits to drop: the code's, and for a length or distance also
//              the extra bits that follow it (at most 28); for a link, the
//              index width of its sub-table
//   bits 8-11  the code's length, counted from the first bit of the main
//              lookup (also in an invalid entry: that of the unused code)
//   bit 12     link: bits 16-31 are the sub-table's offset from the table's
//              start, indexed by the bits after the first PackedBits
//   bit 13     literal (also a code length symbol), bit 14 end of block,
//              bit 15 not resolved here (a link, or an invalid code)
//   bits 16-31 literal byte, base length, base distance or symbol value
// Any entry of a sub-table resolves its code or is invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr uint32_t kPackedLink = 1u << 12;
constexpr uint32_t kPackedLiteral = 1u << 13;
constexpr uint32_t kPackedEnd = 1u << 14;
constexpr uint32_t kPackedSlow = 1u << 15;

// Widths of the main lookups.
constexpr int kPackedLitBits = 11;
constexpr int kPackedDistBits = 8;
constexpr int kPackedCodeLengthBits = 7;

// What each symbol of an alphabet stands for, without its code length (an
// entry is the template plus the code length in bits 0-7 and 8-11).
extern const uint32_t* const kLitSymbols;         // 288: literals, end of block, lengths (286, 287 invalid)
extern const uint32_t* const kDistSymbols;        // 30: distances
extern const uint32_t* const kCodeLengthSymbols;  // 19: code length symbols, as literals

inline uint32_t PackedCodeLength(uint32_t e) { return (e >> 8) & 0xF; }

// The value of a resolved length or distance entry `e`, with `saved` the bit
// buffer as it was at the main lookup of its code: the base plus the bits
// between the code's end and the end of the extra bits. (Bits 12 and 13 are
// clear in such an entry, so bits 8-13 give the code's length; a shift by
// them and a mask by bits 0-7 are one instruction each with BMI2.)
inline uint32_t PackedValue(uint32_t e, uint64_t saved) {
  const uint64_t through_extra = saved & ((uint64_t{1} << (e & 0xFF)) - 1);
  return (e >> 16) + static_cast<uint32_t>(through_extra >> ((e >> 8) & 63));
}

struct PackedFree {
  void operator()(uint32_t* p) const;
};

// The packed table of one code set. Besides the entries it keeps the shape
// of the canonical code, from which the careful reader learns how many bits
// the multi-level walk of BuildHuffmanTable's tables (first-level width
// `LookupBits`) would have asked for.
struct PackedTable {
  std::unique_ptr<uint32_t, PackedFree> Entries;  // null: a code set without codes
  int PackedBits = 0;
  int LookupBits = 0;
  int MinLen = 0;
  int MaxLen = 0;
  // Codes of each length, the unused ones (invalid, at MaxLen) included,
  // and the first canonical code of each length (most significant bit first).
  uint16_t Count[16] = {};
  uint16_t FirstCode[16] = {};

  // The entry the low bits of `bits` lead to, through a link if need be.
  uint32_t Lookup(uint64_t bits) const {
    const uint32_t* t = Entries.get();
    const uint32_t e = t[bits & ((uint32_t{1} << PackedBits) - 1)];
    if (!(e & kPackedLink)) return e;
    return t[(e >> 16) + ((bits >> PackedBits) & ((uint32_t{1} << (e & 0xFF)) - 1))];
  }

  // One try of the careful reader. `bits` holds at least `need` valid bits
  // and nothing above the valid ones. True when the code lies within `need`
  // bits: `entry` is its entry (possibly invalid). Else false and `need`
  // grows to the bits of the next level of the walk.
  bool CarefulStep(uint64_t bits, uint32_t& need, uint32_t& entry) const {
    entry = Lookup(bits);
    if (PackedCodeLength(entry) <= need) return true;
    need = NextLevelNeed(bits, need);
    return false;
  }

 private:
  uint32_t NextLevelNeed(uint64_t bits, uint32_t need) const;
};

// Results, as those of BuildHuffmanTable (kHuffOk, kHuffIncomplete,
// kHuffOversubscribed, kHuffOutOfMemory).
//
// Builds `table` for `count` codes (at most 288) with the given lengths (0 =
// unused, at most 15); `symbols` gives what each one stands for. The main
// lookup has 2^packed_bits entries; `lookup_bits` is the first-level width
// the careful reader asks for, raised to the shortest and lowered to the
// longest code. When every length is 0 the table has
// no entries, LookupBits is 0 and the result kHuffOk. Over-subscribed: nothing
// built. The table's memory comes from the allocator of SetHuffmanAllocator
// (one block per code set); when it fails the result is kHuffOutOfMemory and
// nothing is kept. Unused code space decodes as invalid.
int BuildPackedTable(const uint16_t* lengths, int count, const uint32_t* symbols, int packed_bits,
                     int lookup_bits, PackedTable& table);
