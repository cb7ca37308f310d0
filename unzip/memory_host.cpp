/*
 * Runs the legacy decoders over one compressed entry held in memory. MemoryHost feeds input in
 * chunks, decrypting them when keys are set, and collects output together with a running CRC.
 * DecodeLegacy connects a host to a work state, dispatches on the method number and packages what
 * the host gathered. Output beyond the declared size ends decoding through TooLarge, which
 * DecodeLegacy catches, so the partial output and its CRC are still returned.
 */
#include "unzip/memory_host.h"

#include <algorithm>
#include <cstring>

#include "unzip/crc32.h"
#include "unzip/explode.h"
#include "unzip/unreduce.h"
#include "unzip/unshrink.h"

MemoryHost::MemoryHost(const uint8_t* data, size_t size, uint32_t unpacked_size, bool keep_output)
    : data_(data), left_(size), unpacked_size_(unpacked_size), keep_output_(keep_output) {}

uint16_t MemoryHost::ReadInputChunk(UnzipWork& work) {
  // A chunk is at most UnzipWork::kChunk bytes; 0 means the input is used up.
  const auto n = static_cast<uint16_t>(std::min<size_t>(left_, UnzipWork::kChunk));
  if (n == 0) return 0;
  std::memcpy(work.InputBuffer.get(), data_, n);
  if (keys_) DecryptChunk(work, *keys_, n);
  data_ += n;
  left_ -= n;
  ++chunks_read;
  return n;
}

void MemoryHost::WriteOutput(UnzipWork& work) {
  // The check runs before anything is stored: with unpacked_size 100, output_size 90 and a 16-byte
  // piece, 106 > 100 throws, and the size stays 90.
  if (output_size + work.OutputCount > unpacked_size_) {
    too_large = true;
    throw TooLarge{};
  }
  const uint8_t* p = work.OutputData;
  if (keep_output_) output.insert(output.end(), p, p + work.OutputCount);
  crc_register = UpdateCrc32(crc_register, p, work.OutputCount);
  output_size += work.OutputCount;
  work.EntryBytesWritten += work.OutputCount;
}

DecodeOutcome DecodeLegacy(int method, uint16_t flags, const uint8_t* data, size_t size,
                           uint32_t unpacked_size, const ZipKeys* keys, bool keep_output,
                           UnzipWork* work) {
  MemoryHost host(data, size, unpacked_size, keep_output);
  if (keys) host.SetKeys(*keys);
  std::optional<UnzipWork> own;
  // A caller may pass a work state for reuse; otherwise one is built here around the local host.
  if (!work) work = &own.emplace(&host);
  work->Host = &host;
  work->ResetForEntry();
  // Both counters are clamped to INT32_MAX: a size of 3000000000 becomes 2147483647.
  work->CompressedLeft = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
  work->UncompressedLeft = static_cast<int32_t>(std::min<uint32_t>(unpacked_size, INT32_MAX));
  try {
    switch (method) {
      case 1: Unshrink(*work); break;
      // Methods 2 to 5 become reduce factors 1 to 4. Unknown methods decode nothing, giving an
      // empty output.
      case 2: case 3: case 4: case 5: Unreduce(*work, method - 1); break;
      case 6: Explode(*work, flags); break;
      default: break;
    }
  } catch (const MemoryHost::TooLarge&) {
  }
  DecodeOutcome out;
  out.output = std::move(host.output);
  out.size = host.output_size;
  out.crc = host.Crc();
  out.too_large = host.too_large;
  out.chunks_read = host.chunks_read;
  return out;
}
