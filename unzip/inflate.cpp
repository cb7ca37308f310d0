#include "unzip/inflate.h"

#include <algorithm>
#include <cstring>

#include "unzip/huffman.h"
#include "unzip/zip_crypto.h"

namespace {

// The output goes straight into a linear work area: 32768 bytes of history,
// then room for kSpans windows of new output. Whenever a full window of
// 32768 bytes is decoded, the whole 16000-byte pieces it completes go to the
// host straight from the area (the same pieces, at the same moments, as
// through a ring window of 32768 and OutputBuffer); the rest of the last
// piece waits in the area. When the area is used up, its last 32768 bytes
// move to the front. A match never wraps, and a copy may write a few bytes
// past its end into the slack.
constexpr uint32_t kWindow = 32768;
constexpr uint32_t kSpans = 8;
constexpr size_t kAreaBytes = size_t{kWindow} * (1 + kSpans);
// The longest step (a match of 258, or three literals after a match ended
// just short of a flush) plus the widest overshoot of a copy.
constexpr size_t kSlack = 320;
static_assert(kAreaBytes + kSlack <= UnzipWork::kWorkAreaSize, "the work area holds history, spans and slack");

// State of one Inflate call, shared by the routines below.
struct InflateState {
  explicit InflateState(UnzipWork& work)
      : w(work), Area(work.Window.get()), Out(Area + kWindow), FlushFrom(Out), PieceStart(Out), ValidStart(Out) {}
  UnzipWork& w;
  uint8_t* const Area;
  uint8_t* Out;                // next output byte
  uint8_t* FlushFrom;          // end of the last full window
  uint8_t* PieceStart;         // first output byte not yet handed on (at most a piece before FlushFrom)
  const uint8_t* ValidStart;   // this entry's first byte still in the area: no match reaches before it
  uint64_t BitBuffer = 0;      // least significant bit first; no stray bits above BitCount
  uint32_t BitCount = 0;
  int BytesPastEnd = 0;        // input bytes asked for after the entry's data ended
};

// Lengths of codes 257 to 285; codes 286 and 287 never occur in valid data
// (extra bits 99: invalid).
const uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                  35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
// Distance codes 0 to 29.
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint16_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Order in which the code length code lengths are sent.
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The fast loop runs while at least this many bytes of the entry's data are
// buffered; below it every byte goes through ReadByte.
constexpr uint32_t kFastInput = 32;

inline uint64_t Mask(uint32_t n) { return (uint64_t{1} << n) - 1; }

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);  // little-endian targets only (x86, x86-64)
  return v;
}

inline void Copy8(uint8_t* dst, const uint8_t* src) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  std::memcpy(dst, &v, 8);
}

// With decryption left to the decoder: decrypts the buffered input up to
// `through` (at least a little more, at most to the chunk's end).
inline void PlainThrough(UnzipWork& w, const uint8_t* through) {
  if (w.Keys == nullptr || through <= w.PlainEnd) return;
  const uint8_t* const chunk_end = w.InputPos + w.InputCount;
  const uint8_t* const end = std::min<const uint8_t*>(std::max<const uint8_t*>(through, w.PlainEnd + 64), chunk_end);
  if (end <= w.PlainEnd) return;
  DecryptBuffer(*w.Keys, w.PlainEnd, static_cast<size_t>(end - w.PlainEnd));
  w.PlainEnd += end - w.PlainEnd;
}

// Careful bit reader: one byte at a time through ReadByte. Once the entry's
// data has ended every further byte repeats the last one; asking for more
// than a few such bytes means the stream is broken (a valid one never needs
// them), and decoding stops.
inline bool Need(InflateState& s, uint32_t n) {
  if (s.BitCount >= n) return true;
  UnzipWork& w = s.w;
  if (w.InputCount >= 8 && w.CompressedLeft >= 8) {
    // Enough of the entry's data buffered: whole bytes up to 56 bits at once.
    PlainThrough(w, w.InputPos + 8);
    const uint32_t take = (63 - s.BitCount) >> 3;
    s.BitBuffer |= (Load64(w.InputPos) & Mask(take * 8)) << s.BitCount;
    s.BitCount += take * 8;
    w.InputPos += take;
    w.InputCount = static_cast<uint16_t>(w.InputCount - take);
    w.CompressedLeft -= static_cast<int32_t>(take);
    return true;
  }
  while (s.BitCount < n) {
    if (w.InputCount > 0) PlainThrough(w, w.InputPos + 1);
    if (ReadByte(s.w, s.w.LastByte) == 0 && ++s.BytesPastEnd > kMaxBytesPastEnd) return false;
    s.BitBuffer |= static_cast<uint64_t>(s.w.LastByte & 0xFF) << s.BitCount;
    s.BitCount += 8;
  }
  return true;
}

inline void Dump(InflateState& s, uint32_t n) {
  s.BitBuffer >>= n;
  s.BitCount -= n;
}

// Hands on the pieces every full window of output completes; moves the last
// 32768 bytes (which hold the bytes not handed on yet) to the front when the
// area is used up. Called after every symbol, so that Out never passes
// FlushFrom + 32768 by more than one step.
void FlushSpans(InflateState& s) {
  while (s.Out - s.FlushFrom >= static_cast<ptrdiff_t>(kWindow)) {
    s.FlushFrom += kWindow;
    while (s.FlushFrom - s.PieceStart >= static_cast<ptrdiff_t>(UnzipWork::kChunk)) {
      WritePiece(s.w, s.PieceStart, UnzipWork::kChunk);
      s.PieceStart += UnzipWork::kChunk;
    }
    if (s.FlushFrom > s.Area + (kAreaBytes - kWindow)) {  // no room for another window
      uint8_t* const keep = s.Out - kWindow;
      std::memcpy(s.Area, keep, kWindow);  // keep lies more than 7 windows in: no overlap
      const ptrdiff_t shift = keep - s.Area;
      s.FlushFrom -= shift;
      s.PieceStart -= shift;
      s.Out = s.Area + kWindow;
      s.ValidStart = s.Area;
    }
  }
}

// The end of the entry: the rest of the output in pieces.
void FlushRest(InflateState& s) {
  while (s.Out > s.PieceStart) {
    const auto n = static_cast<uint16_t>(std::min<ptrdiff_t>(s.Out - s.PieceStart, UnzipWork::kChunk));
    WritePiece(s.w, s.PieceStart, n);
    s.PieceStart += n;
  }
}

inline void CheckFlush(InflateState& s) {
  if (s.Out - s.FlushFrom >= static_cast<ptrdiff_t>(kWindow)) FlushSpans(s);
}

inline void PutByte(InflateState& s, uint8_t b) {
  *s.Out++ = b;
  CheckFlush(s);
}

// Bytes of the entry's data that can be taken straight from InputBuffer.
inline uint32_t BufferedInput(const UnzipWork& w) {
  if (w.CompressedLeft <= 0) return 0;
  return std::min<uint32_t>(w.InputCount, static_cast<uint32_t>(w.CompressedLeft));
}

// Performance-critical: the copy of a match (1 <= dist, the source within
// the area) with the semantics of a forward byte-by-byte copy: an
// overlapping match repeats the bytes just written. Writes whole words and
// may write up to 23 bytes past dst + len (the slack; nothing is kept
// there).
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void CopyWithSlack(uint8_t* dst, uint32_t dist, uint32_t len) {
  const uint8_t* src = dst - dist;
  if (dist >= 8) {
    // Every word read lies wholly before the word written.
    Copy8(dst, src);
    Copy8(dst + 8, src + 8);
    Copy8(dst + 16, src + 16);
    for (uint32_t i = 24; i < len; i += 8) Copy8(dst + i, src + i);
  } else if (dist == 1) {
    // A run of one byte.
    const uint64_t pattern = dst[-1] * 0x0101010101010101ull;
    for (uint32_t i = 0; i < len; i += 8) std::memcpy(dst + i, &pattern, 8);
  } else {
    // A short period (2 to 7): eight bytes one by one, then words from a
    // whole number of periods back, at least 8 bytes: the bytes before dst
    // continue the same pattern, so the first words may read them.
    static constexpr uint8_t kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    const uint32_t period = kPeriod[dist];
    for (uint32_t i = 0; i < 8; ++i) dst[i] = src[i];
    for (uint32_t i = 8; i < len; i += 8) Copy8(dst + i, dst + i - period);
  }
}

// A match of the careful path; false when it reaches back before the
// entry's first byte (invalid data: the area there holds nothing of it).
bool CopyMatch(InflateState& s, uint32_t dist, uint32_t len) {
  if (dist > static_cast<size_t>(s.Out - s.ValidStart)) return false;
  CopyWithSlack(s.Out, dist, len);
  s.Out += len;
  CheckFlush(s);
  return true;
}

// Careful decode of one code; null on an invalid code or broken input.
const HuffEntry* DecodeCareful(InflateState& s, const HuffEntry* table, int bits) {
  if (table == nullptr) return nullptr;  // a code set without codes
  if (!Need(s, static_cast<uint32_t>(bits))) return nullptr;
  const HuffEntry* e = &table[s.BitBuffer & Mask(static_cast<uint32_t>(bits))];
  while (e->Op > kHuffLink) {
    if (e->Op == kHuffInvalid) return nullptr;
    Dump(s, e->Bits);
    const uint32_t n = e->Op - kHuffLink;
    if (!Need(s, n)) return nullptr;
    e = &e->SubTable[s.BitBuffer & Mask(n)];
  }
  Dump(s, e->Bits);
  return e;
}

int BuildTable(InflateState& s, const uint16_t* lengths, int count, int simple_count, const uint16_t* base,
               const uint16_t* extra, HuffTablePtr& out, int& bits) {
  HuffEntry* table = nullptr;
  const int result = BuildHuffmanTable(lengths, count, simple_count, base, extra, table, bits);
  out.reset(table);
  if (result == kHuffOutOfMemory) s.w.Host->ReportOutOfMemory();
  return result;
}

// Packed first-level lookup of the fast loop, derived from a built table: one
// 32-bit entry per index of kFastLitBits (or kFastDistBits) input bits.
//   bits 0-7   bits to drop: the code's, and for a length or distance
//              also the extra bits that follow it (at most 24)
//   bits 8-11  the code's bits (the extra bits start there)
//   bit 13     literal, bit 14 end of block, bit 15 resolve through the
//              built table (a longer code, or an invalid one)
//   bits 16-31 literal byte, base length or base distance
// A length or distance drops all its bits in one shift, right after the
// lookup, so the next lookup waits for nothing else; its extra bits are
// taken from the bits saved before the shift.
constexpr int kFastLitBits = 11;
constexpr int kFastDistBits = 8;
constexpr uint32_t kFastLiteral = 1u << 13;
constexpr uint32_t kFastEnd = 1u << 14;
constexpr uint32_t kFastSlow = 1u << 15;

// Flags and extra bits of a packed entry by HuffEntry::Op (no branch per
// entry while the lookup is filled).
struct OpFlags {
  uint32_t f[256];
  uint32_t extra[256];
  constexpr OpFlags() : f(), extra() {
    for (uint32_t op = 0; op < 256; ++op) {
      f[op] = op == kHuffLiteral ? kFastLiteral : op == kHuffEndOfBlock ? kFastEnd : op > 13 ? kFastSlow : 0;
      extra[op] = op <= 13 ? op : 0;
    }
  }
};
constexpr OpFlags kOpFlags;

// Code bits and base are ignored in an entry marked kFastSlow.
inline uint32_t PackEntry(const HuffEntry& e, uint32_t code_bits) {
  return (code_bits + kOpFlags.extra[e.Op]) | code_bits << 8 | kOpFlags.f[e.Op] | static_cast<uint32_t>(e.Base) << 16;
}

// The value of a packed length or distance entry `e`, with `saved` the bits
// from its code on.
inline uint32_t PackedValue(uint32_t e, uint64_t saved) {
  const uint32_t code_bits = (e >> 8) & 0xF;
  return (e >> 16) + static_cast<uint32_t>((saved >> code_bits) & Mask((e & 0xFF) - code_bits));
}

// Fills `fast` (2^fast_bits entries) from `table` with first-level width
// `bits` (at most fast_bits): codes that fit in fast_bits resolve in one step.
void BuildFastTable(const HuffEntry* table, int bits, uint32_t* fast, int fast_bits) {
  const uint32_t size = uint32_t{1} << fast_bits;
  const uint32_t step = uint32_t{1} << std::min(bits, fast_bits);
  // A code that the first level resolves has the same entry under every
  // index that shares its low bits: the first level is packed once and then
  // doubled up to the full width. Links are filled in afterwards.
  uint16_t links[uint32_t{1} << 11];  // first-level indices of links
  static_assert(kFastLitBits <= 11 && kFastDistBits <= 11, "links holds a first level");
  uint32_t link_count = 0;
  for (uint32_t i = 0; i < step; ++i) {
    const HuffEntry& e = table[i];
    const bool resolved = e.Op <= kHuffLink || e.Op == kHuffInvalid;
    links[link_count] = static_cast<uint16_t>(i);
    link_count += resolved ? 0 : 1;
    // (A first level wider than the packed one never occurs in valid
    // sets; its longer codes would go through the built table.)
    fast[i] = resolved && e.Bits <= fast_bits ? PackEntry(e, e.Bits) : kFastSlow;
  }
  for (uint32_t n = step; n < size; n *= 2) std::memcpy(fast + n, fast, n * sizeof(uint32_t));
  for (uint32_t k = 0; k < link_count; ++k) {
    const uint32_t i = links[k];
    const HuffEntry& e = table[i];
    const uint32_t sub_bits = e.Op - kHuffLink;
    if (e.Bits + sub_bits > static_cast<uint32_t>(fast_bits)) continue;  // kFastSlow stays
    for (uint32_t j = i; j < size; j += step) {
      const HuffEntry& sub = e.SubTable[(j >> e.Bits) & Mask(sub_bits)];
      fast[j] = sub.Op <= kHuffLink ? PackEntry(sub, e.Bits + sub.Bits) : kFastSlow;
    }
  }
}

// Walks the built table from the low bits of `bits`; null on an invalid
// code. `used` gets the code's length.
inline const HuffEntry* Resolve(const HuffEntry* table, uint64_t mask, uint64_t bits, uint32_t& used) {
  const HuffEntry* e = &table[bits & mask];
  used = 0;
  while (e->Op > kHuffLink) {
    if (e->Op == kHuffInvalid) return nullptr;
    used += e->Bits;
    e = &e->SubTable[(bits >> used) & Mask(e->Op - kHuffLink)];
  }
  used += e->Bits;
  return e;
}

// A distance the packed lookup leaves to the built table: drops its code and
// extra bits from `bits`. False on an invalid code, or in a block without
// distance codes.
inline bool SlowDistance(const HuffEntry* dist_table, uint64_t dist_mask, uint64_t& bits, uint32_t& count,
                         uint32_t& dist) {
  uint32_t used;
  const HuffEntry* h = dist_table != nullptr ? Resolve(dist_table, dist_mask, bits, used) : nullptr;
  if (h == nullptr) return false;
  bits >>= used;
  count -= used;
  dist = h->Base + static_cast<uint32_t>(bits & Mask(h->Op));
  bits >>= h->Op;
  count -= h->Op;
  return true;
}

// The fast section of InflateCodes, run while at least kFastInput bytes of
// the entry's data are buffered. kDecrypt: the chunk still holds encrypted
// bytes past PlainEnd, decrypted here a byte per symbol; the plain copy keeps
// the key registers and their checks out of the loop. `fast` holds the
// packed literal/length lookup followed by the distance lookup. Returns a
// result, or -1 when the careful path is to go on.
template <bool kDecrypt>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int FastCodesBody(InflateState& s, const uint32_t* fast, const HuffEntry* lit_table,
                         const HuffEntry* dist_table, uint64_t lit_mask, uint64_t dist_mask, uint32_t avail) {
  UnzipWork& w = s.w;
  const uint32_t* const fast_lit = fast;
  const uint32_t* const fast_dist = fast + (1u << kFastLitBits);
  constexpr uint64_t kFastLitMask = (1u << kFastLitBits) - 1;
  constexpr uint64_t kFastDistMask = (1u << kFastDistBits) - 1;
  const uint8_t* const in_start = w.InputPos;
  const uint8_t* in = in_start;
  const uint8_t* const in_end = in_start + avail;
  // Decryption left to the decoder runs here, a byte per symbol, beside
  // the decoding: the two serial chains overlap. `dec` is the end of the
  // plain bytes (in_end when there is nothing to decrypt); refills only
  // load plain bytes.
  uint8_t* dec = kDecrypt ? std::min(w.PlainEnd, const_cast<uint8_t*>(in_end)) : const_cast<uint8_t*>(in_end);
  uint32_t k0 = 0, k1 = 0, k2 = 0;
  if constexpr (kDecrypt) {
    k0 = w.Keys->k0;
    k1 = w.Keys->k1;
    k2 = w.Keys->k2;
  }
  // Plain input: the tight path goes on while 8 more bytes follow `in`.
  const uint8_t* const in_safe = in_end - 8;
  uint64_t bits = s.BitBuffer;
  uint32_t count = s.BitCount;
  uint8_t* out = s.Out;
  int result = -1;
  for (;;) {
    // Every symbol starts here with less than a window not handed on, so
    // the area has room for the longest step and its slack.
    if (out - s.FlushFrom >= static_cast<ptrdiff_t>(kWindow)) {
      s.Out = out;
      FlushSpans(s);
      out = s.Out;
    }
    if (dec - in < 8) {
      if (dec == in_end) break;
      // Decryption fell behind: a few bytes at once.
      const uint8_t* const until = std::min<const uint8_t*>(dec + 16, in_end);
      if constexpr (kDecrypt) {
        while (dec < until) DecryptStep(k0, k1, k2, dec++);
      }
      continue;
    }
    // One symbol (code, length, distance, extra bits) takes at most 48
    // bits: a refill leaves at least 56.
    bits |= Load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
    // The tight path refills before it looks at the input left: it needs
    // 8 more bytes of the chunk after this refill's advance (up to 7). It
    // runs up to the next flush point: a step may pass it by at most 260
    // bytes, which the slack holds.
    if (dec - in >= 8) {
      uint8_t* const out_limit = s.FlushFrom + kWindow;
      const uint8_t* const valid_start = s.ValidStart;
      // Every step below leaves at least 56 bits in the buffer and the
      // packed entry of the next code looked up (`e`), so the lookup of
      // the next code overlaps with storing and copying this one.
      uint32_t e = fast_lit[bits & kFastLitMask];
      bool checked = false;  // hand the symbol in `e` to the checked path
      for (;;) {
        if (e & kFastLiteral) {
          // The next lookup is issued from the bits left after this code
          // (at least 41 of them), before the byte is stored and before
          // the refill, which only adds bits above them.
          bits >>= e & 63;
          count -= e & 0xFF;
          uint32_t next = fast_lit[bits & kFastLitMask];
          *out++ = static_cast<uint8_t>(e >> 16);
          if constexpr (!kDecrypt) {
            // Up to two more literals before the refill: a packed code has
            // at most 11 bits, so three leave at least 23, enough for the
            // next lookup.
            if (next & kFastLiteral) {
              bits >>= next & 63;
              count -= next & 0xFF;
              e = fast_lit[bits & kFastLitMask];
              *out++ = static_cast<uint8_t>(next >> 16);
              next = e;
              if (e & kFastLiteral) {
                bits >>= e & 63;
                count -= e & 0xFF;
                next = fast_lit[bits & kFastLitMask];
                *out++ = static_cast<uint8_t>(e >> 16);
              }
            }
          }
          bits |= Load64(in) << count;
          in += (63 - count) >> 3;
          count |= 56;
          e = next;
          if (kDecrypt && dec < in_end) DecryptStep(k0, k1, k2, dec++);
          if (out >= out_limit || (kDecrypt ? dec - in < 8 : in > in_safe)) break;
          continue;
        }
        if (e & (kFastSlow | kFastEnd)) {
          checked = true;  // end of block, or a code longer than the packed lookup
          break;
        }
        const uint64_t len_bits = bits;
        bits >>= e & 63;
        count -= e & 0xFF;
        const uint32_t d = fast_dist[bits & kFastDistMask];
        const uint32_t len = PackedValue(e, len_bits);
        uint32_t dist;
        if (!(d & kFastSlow)) {
          const uint64_t dist_bits = bits;
          bits >>= d & 63;
          count -= d & 0xFF;
          dist = PackedValue(d, dist_bits);
        } else if (!SlowDistance(dist_table, dist_mask, bits, count, dist)) {
          result = kInflateBadData;
          break;
        }
        bits |= Load64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
        e = fast_lit[bits & kFastLitMask];
        // A distance that reaches back before the entry's first byte is
        // invalid data: the area there holds nothing of this entry.
        if (dist > static_cast<size_t>(out - valid_start)) {
          result = kInflateBadData;
          break;
        }
        CopyWithSlack(out, dist, len);
        out += len;
        if (kDecrypt && dec < in_end) DecryptStep(k0, k1, k2, dec++);
        if (out >= out_limit || (kDecrypt ? dec - in < 8 : in > in_safe)) break;
      }
      if (result >= 0) break;
      if (!checked) continue;  // the loop head decides how to go on
    }
    // The checked path: one symbol, through the built tables where the
    // packed lookup does not resolve it.
    uint32_t e = fast_lit[bits & kFastLitMask];
    if (e & kFastLiteral) {
      const uint32_t n = e & 0xFF;
      bits >>= n;
      count -= n;
      *out++ = static_cast<uint8_t>(e >> 16);
      continue;
    }
    uint32_t len;
    if (e & kFastSlow) {
      uint32_t used;
      const HuffEntry* h = Resolve(lit_table, lit_mask, bits, used);
      if (h == nullptr) {
        result = kInflateBadData;
        break;
      }
      bits >>= used;
      count -= used;
      if (h->Op == kHuffLiteral) {
        *out++ = static_cast<uint8_t>(h->Base);
        continue;
      }
      if (h->Op == kHuffEndOfBlock) {
        result = kInflateOk;
        break;
      }
      len = h->Base + static_cast<uint32_t>(bits & Mask(h->Op));
      bits >>= h->Op;
      count -= h->Op;
    } else {
      const uint64_t len_bits = bits;
      bits >>= e & 63;
      count -= e & 0xFF;
      if (e & kFastEnd) {
        result = kInflateOk;
        break;
      }
      len = PackedValue(e, len_bits);
    }

    uint32_t dist;
    e = fast_dist[bits & kFastDistMask];
    if (e & kFastSlow) {
      if (!SlowDistance(dist_table, dist_mask, bits, count, dist)) {
        result = kInflateBadData;
        break;
      }
    } else {
      const uint64_t dist_bits = bits;
      bits >>= e & 63;
      count -= e & 0xFF;
      dist = PackedValue(e, dist_bits);
    }
    if (dist > static_cast<size_t>(out - s.ValidStart)) {
      result = kInflateBadData;
      break;
    }
    CopyWithSlack(out, dist, len);
    out += len;
  }
  // Hand back the whole bytes the bit buffer read ahead, so that the
  // careful reader (and the next block) continues at the right byte.
  uint32_t give_back = count >> 3;
  const auto used = static_cast<uint32_t>(in - in_start);
  if (give_back > used) give_back = used;
  in -= give_back;
  count -= give_back * 8;
  s.BitBuffer = bits & Mask(count);
  s.BitCount = count;
  s.Out = out;
  CheckFlush(s);
  if constexpr (kDecrypt) {
    w.Keys->k0 = k0;
    w.Keys->k1 = k1;
    w.Keys->k2 = k2;
    w.PlainEnd = std::max(w.PlainEnd, dec);
  }
  const auto consumed = static_cast<uint16_t>(in - in_start);
  w.InputPos = in;
  w.InputCount = static_cast<uint16_t>(w.InputCount - consumed);
  w.CompressedLeft -= consumed;
  return result;
}

using FastCodesFn = int (*)(InflateState&, const uint32_t*, const HuffEntry*, const HuffEntry*, uint64_t, uint64_t,
                            uint32_t);

template <bool kDecrypt>
int FastCodes(InflateState& s, const uint32_t* fast, const HuffEntry* lit_table, const HuffEntry* dist_table,
              uint64_t lit_mask, uint64_t dist_mask, uint32_t avail) {
  return FastCodesBody<kDecrypt>(s, fast, lit_table, dist_table, lit_mask, dist_mask, avail);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same loop with the shifts and masks of BMI2 (one instruction each, no
// shift count register), chosen once when the processor has them.
template <bool kDecrypt>
__attribute__((target("bmi2"))) int FastCodesBmi2(InflateState& s, const uint32_t* fast, const HuffEntry* lit_table,
                                                   const HuffEntry* dist_table, uint64_t lit_mask, uint64_t dist_mask,
                                                   uint32_t avail) {
  return FastCodesBody<kDecrypt>(s, fast, lit_table, dist_table, lit_mask, dist_mask, avail);
}

bool HasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2");
}
const bool kHaveBmi2 = HasBmi2();
const FastCodesFn kFastPlain = kHaveBmi2 ? FastCodesBmi2<false> : FastCodes<false>;
const FastCodesFn kFastDecrypt = kHaveBmi2 ? FastCodesBmi2<true> : FastCodes<true>;
#else
const FastCodesFn kFastPlain = FastCodes<false>;
const FastCodesFn kFastDecrypt = FastCodes<true>;
#endif

// Performance-critical: decodes nearly every byte of a deflated entry. While
// enough input is buffered, a 64-bit bit buffer is refilled a word at a time
// straight from InputBuffer and a whole symbol (code, extra bits, distance)
// is decoded per refill through packed one-step lookups; near the end of a
// chunk or of the entry it falls back to the careful byte-at-a-time reader so
// the input accounting stays exact.
int InflateCodes(InflateState& s, const HuffEntry* lit_table, const HuffEntry* dist_table, int lit_bits,
                 int dist_bits) {
  UnzipWork& w = s.w;
  const uint64_t lit_mask = Mask(static_cast<uint32_t>(lit_bits));
  const uint64_t dist_mask = Mask(static_cast<uint32_t>(dist_bits));
  if (lit_table == nullptr) return kInflateBadData;

  // The packed literal/length lookup, then the distance lookup.
  uint32_t fast[(1u << kFastLitBits) + (1u << kFastDistBits)];
  uint32_t* const fast_dist = fast + (1u << kFastLitBits);
  bool fast_built = false;

  for (;;) {
    const uint32_t avail = BufferedInput(w);
    if (avail >= kFastInput) {
      if (!fast_built) {
        BuildFastTable(lit_table, lit_bits, fast, kFastLitBits);
        if (dist_table != nullptr) {
          BuildFastTable(dist_table, dist_bits, fast_dist, kFastDistBits);
        } else {
          std::fill(fast_dist, fast_dist + (1u << kFastDistBits), kFastSlow);
        }
        fast_built = true;
      }
      const int result =
          (w.Keys != nullptr ? kFastDecrypt : kFastPlain)(s, fast, lit_table, dist_table, lit_mask, dist_mask, avail);
      if (result >= 0) return result;
      if (BufferedInput(w) >= kFastInput) continue;
    }

    // Careful path: one symbol.
    const HuffEntry* e = DecodeCareful(s, lit_table, lit_bits);
    if (e == nullptr) return kInflateBadData;
    if (e->Op == kHuffLiteral) {
      PutByte(s, static_cast<uint8_t>(e->Base));
      continue;
    }
    if (e->Op == kHuffEndOfBlock) return kInflateOk;
    if (!Need(s, e->Op)) return kInflateBadData;
    const uint32_t len = e->Base + static_cast<uint32_t>(s.BitBuffer & Mask(e->Op));
    Dump(s, e->Op);
    e = DecodeCareful(s, dist_table, dist_bits);
    if (e == nullptr) return kInflateBadData;
    if (!Need(s, e->Op)) return kInflateBadData;
    const uint32_t dist = e->Base + static_cast<uint32_t>(s.BitBuffer & Mask(e->Op));
    Dump(s, e->Op);
    if (!CopyMatch(s, dist, len)) return kInflateBadData;
  }
}

int InflateStored(InflateState& s) {
  UnzipWork& w = s.w;
  Dump(s, s.BitCount & 7);
  if (!Need(s, 16)) return kInflateBadData;
  uint32_t len = static_cast<uint32_t>(s.BitBuffer & 0xFFFF);
  Dump(s, 16);
  if (!Need(s, 16)) return kInflateBadData;
  const uint32_t nlen = static_cast<uint32_t>(s.BitBuffer & 0xFFFF);
  Dump(s, 16);
  if (len != (~nlen & 0xFFFF)) return kInflateBadData;

  while (len > 0) {
    if (s.BitCount >= 8) {  // whole bytes already in the bit buffer
      PutByte(s, static_cast<uint8_t>(s.BitBuffer));
      Dump(s, 8);
      --len;
      continue;
    }
    const uint32_t avail = BufferedInput(w);
    if (avail > 0) {
      const uint32_t room = kWindow - static_cast<uint32_t>(s.Out - s.FlushFrom);
      const uint32_t n = std::min({len, avail, room});
      PlainThrough(w, w.InputPos + n);
      std::memcpy(s.Out, w.InputPos, n);
      w.InputPos += n;
      w.InputCount = static_cast<uint16_t>(w.InputCount - n);
      w.CompressedLeft -= static_cast<int32_t>(n);
      len -= n;
      s.Out += n;
      CheckFlush(s);
      continue;
    }
    if (!Need(s, 8)) return kInflateBadData;
    PutByte(s, static_cast<uint8_t>(s.BitBuffer));
    Dump(s, 8);
    --len;
  }
  return kInflateOk;
}

int InflateFixed(InflateState& s) {
  static const auto kFixed = [] {
    struct Lengths {
      uint16_t lit[288];
      uint16_t dist[30];
    } l{};
    for (int i = 0; i < 288; ++i) l.lit[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    for (auto& d : l.dist) d = 5;
    return l;
  }();

  HuffTablePtr lit;
  int lit_bits = 7;
  int result = BuildTable(s, kFixed.lit, 288, 257, kLengthBase, kLengthExtra, lit, lit_bits);
  if (result != kHuffOk) return result;
  HuffTablePtr dist;
  int dist_bits = 5;
  // 30 codes of five bits leave codes 30 and 31 unused: an incomplete set
  // that is accepted here.
  result = BuildTable(s, kFixed.dist, 30, 0, kDistBase, kDistExtra, dist, dist_bits);
  if (result > kHuffIncomplete) return result;
  return InflateCodes(s, lit.get(), dist.get(), lit_bits, dist_bits) != kInflateOk ? kInflateBadData : kInflateOk;
}

int InflateDynamic(InflateState& s) {
  if (!Need(s, 5)) return kInflateBadData;
  const int lit_count = 257 + static_cast<int>(s.BitBuffer & 31);
  Dump(s, 5);
  if (!Need(s, 5)) return kInflateBadData;
  const int dist_count = 1 + static_cast<int>(s.BitBuffer & 31);
  Dump(s, 5);
  if (!Need(s, 4)) return kInflateBadData;
  const int cl_count = 4 + static_cast<int>(s.BitBuffer & 15);
  Dump(s, 4);
  if (lit_count > 286 || dist_count > 30) return kInflateBadData;

  uint16_t cl_lengths[19] = {};
  for (int i = 0; i < cl_count; ++i) {
    if (!Need(s, 3)) return kInflateBadData;
    cl_lengths[kCodeLengthOrder[i]] = static_cast<uint16_t>(s.BitBuffer & 7);
    Dump(s, 3);
  }
  HuffTablePtr cl_table;
  int cl_bits = 7;
  int result = BuildTable(s, cl_lengths, 19, 19, nullptr, nullptr, cl_table, cl_bits);
  if (result != kHuffOk) return result;

  uint16_t lengths[286 + 30];
  const int total = lit_count + dist_count;
  int i = 0;
  uint16_t previous = 0;
  while (i < total) {
    // Every code of this set resolves in the first table; an unused (dummy)
    // code is invalid data as everywhere else.
    const HuffEntry* e = DecodeCareful(s, cl_table.get(), cl_bits);
    if (e == nullptr || e->Op != kHuffLiteral) return kInflateBadData;
    const uint16_t v = e->Base;
    if (v < 16) {
      lengths[i++] = v;
      previous = v;
      continue;
    }
    int repeat;
    uint16_t value;
    if (v == 16) {
      if (!Need(s, 2)) return kInflateBadData;
      repeat = 3 + static_cast<int>(s.BitBuffer & 3);
      Dump(s, 2);
      value = previous;
    } else if (v == 17) {
      if (!Need(s, 3)) return kInflateBadData;
      repeat = 3 + static_cast<int>(s.BitBuffer & 7);
      Dump(s, 3);
      value = previous = 0;
    } else {
      if (!Need(s, 7)) return kInflateBadData;
      repeat = 11 + static_cast<int>(s.BitBuffer & 127);
      Dump(s, 7);
      value = previous = 0;
    }
    if (i + repeat > total) return kInflateBadData;
    while (repeat-- > 0) lengths[i++] = value;
  }
  cl_table.reset();

  HuffTablePtr lit;
  int lit_bits = 9;
  result = BuildTable(s, lengths, lit_count, 257, kLengthBase, kLengthExtra, lit, lit_bits);
  if (result != kHuffOk) return result;
  HuffTablePtr dist;
  int dist_bits = 6;
  result = BuildTable(s, lengths + lit_count, dist_count, 0, kDistBase, kDistExtra, dist, dist_bits);
  if (result != kHuffOk) return result;
  return InflateCodes(s, lit.get(), dist.get(), lit_bits, dist_bits) != kInflateOk ? kInflateBadData : kInflateOk;
}

int InflateBlock(InflateState& s, bool& last_block) {
  if (!Need(s, 1)) return kInflateBadData;
  last_block = (s.BitBuffer & 1) != 0;
  Dump(s, 1);
  if (!Need(s, 2)) return kInflateBadData;
  const auto type = static_cast<int>(s.BitBuffer & 3);
  Dump(s, 2);
  switch (type) {
    case 0: return InflateStored(s);
    case 1: return InflateFixed(s);
    case 2: return InflateDynamic(s);
    default: return kInflateBadBlock;
  }
}

}  // namespace

int InflateWithResult(UnzipWork& w) {
  // Takes the decryption of each chunk from the host (see DecryptChunk);
  // the next decoder gets plain chunks again, also after an exception.
  struct LazyDecryption {
    UnzipWork& w;
    explicit LazyDecryption(UnzipWork& work) : w(work) { w.DecryptLazily = true; }
    ~LazyDecryption() {
      w.DecryptLazily = false;
      w.Keys = nullptr;
    }
  } lazy(w);
  InflateState s(w);
  bool last_block = false;
  do {
    const int result = InflateBlock(s, last_block);
    if (result != kInflateOk) return result;
  } while (!last_block);
  FlushRest(s);
  FlushOutput(w);
  return kInflateOk;
}

void Inflate(UnzipWork& w) { InflateWithResult(w); }
