/*
 * Loads a whole archive file into memory and indexes its entries from the central directory,
 * recording in error_ the first reason it cannot. Each entry keeps its header fields and the
 * offset of its data within bytes_, so lookups and decryption work on the buffer alone.
 * OpenEncrypted checks a password against an entry's 12-byte header and hands back keys already
 * positioned for the data.
 */
#include "unzip/test_archive.h"

#include <fstream>
#include <iterator>

#include "tests/support/zip_bytes.h"

using kvtest::Le16;
using kvtest::Le32;
namespace central = kvtest::central;
namespace end_record = kvtest::end_record;
namespace local = kvtest::local;

TestArchive::TestArchive(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error_ = "cannot open " + path;
    return;
  }
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const size_t n = bytes_.size();
  // End of central directory record: signature PK\5\6, searched from the end
  // (a comment of up to 65535 bytes may follow it).
  size_t eocd = SIZE_MAX;
  // Searches backward from the last offset where a whole end record fits, and gives up once the
  // record plus a full-length comment is passed. With n = 100 and kSize = 22, the first position
  // tried is 78; a file shorter than kSize is never searched.
  for (size_t i = n >= end_record::kSize ? n - end_record::kSize + 1 : 0; i-- > 0 && n - i <= end_record::kSize + 65535;) {
    if (Le32(&bytes_[i]) == kvtest::kEndRecordSig) {
      eocd = i;
      break;
    }
  }
  if (eocd == SIZE_MAX) {
    error_ = "no end of central directory record in " + path;
    return;
  }
  // Only the entry count and the directory offset are taken from the end record.
  const uint16_t count = Le16(&bytes_[eocd + end_record::kEntries]);
  size_t p = Le32(&bytes_[eocd + end_record::kDirectoryOffset]);
  for (uint16_t k = 0; k < count; ++k) {
    // Each record is checked for room and its signature before any field is read.
    if (p + central::kSize > n || Le32(&bytes_[p]) != kvtest::kCentralHeaderSig) {
      error_ = "broken central directory in " + path;
      return;
    }
    TestArchiveEntry e;
    e.flags = Le16(&bytes_[p + central::kFlags]);
    e.method = Le16(&bytes_[p + central::kMethod]);
    // Only the 16 bits at kDosTime are kept; OpenEncrypted's check byte needs no more.
    e.dos_time = Le16(&bytes_[p + central::kDosTime]);
    e.crc32 = Le32(&bytes_[p + central::kCrc32]);
    e.packed_size = Le32(&bytes_[p + central::kPackedSize]);
    e.unpacked_size = Le32(&bytes_[p + central::kUnpackedSize]);
    const uint16_t name_len = Le16(&bytes_[p + central::kNameLength]);
    const uint16_t extra_len = Le16(&bytes_[p + central::kExtraLength]);
    const uint16_t comment_len = Le16(&bytes_[p + central::kCommentLength]);
    const uint32_t at = Le32(&bytes_[p + central::kLocalHeaderOffset]);
    // The name must lie inside the file, and the local header must fit there too.
    if (p + central::kSize + name_len > n || at + local::kSize > n) {
      error_ = "broken central directory in " + path;
      return;
    }
    e.name.assign(reinterpret_cast<const char*>(&bytes_[p + central::kSize]), name_len);
    // Local header: only its name and extra field lengths are used.
    e.data_offset = at + local::kSize + Le16(&bytes_[at + local::kNameLength]) + Le16(&bytes_[at + local::kExtraLength]);
    // Ensures the packed data lies inside bytes_, so every later read of the entry stays in range.
    if (e.data_offset + e.packed_size > n) {
      error_ = "entry data past the end of " + path;
      return;
    }
    entries_.push_back(e);
    p += central::kSize + name_len + extra_len + comment_len;
  }
}

// Exact match; with duplicate names the first one listed wins; nullptr when there is none.
const TestArchiveEntry* TestArchive::Find(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

bool TestArchive::OpenEncrypted(const TestArchiveEntry& e, std::string_view password,
                                ZipKeys& keys, const uint8_t*& data, size_t& size) const {
  // Fewer than 12 bytes cannot even hold the encryption header.
  if (e.packed_size < 12) return false;
  keys.Init(password);
  uint8_t header[12];
  // Decrypting the header advances the keys, so on return they are ready for the first data byte.
  for (int i = 0; i < 12; ++i) header[i] = keys.DecryptByte(bytes_[e.data_offset + i]);
  data = bytes_.data() + e.data_offset + 12;
  size = e.packed_size - 12;
  // Bit 3 of the flags: the CRC follows the data, so the check byte is the
  // high byte of the DOS time instead.
  const uint8_t check = (e.flags & 8) ? static_cast<uint8_t>(e.dos_time >> 8)
                                      : static_cast<uint8_t>(e.crc32 >> 24);
  // On a mismatch, keys, data and size are still set; only the result reports the failure.
  return header[11] == check;
}
