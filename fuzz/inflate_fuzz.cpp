// Fuzz target: Inflate over arbitrary data. Input: 3 bytes of stated size
// (at most 1 MiB), then the deflated data. Each input is decoded twice, over
// windows filled with different garbage: a difference means the decoder read
// window bytes it never wrote (a distance reaching before the start). A third
// time it is decoded from the end of a full 16000-byte chunk, behind a stored
// block that fills the rest: inputs are small, and only a full chunk ends at
// the end of the input buffer, where a read past the chunk leaves the buffer.
// Both of these are decoded once more encrypted: decryption is then left to
// the decoder, and everything must come out as from the plain input.
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/fuzz_common.h"
#include "unzip/inflate.h"
#include "unzip/zip_crypto.h"

namespace {

struct InflateRun {
  uint64_t size = 0;
  uint32_t crc = 0;
  int result = 0;
};

constexpr char kPassword[] = "fuzz";

std::vector<uint8_t> Encrypt(const uint8_t* data, size_t size) {
  ZipKeys keys;
  keys.Init(kPassword);
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    const uint32_t t = (keys.k2 & 0xFFFF) | 2;
    out[i] = static_cast<uint8_t>(data[i] ^ ((t * (t ^ 1)) >> 8));
    keys.Update(data[i]);
  }
  return out;
}

InflateRun InflateOnce(const uint8_t* data, size_t size, uint32_t unpacked, uint8_t fill, bool encrypted = false) {
  static MemoryHost placeholder(nullptr, 0, 0);
  static UnzipWork work(&placeholder);
  MemoryHost host(data, size, unpacked, false);
  if (encrypted) {
    ZipKeys keys;
    keys.Init(kPassword);
    host.SetKeys(keys);
  }
  work.Host = &host;
  std::memset(work.Window.get(), fill, UnzipWork::kWorkAreaSize);
  work.ResetForEntry();
  work.CompressedLeft = static_cast<int32_t>(size);
  work.UncompressedLeft = static_cast<int32_t>(unpacked);
  InflateRun run;
  try {
    run.result = InflateWithResult(work);
  } catch (const MemoryHost::TooLarge&) {
    run.result = -1;
  }
  run.size = host.output_size;
  run.crc = host.Crc();
  work.Host = &placeholder;
  return run;
}

// The input behind a non-final stored block of zeros, so that it ends at the
// end of a full first chunk (or fills whole chunks itself when it is longer).
std::vector<uint8_t> AtChunkEnd(const uint8_t* data, size_t size, uint32_t& lead_bytes) {
  std::vector<uint8_t> out;
  lead_bytes = 0;
  if (size + 5 <= UnzipWork::kChunk) {
    lead_bytes = static_cast<uint32_t>(UnzipWork::kChunk - 5 - size);
    // Block header: not last, type 0 (stored); then LEN and its complement.
    out = {0x00, static_cast<uint8_t>(lead_bytes), static_cast<uint8_t>(lead_bytes >> 8),
           static_cast<uint8_t>(~lead_bytes), static_cast<uint8_t>(~lead_bytes >> 8)};
    out.resize(5 + lead_bytes, 0);
  }
  out.insert(out.end(), data, data + size);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t unpacked = FuzzTakeSize(data, size);
  const InflateRun first = InflateOnce(data, size, unpacked, 0x00);
  const InflateRun second = InflateOnce(data, size, unpacked, 0xFF);
  if (first.size != second.size || first.crc != second.crc || first.result != second.result) __builtin_trap();
  if (first.size > unpacked) __builtin_trap();
  const std::vector<uint8_t> encrypted = Encrypt(data, size);
  const InflateRun decrypted = InflateOnce(encrypted.data(), size, unpacked, 0x00, true);
  if (decrypted.size != first.size || decrypted.crc != first.crc || decrypted.result != first.result) __builtin_trap();
  uint32_t lead = 0;
  const std::vector<uint8_t> full = AtChunkEnd(data, size, lead);
  const InflateRun at_end = InflateOnce(full.data(), full.size(), unpacked + lead, 0x00);
  if (at_end.size > unpacked + lead) __builtin_trap();
  const std::vector<uint8_t> full_encrypted = Encrypt(full.data(), full.size());
  const InflateRun at_end_decrypted = InflateOnce(full_encrypted.data(), full.size(), unpacked + lead, 0x00, true);
  if (at_end_decrypted.size != at_end.size || at_end_decrypted.crc != at_end.crc ||
      at_end_decrypted.result != at_end.result)
    __builtin_trap();
  return 0;
}
