// Little-endian fields and the record layout of ZIP archives (PKWARE's
// APPNOTE, section 4.3), for tests and fuzz harnesses that build, read or
// damage archive bytes by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest {

using Bytes = std::vector<uint8_t>;

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// The field at `at` of `b`; a field that passes the end throws (out_of_range).
inline uint16_t Get16(const Bytes& b, size_t at) {
  b.at(at + 1);
  return Le16(&b[at]);
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  b.at(at + 3);
  return Le32(&b[at]);
}

inline void Set16(Bytes& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, static_cast<uint16_t>(v));
  Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

// Signatures of the records.
constexpr uint32_t kLocalHeaderSig = 0x04034B50;
constexpr uint32_t kCentralHeaderSig = 0x02014B50;
constexpr uint32_t kEndRecordSig = 0x06054B50;
constexpr uint32_t kDataDescriptorSig = 0x08074B50;

// Byte offsets of the fields of a local file header.
namespace local {
constexpr size_t kVersionNeeded = 4;
constexpr size_t kFlags = 6;
constexpr size_t kMethod = 8;
constexpr size_t kDosTime = 10;  // time, then date
constexpr size_t kCrc32 = 14;
constexpr size_t kPackedSize = 18;
constexpr size_t kUnpackedSize = 22;
constexpr size_t kNameLength = 26;
constexpr size_t kExtraLength = 28;
constexpr size_t kSize = 30;  // the name follows, then the extra field
}  // namespace local

// Byte offsets of the fields of a central directory header.
namespace central {
constexpr size_t kVersionMadeBy = 4;
constexpr size_t kVersionNeeded = 6;
constexpr size_t kFlags = 8;
constexpr size_t kMethod = 10;
constexpr size_t kDosTime = 12;  // time, then date
constexpr size_t kCrc32 = 16;
constexpr size_t kPackedSize = 20;
constexpr size_t kUnpackedSize = 24;
constexpr size_t kNameLength = 28;
constexpr size_t kExtraLength = 30;
constexpr size_t kCommentLength = 32;
constexpr size_t kStartDisk = 34;
constexpr size_t kInternalAttributes = 36;
constexpr size_t kExternalAttributes = 38;
constexpr size_t kLocalHeaderOffset = 42;
constexpr size_t kSize = 46;  // name, extra field and comment follow
}  // namespace central

// Byte offsets of the fields of the end of central directory record.
namespace end_record {
constexpr size_t kThisDisk = 4;
constexpr size_t kDirectoryDisk = 6;
constexpr size_t kEntriesOnDisk = 8;
constexpr size_t kEntries = 10;
constexpr size_t kDirectorySize = 12;
constexpr size_t kDirectoryOffset = 16;
constexpr size_t kCommentLength = 20;
constexpr size_t kSize = 22;  // the comment follows
}  // namespace end_record

}  // namespace kvtest
