/*
 * Implements the byte reader, the hand-off of decryption, the output path and the GetBits reader
 * over the UnzipWork context. Compressed bytes come from the host's ReadInputChunk into
 * InputBuffer and are handed out by ReadByteSlow. Decoded bytes gather in OutputBuffer and reach
 * the host's WriteOutput through FlushOutput, FlushWindow or WritePiece. ResetForEntry restarts
 * the counters and pointers for each entry.
 */
#include "unzip/unzip_work.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "unzip/zip_crypto.h"

UnzipWork::UnzipWork(UnzipHost* host)
    : Window(new uint8_t[kWorkAreaSize]),
      InputBuffer(new uint8_t[kBufferSize]),
      OutputBuffer(new uint8_t[kBufferSize]),
      Host(host) {
  InputPos = InputBuffer.get();
  OutputPos = OutputBuffer.get();
  OutputData = OutputBuffer.get();
}

void UnzipWork::ResetForEntry() {
  BitCount = 0;
  BitBuffer = 0;
  EntryBytesWritten = 0;
  InputCount = 0;
  InputPos = InputBuffer.get();
  Keys = nullptr;
  PlainEnd = nullptr;
  OutputCount = 0;
  OutputPos = OutputBuffer.get();
  EndOfInput = false;
}

int ReadByteSlow(UnzipWork& w, uint16_t& b) {
  // Past the end, CompressedLeft keeps counting down so that ReadPastEnd can tell how far the
  // decoder overran.
  if (w.CompressedLeft <= 0) {
    if (w.CompressedLeft > INT32_MIN) --w.CompressedLeft;  // no wrap-around into a positive count
    return 0;
  }
  --w.CompressedLeft;
  if (w.InputCount == 0) {
    w.InputCount = w.Host->ReadInputChunk(w);
    // CompressedLeft was already counted down for this missing byte.
    if (w.InputCount == 0) return 0;
    w.InputPos = w.InputBuffer.get();
  }
  b = *w.InputPos++;
  --w.InputCount;
  return 8;
}

void DecryptChunk(UnzipWork& w, ZipKeys& keys, uint16_t n) {
  if (!w.DecryptLazily) {
    DecryptBuffer(keys, w.InputBuffer.get(), n);
    return;
  }
  // The careful reader takes the first bytes right away.
  constexpr uint16_t kHead = 64;
  // With n = 16000, only 64 bytes are decrypted here and PlainEnd marks where the encrypted rest
  // begins; with n = 10, all 10 are decrypted.
  const uint16_t head = n < kHead ? n : kHead;
  DecryptBuffer(keys, w.InputBuffer.get(), head);
  w.Keys = &keys;
  w.PlainEnd = w.InputBuffer.get() + head;
}

void FlushOutput(UnzipWork& w) {
  if (w.OutputCount == 0) return;
  w.Host->WriteOutput(w);
  w.OutputCount = 0;
  w.OutputPos = w.OutputBuffer.get();
}

void WritePiece(UnzipWork& w, const uint8_t* p, uint16_t n) {
  // OutputBuffer is empty again afterwards, also when the host raises.
  struct Restore {
    UnzipWork& w;
    ~Restore() {
      w.OutputData = w.OutputBuffer.get();
      w.OutputCount = 0;
    }
  } restore{w};
  w.OutputData = p;
  w.OutputCount = n;
  w.Host->WriteOutput(w);
}

void FlushWindow(UnzipWork& w, uint32_t n) {
  const uint8_t* src = w.Window.get();
  while (n > 0) {
    // A piece never overruns the chunk. With OutputCount 15000 and n 5000, a 1000-byte piece fills
    // and flushes the chunk, then a 4000-byte piece follows.
    const uint32_t piece = std::min<uint32_t>(n, UnzipWork::kChunk - w.OutputCount);
    std::memcpy(w.OutputPos, src, piece);
    w.OutputPos += piece;
    w.OutputCount = static_cast<uint16_t>(w.OutputCount + piece);
    src += piece;
    n -= piece;
    if (w.OutputCount >= UnzipWork::kChunk) FlushOutput(w);
  }
}

void FillBits(UnzipWork& w) {
  w.EndOfInput = true;
  uint16_t x;
  // Stopping below 25 keeps BitCount at 32 at most after the last byte (24 + 8).
  while (w.BitCount < 25 && ReadByte(w, x) == 8) {
    w.BitBuffer |= static_cast<uint32_t>(x) << w.BitCount;
    w.BitCount = static_cast<uint16_t>(w.BitCount + 8);
    w.EndOfInput = false;
  }
}

uint16_t GetBits(UnzipWork& w, int n) {
  if (w.BitCount < n) {
    FillBits(w);
    // A refill that cannot deliver the bits asked for: the input has ended.
    if (w.BitCount < n) w.EndOfInput = true;
  }
  const auto result = static_cast<uint16_t>(w.BitBuffer & ((1u << n) - 1));
  w.BitBuffer >>= n;
  w.BitCount = static_cast<uint16_t>(w.BitCount - n);
  return result;
}

