#include "unzip/inflate.h"

#include <algorithm>
#include <cstring>

#include "unzip/huffman.h"
#include "unzip/inflate_tables.h"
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
// them), and decoding stops. Need itself only looks at the bits held.
bool Refill(InflateState& s, uint32_t n);

inline bool Need(InflateState& s, uint32_t n) { return s.BitCount >= n || Refill(s, n); }

bool Refill(InflateState& s, uint32_t n) {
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
// area is used up. Called after every symbol of the careful path, and by
// the fast section when it reaches the area's end and when it leaves: Out
// never passes the area's end by more than one step, so the area slides
// only when its last window is full and the bytes not handed on lie in the
// last 32768.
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

int BuildTable(InflateState& s, const uint16_t* lengths, int count, const uint32_t* symbols, int packed_bits,
               int lookup_bits, PackedTable& table) {
  const int result = BuildPackedTable(lengths, count, symbols, packed_bits, lookup_bits, table);
  if (result == kHuffOutOfMemory) s.w.Host->ReportOutOfMemory();
  return result;
}

// The rest of DecodeCareful for a code longer than the first level: the
// levels' bits are dropped as they are passed and kept aside for the
// lookups. `need` is the bits the next level asks for.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool DecodeLonger(InflateState& s, const PackedTable& table, uint32_t need, uint32_t& e) {
  uint64_t passed = 0;
  uint32_t dropped = 0;
  const auto width = static_cast<uint32_t>(table.LookupBits);
  for (;;) {
    const uint32_t level = dropped + width;  // the bits of the levels passed so far
    passed |= (s.BitBuffer & Mask(level - dropped)) << dropped;
    Dump(s, level - dropped);
    dropped = level;
    if (!Need(s, need - dropped)) return false;
    if (table.CarefulStep(s.BitBuffer << dropped | passed, need, e)) break;
  }
  if (e & kPackedSlow) return false;
  Dump(s, PackedCodeLength(e) - dropped);
  return true;
}

// Careful decode of one code: reads as a walk through multi-level tables of
// first-level width LookupBits reads, so the input is read exactly as far
// as ever: the bits of a level, then for a longer code those bits dropped
// and the next table's index bits asked for, and so on. False on an invalid
// code, a code set without codes, or broken input; else `e` is the code's
// entry and its bits are dropped.
inline bool DecodeCareful(InflateState& s, const PackedTable& table, uint32_t& e) {
  if (!table.Entries) return false;
  auto need = static_cast<uint32_t>(table.LookupBits);
  if (!Need(s, need)) return false;
  if (!table.CarefulStep(s.BitBuffer, need, e)) return DecodeLonger(s, table, need, e);
  if (e & kPackedSlow) return false;
  Dump(s, PackedCodeLength(e));
  return true;
}

// The entry behind a link of a packed lookup, else `e` itself.
inline uint32_t Follow(const uint32_t* table, uint32_t e, uint64_t bits, uint32_t packed_bits) {
  if (!(e & kPackedLink)) return e;
  return table[(e >> 16) + static_cast<uint32_t>((bits >> packed_bits) & Mask(e & 0xFF))];
}

// Distance lookup of a block without distance codes: every code is invalid.
constexpr struct NoDistances {
  uint32_t v[1u << kPackedDistBits];
  constexpr NoDistances() : v() {
    for (auto& e : v) e = kPackedSlow;
  }
} kNoDistances;

// The fast section of InflateCodes, run while at least kFastInput bytes of
// the entry's data are buffered. kDecrypt: the chunk still holds encrypted
// bytes past PlainEnd, decrypted here a byte per symbol; the plain copy keeps
// the key registers and their checks out of the loop. `fast_lit` and
// `fast_dist` are the packed literal/length and distance tables. Returns a
// result, or -1 when the careful path is to go on.
template <bool kDecrypt>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int FastCodesBody(InflateState& s, const uint32_t* fast_lit, const uint32_t* fast_dist, uint32_t avail) {
  UnzipWork& w = s.w;
  constexpr uint64_t kFastLitMask = (1u << kPackedLitBits) - 1;
  constexpr uint64_t kFastDistMask = (1u << kPackedDistBits) - 1;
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
  // Output runs on to the end of the area before the pieces of its full
  // windows are handed on: the host sees nothing else happen in this
  // section, and every way out of it hands them on first, so it gets the
  // same pieces in the same order as when they go after every window.
  uint8_t* const area_end = s.Area + kAreaBytes;
  for (;;) {
    // Every symbol starts here before the area's end, so the area has room
    // for the longest step and its slack.
    if (out >= area_end) {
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
    // runs up to the area's end: a step may pass it by at most 260 bytes,
    // which the slack holds.
    if (dec - in >= 8) {
      const uint8_t* const valid_start = s.ValidStart;
      // Every step below leaves at least 56 bits in the buffer and the
      // packed entry of the next code looked up (`e`), so the lookup of
      // the next code overlaps with storing and copying this one.
      uint32_t e = fast_lit[bits & kFastLitMask];
      bool checked = false;  // hand the symbol in `e` to the checked path
      for (;;) {
        if (e & kPackedLiteral) {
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
            if (next & kPackedLiteral) {
              bits >>= next & 63;
              count -= next & 0xFF;
              e = fast_lit[bits & kFastLitMask];
              *out++ = static_cast<uint8_t>(next >> 16);
              next = e;
              if (e & kPackedLiteral) {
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
          if (out >= area_end || (kDecrypt ? dec - in < 8 : in > in_safe)) break;
          continue;
        }
        if (e & (kPackedSlow | kPackedEnd)) {
          checked = true;  // end of block, or a code longer than the packed lookup
          break;
        }
        const uint64_t len_bits = bits;
        bits >>= e & 63;
        count -= e & 0xFF;
        uint32_t d = fast_dist[bits & kFastDistMask];
        const uint32_t len = PackedValue(e, len_bits);
        if (d & kPackedSlow) {
          d = Follow(fast_dist, d, bits, kPackedDistBits);  // a longer code, or an invalid one
          if (d & kPackedSlow) {
            result = kInflateBadData;
            break;
          }
        }
        const uint64_t dist_bits = bits;
        bits >>= d & 63;
        count -= d & 0xFF;
        const uint32_t dist = PackedValue(d, dist_bits);
        bits |= Load64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
        e = fast_lit[bits & kFastLitMask];
        // A distance that reaches back before the entry's first byte is
        // invalid data: the area there holds nothing of this entry. (A
        // step starts at least a window into the area and no distance is
        // longer, so the source lies within it.)
        if (out - dist < valid_start) {
          result = kInflateBadData;
          break;
        }
        CopyWithSlack(out, dist, len);
        out += len;
        if (kDecrypt && dec < in_end) DecryptStep(k0, k1, k2, dec++);
        if (out >= area_end || (kDecrypt ? dec - in < 8 : in > in_safe)) break;
      }
      if (result >= 0) break;
      if (!checked) continue;  // the loop head decides how to go on
    }
    // The checked path: one symbol, through a sub-table where the main
    // lookup does not resolve it.
    uint32_t e = fast_lit[bits & kFastLitMask];
    if (e & kPackedSlow) {
      e = Follow(fast_lit, e, bits, kPackedLitBits);
      if (e & kPackedSlow) {
        result = kInflateBadData;
        break;
      }
    }
    const uint64_t len_bits = bits;
    bits >>= e & 63;
    count -= e & 0xFF;
    if (e & kPackedLiteral) {
      *out++ = static_cast<uint8_t>(e >> 16);
      continue;
    }
    if (e & kPackedEnd) {
      result = kInflateOk;
      break;
    }
    const uint32_t len = PackedValue(e, len_bits);
    e = fast_dist[bits & kFastDistMask];
    if (e & kPackedSlow) {
      e = Follow(fast_dist, e, bits, kPackedDistBits);
      if (e & kPackedSlow) {
        result = kInflateBadData;
        break;
      }
    }
    const uint64_t dist_bits = bits;
    bits >>= e & 63;
    count -= e & 0xFF;
    const uint32_t dist = PackedValue(e, dist_bits);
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

using FastCodesFn = int (*)(InflateState&, const uint32_t*, const uint32_t*, uint32_t);

template <bool kDecrypt>
int FastCodes(InflateState& s, const uint32_t* fast_lit, const uint32_t* fast_dist, uint32_t avail) {
  return FastCodesBody<kDecrypt>(s, fast_lit, fast_dist, avail);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same loop with the shifts and masks of BMI1 and BMI2 (one
// instruction each, no shift count register), chosen once when the
// processor has them.
template <bool kDecrypt>
__attribute__((target("bmi,bmi2"))) int FastCodesBmi2(InflateState& s, const uint32_t* fast_lit, const uint32_t* fast_dist,
                                                   uint32_t avail) {
  return FastCodesBody<kDecrypt>(s, fast_lit, fast_dist, avail);
}

bool HasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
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
int InflateCodes(InflateState& s, const PackedTable& lit, const PackedTable& dist) {
  UnzipWork& w = s.w;
  if (!lit.Entries) return kInflateBadData;
  const uint32_t* const fast_lit = lit.Entries.get();
  const uint32_t* const fast_dist = dist.Entries ? dist.Entries.get() : kNoDistances.v;

  for (;;) {
    if (BufferedInput(w) >= kFastInput) {
      const int result = (w.Keys != nullptr ? kFastDecrypt : kFastPlain)(s, fast_lit, fast_dist, BufferedInput(w));
      if (result >= 0) return result;
      if (BufferedInput(w) >= kFastInput) continue;
    }

    // Careful path: one symbol.
    uint32_t e;
    if (!DecodeCareful(s, lit, e)) return kInflateBadData;
    if (e & kPackedLiteral) {
      PutByte(s, static_cast<uint8_t>(e >> 16));
      continue;
    }
    if (e & kPackedEnd) return kInflateOk;
    uint32_t extra = (e & 0xFF) - PackedCodeLength(e);
    if (!Need(s, extra)) return kInflateBadData;
    const uint32_t len = (e >> 16) + static_cast<uint32_t>(s.BitBuffer & Mask(extra));
    Dump(s, extra);
    if (!DecodeCareful(s, dist, e)) return kInflateBadData;
    extra = (e & 0xFF) - PackedCodeLength(e);
    if (!Need(s, extra)) return kInflateBadData;
    const uint32_t distance = (e >> 16) + static_cast<uint32_t>(s.BitBuffer & Mask(extra));
    Dump(s, extra);
    if (!CopyMatch(s, distance, len)) return kInflateBadData;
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

  PackedTable lit;
  int result = BuildTable(s, kFixed.lit, 288, kLitSymbols, kPackedLitBits, 7, lit);
  if (result != kHuffOk) return result;
  PackedTable dist;
  // 30 codes of five bits leave codes 30 and 31 unused: an incomplete set
  // that is accepted here.
  result = BuildTable(s, kFixed.dist, 30, kDistSymbols, kPackedDistBits, 5, dist);
  if (result > kHuffIncomplete) return result;
  return InflateCodes(s, lit, dist) != kInflateOk ? kInflateBadData : kInflateOk;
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
  PackedTable cl_table;
  int result = BuildTable(s, cl_lengths, 19, kCodeLengthSymbols, kPackedCodeLengthBits, 7, cl_table);
  if (result != kHuffOk) return result;

  uint16_t lengths[286 + 30];
  const int total = lit_count + dist_count;
  int i = 0;
  uint16_t previous = 0;
  while (i < total) {
    // An unused code is invalid data as everywhere else.
    uint32_t e;
    if (!DecodeCareful(s, cl_table, e)) return kInflateBadData;
    const auto v = static_cast<uint16_t>(e >> 16);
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
  cl_table.Entries.reset();

  PackedTable lit;
  result = BuildTable(s, lengths, lit_count, kLitSymbols, kPackedLitBits, 9, lit);
  if (result != kHuffOk) return result;
  PackedTable dist;
  result = BuildTable(s, lengths + lit_count, dist_count, kDistSymbols, kPackedDistBits, 6, dist);
  if (result != kHuffOk) return result;
  return InflateCodes(s, lit, dist) != kInflateOk ? kInflateBadData : kInflateOk;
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
