// The packed decoding tables of inflate: every code resolves through them,
// unused code space is invalid, the build results are those of the
// multi-level table builder, and the careful reader asks for exactly the
// bits a walk through the multi-level tables asks for.
#include "unzip/inflate_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/canonical_codes.h"
#include "unzip/huffman.h"

namespace {

// Every symbol stands for itself: a literal-like entry whose value is the
// symbol number, so an entry tells which code it resolved.
std::vector<uint32_t> SelfSymbols(size_t n) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = kPackedLiteral | static_cast<uint32_t>(i) << 16;
  return v;
}

uint32_t ReverseBits(uint32_t code, int len) {
  uint32_t r = 0;
  for (int i = 0; i < len; ++i) r |= ((code >> (len - 1 - i)) & 1) << i;
  return r;
}

using kvtest::CanonicalCodes;

// A complete code of `n` lengths, none above `max_len`: a random code tree
// grown by splitting leaves, its leaves dealt to the symbols in random order.
std::vector<uint16_t> RandomCompleteLengths(int n, int max_len, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> leaves{0};
  while (static_cast<int>(leaves.size()) < n) {
    // Prefer deep leaves so that long codes appear.
    const size_t pick = rng() % 3 == 0 ? rng() % leaves.size() : leaves.size() - 1 - rng() % std::min<size_t>(leaves.size(), 4);
    if (leaves[pick] >= max_len) continue;
    const uint16_t depth = static_cast<uint16_t>(leaves[pick] + 1);
    leaves[pick] = depth;
    leaves.push_back(depth);
  }
  std::shuffle(leaves.begin(), leaves.end(), rng);
  return leaves;
}

struct PackedCase {
  std::string what;
  std::vector<uint16_t> lengths;
  int packed_bits;
  int lookup_bits;
};

void PrintTo(const PackedCase& c, std::ostream* os) { *os << c.what; }

std::vector<uint16_t> Runs(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<uint16_t> v;
  for (auto [count, len] : runs) v.insert(v.end(), static_cast<size_t>(count), static_cast<uint16_t>(len));
  return v;
}

std::vector<PackedCase> Cases() {
  std::vector<PackedCase> c = {
      {"fixed literal/length code", Runs({{144, 8}, {112, 9}, {24, 7}, {8, 8}}), kPackedLitBits, 7},
      {"fixed distance code (two unused codes)", Runs({{30, 5}}), kPackedDistBits, 5},
      {"single one-bit code", Runs({{1, 1}}), kPackedDistBits, 6},
      {"two codes, one of them without a length", Runs({{1, 1}, {1, 0}}), kPackedDistBits, 6},
      {"single two-bit code", Runs({{1, 2}}), kPackedDistBits, 6},
      {"one long code under a one-bit code", Runs({{1, 1}, {1, 13}}), kPackedLitBits, 9},
      {"skewed with long tail, unused 15-bit codes",
       Runs({{90, 8}, {90, 9}, {40, 10}, {20, 11}, {15, 12}, {4, 13}, {4, 14}, {8, 15}}), kPackedLitBits, 9},
      {"three levels of 6: 15-bit codes",
       Runs({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12},
             {1, 13}, {1, 14}, {2, 15}}),
       kPackedDistBits, 6},
      {"code lengths code", Runs({{13, 4}, {6, 5}}), kPackedCodeLengthBits, 7},
  };
  for (unsigned seed = 1; seed <= 6; ++seed) {
    c.push_back({"random literal/length " + std::to_string(seed), RandomCompleteLengths(286, 15, seed),
                 kPackedLitBits, 9});
    c.push_back({"random distance " + std::to_string(seed), RandomCompleteLengths(30, 15, seed), kPackedDistBits, 6});
    c.push_back({"random code lengths " + std::to_string(seed), RandomCompleteLengths(19, 7, seed),
                 kPackedCodeLengthBits, 7});
  }
  return c;
}

class PackedTables : public testing::TestWithParam<PackedCase> {};

// What a walk through the multi-level tables asks of the input for the code
// at the start of `stream`: the bits gathered before its last lookup, the
// code's length, and its value (-1: invalid).
struct Walk {
  int asked;
  int length;
  int value;
};
Walk WalkBuiltTable(const HuffEntry* table, int bits, uint32_t stream) {
  Walk w{bits, 0, -1};
  const HuffEntry* e = &table[stream & ((1u << bits) - 1)];
  int used = 0;
  while (e->Op > kHuffLink && e->Op != kHuffInvalid) {
    used += e->Bits;
    const int n = e->Op - kHuffLink;
    w.asked = std::max(w.asked, used + n);
    e = &e->SubTable[(stream >> used) & ((1u << n) - 1)];
  }
  w.length = used + e->Bits;
  if (e->Op != kHuffInvalid) w.value = e->Base;
  return w;
}

TEST_P(PackedTables, BuildsAsTheMultiLevelBuilderAndEveryCodeResolves) {
  const auto& c = GetParam();
  const auto symbols = SelfSymbols(c.lengths.size());
  const int count = static_cast<int>(c.lengths.size());
  PackedTable packed;
  const int result = BuildPackedTable(c.lengths.data(), count, symbols.data(), c.packed_bits, c.lookup_bits, packed);
  HuffEntry* built = nullptr;
  int built_bits = c.lookup_bits;
  const int built_result = BuildHuffmanTable(c.lengths.data(), count, count, nullptr, nullptr, built, built_bits);
  HuffTablePtr owner(built);
  ASSERT_EQ(result, built_result) << c.what;
  ASSERT_LE(result, kHuffIncomplete) << c.what;
  ASSERT_NE(packed.Entries, nullptr);
  EXPECT_EQ(packed.LookupBits, built_bits) << c.what;

  // Each code, followed by bits that must not matter.
  const auto codes = CanonicalCodes(c.lengths);
  std::mt19937 rng(7);
  for (size_t v = 0; v < c.lengths.size(); ++v) {
    const int len = c.lengths[v];
    if (len == 0) continue;
    for (int k = 0; k < 4; ++k) {
      const uint64_t stream = ReverseBits(codes[v], len) | (uint64_t{rng()} << len);
      const uint32_t e = packed.Lookup(stream);
      ASSERT_FALSE(e & kPackedSlow) << c.what << " value " << v;
      EXPECT_EQ(e >> 16, v) << c.what;
      EXPECT_EQ(PackedCodeLength(e), static_cast<uint32_t>(len)) << c.what << " value " << v;
      EXPECT_EQ(e & 0xFF, static_cast<uint32_t>(len)) << c.what << " value " << v;
    }
  }
}

// Every stream of the longest code length: the careful reader, given only
// the bits it asked for (none above them), ends at the same code, or at an
// invalid one, after asking for the same number of bits as the walk.
TEST_P(PackedTables, CarefulReaderAsksForWhatTheWalkAsksFor) {
  const auto& c = GetParam();
  const auto symbols = SelfSymbols(c.lengths.size());
  const int count = static_cast<int>(c.lengths.size());
  PackedTable packed;
  ASSERT_LE(BuildPackedTable(c.lengths.data(), count, symbols.data(), c.packed_bits, c.lookup_bits, packed),
            kHuffIncomplete);
  HuffEntry* built = nullptr;
  int built_bits = c.lookup_bits;
  ASSERT_LE(BuildHuffmanTable(c.lengths.data(), count, count, nullptr, nullptr, built, built_bits), kHuffIncomplete);
  HuffTablePtr owner(built);
  const int max_len = *std::max_element(c.lengths.begin(), c.lengths.end());
  int deeper = 0;  // streams whose code lies beyond the first level
  for (uint32_t stream = 0; stream < (1u << max_len); ++stream) {
    const Walk walk = WalkBuiltTable(built, built_bits, stream);
    for (const bool all_bits : {false, true}) {
      auto need = static_cast<uint32_t>(packed.LookupBits);
      uint32_t e = 0;
      int steps = 0;
      for (;;) {
        const uint64_t bits = all_bits ? stream : stream & ((uint32_t{1} << need) - 1);
        if (packed.CarefulStep(bits, need, e)) break;
        ASSERT_LT(++steps, 16) << c.what;
      }
      ASSERT_EQ(need, static_cast<uint32_t>(walk.asked)) << c.what << " stream " << stream;
      if (walk.value < 0) {
        EXPECT_TRUE(e & kPackedSlow) << c.what << " stream " << stream;
      } else {
        ASSERT_FALSE(e & kPackedSlow) << c.what << " stream " << stream;
        EXPECT_EQ(e >> 16, static_cast<uint32_t>(walk.value)) << c.what << " stream " << stream;
        EXPECT_EQ(PackedCodeLength(e), static_cast<uint32_t>(walk.length)) << c.what << " stream " << stream;
      }
    }
    if (walk.asked > built_bits) ++deeper;
  }
  if (max_len > c.lookup_bits) {
    EXPECT_GT(deeper, 0) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, PackedTables, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<PackedCase>& info) {
                           std::string name;
                           for (char ch : info.param.what) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(PackedTablesEdge, AllLengthsZeroGivesNoEntries) {
  const uint16_t lengths[5] = {};
  PackedTable t;
  EXPECT_EQ(BuildPackedTable(lengths, 5, kDistSymbols, kPackedDistBits, 6, t), kHuffOk);
  EXPECT_EQ(t.Entries, nullptr);
  EXPECT_EQ(t.LookupBits, 0);
}

TEST(PackedTablesEdge, OversubscribedBuildsNothing) {
  for (const auto& lengths : {Runs({{3, 1}}), Runs({{1, 1}, {3, 2}}), Runs({{1, 1}, {1, 2}, {3, 3}})}) {
    PackedTable t;
    EXPECT_EQ(BuildPackedTable(lengths.data(), static_cast<int>(lengths.size()), kDistSymbols, kPackedDistBits, 6, t),
              kHuffOversubscribed);
    EXPECT_EQ(t.Entries, nullptr);
  }
}

// The symbols of the real alphabets: literal, end of block, a length and a
// distance with their extra bits, and the two length codes that valid data
// never sends.
TEST(PackedTablesEdge, AlphabetsGiveValuesAndExtraBits) {
  std::vector<uint16_t> lit(288, 0);
  for (int v : {0, int{'x'}, 256, 265, 284, 285, 286, 287}) lit[v] = 3;
  PackedTable t;
  ASSERT_EQ(BuildPackedTable(lit.data(), 288, kLitSymbols, kPackedLitBits, 9, t), kHuffOk);
  const auto codes = CanonicalCodes(lit);
  auto at = [&](int v, uint64_t extra) {
    return t.Lookup(ReverseBits(codes[v], lit[v]) | extra << lit[v]);
  };
  EXPECT_EQ(at('x', 0), kPackedLiteral | uint32_t{'x'} << 16 | 3u << 8 | 3u);
  EXPECT_EQ(at(256, 0) & (kPackedEnd | kPackedSlow | kPackedLiteral), kPackedEnd);
  // Code 265: lengths 11 and 12, one extra bit.
  EXPECT_EQ(PackedValue(at(265, 1), ReverseBits(codes[265], 3) | 1u << 3), 12u);
  EXPECT_EQ(at(265, 0) & 0xFF, 4u);
  // Code 284: lengths 227 to 257, five extra bits; 285 is 258 with none.
  EXPECT_EQ(PackedValue(at(284, 30), ReverseBits(codes[284], 3) | 30u << 3), 257u);
  EXPECT_EQ(PackedValue(at(285, 0), ReverseBits(codes[285], 3)), 258u);
  EXPECT_TRUE(at(286, 0) & kPackedSlow);
  EXPECT_TRUE(at(287, 0) & kPackedSlow);

  std::vector<uint16_t> dist(30, 5);
  PackedTable d;
  ASSERT_EQ(BuildPackedTable(dist.data(), 30, kDistSymbols, kPackedDistBits, 5, d), kHuffIncomplete);
  const auto dcodes = CanonicalCodes(dist);
  // Code 29: distances 24577 to 32768, thirteen extra bits.
  const uint64_t stream = ReverseBits(dcodes[29], 5) | uint64_t{8191} << 5;
  EXPECT_EQ(PackedValue(d.Lookup(stream), stream), 32768u);
  EXPECT_EQ(d.Lookup(stream) & 0xFF, 18u);
  // Codes 30 and 31 are unused: invalid, with the length of the unused codes.
  EXPECT_EQ(d.Lookup(ReverseBits(30, 5)), kPackedSlow | 5u << 8 | 5u);
  EXPECT_EQ(d.Lookup(ReverseBits(31, 5)), kPackedSlow | 5u << 8 | 5u);
}

int g_allowed = 0;
void* Limited(size_t bytes) { return g_allowed-- > 0 ? std::malloc(bytes) : nullptr; }

TEST(PackedTablesEdge, OutOfMemoryKeepsNothing) {
  const auto lengths = RandomCompleteLengths(286, 15, 3);
  const HuffAllocator previous = SetHuffmanAllocator(Limited);
  g_allowed = 0;
  PackedTable t;
  EXPECT_EQ(BuildPackedTable(lengths.data(), 286, kLitSymbols, kPackedLitBits, 9, t), kHuffOutOfMemory);
  EXPECT_EQ(t.Entries, nullptr);
  g_allowed = 1;  // one block per code set
  EXPECT_EQ(BuildPackedTable(lengths.data(), 286, kLitSymbols, kPackedLitBits, 9, t), kHuffOk);
  EXPECT_NE(t.Entries, nullptr);
  SetHuffmanAllocator(previous);
}

}  // namespace
