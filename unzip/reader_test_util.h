// Helpers of the reader tests: fixture paths, file bytes,
// and a builder of small hand-made archives for the damaged and hostile
// cases that real tools never write.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_bytes.h"
#include "unzip/crc32.h"
#include "unzip/zip_crypto.h"

// Hand-made entries name only the fields they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace readertest {

using kvtest::Bytes;

// A fixture of tests/fixtures/reader, as a program path (tests run in unzip/).
inline std::string Fixture(const std::string& name) { return "..\\tests\\fixtures\\reader\\" + name; }

// Reads the whole file; a file that cannot be opened yields no bytes.
inline Bytes ReadBytes(const std::string& program_path) {
  std::ifstream in(platform::HostPath(program_path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& program_path, const Bytes& data) {
  // trunc replaces any earlier content of the file.
  std::ofstream out(platform::HostPath(program_path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

using kvtest::Get16;
using kvtest::Get32;
using kvtest::Put16;
using kvtest::Put32;
using kvtest::Set16;
using kvtest::Set32;
using kvtest::TempDir;
namespace central = kvtest::central;
namespace end_record = kvtest::end_record;
namespace local = kvtest::local;

// Standard CRC-32: the register starts at all ones and is inverted at the end.
inline uint32_t Crc(const Bytes& data) { return ~UpdateCrc32(0xFFFFFFFF, data.data(), data.size()); }

// A hand-made archive of stored entries.
struct HandEntry {
  std::string name;  // stored bytes, "/" separators
  Bytes data;
  // Written to both headers as given; BuildArchive never compresses, so data goes out verbatim
  // whatever the method.
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t dos_time = 0x2A434A23;  // 2001-02-03 09:17:06
  // Written only to the central header.
  uint32_t external = 0x20;
  std::string password;            // encrypts (traditional) when not empty
  bool descriptor = false;         // bit 3, sizes 0 in the local header
  // Overrides of the header values (for damaged entries).
  bool override_sizes = false;
  // packed and unpacked replace the computed sizes in both headers and in the descriptor.
  uint32_t packed = 0, unpacked = 0;
  bool override_crc = false;
  uint32_t crc = 0;
};

// Builds the archive bytes; `directory_offset` receives where the central
// directory starts.
inline Bytes BuildArchive(const std::vector<HandEntry>& entries, const std::string& comment = "",
                          size_t* directory_offset = nullptr) {
  Bytes out, central;
  for (const HandEntry& e : entries) {
    // The CRC is taken over the plain data, before encryption; an override also changes the check
    // byte.
    const uint32_t crc = e.override_crc ? e.crc : Crc(e.data);
    Bytes payload = e.data;
    uint16_t flags = e.flags;
    // Sets flag bit 0 and encrypts a 12-byte header followed by the data in one pass.
    if (!e.password.empty()) {
      flags |= 1;
      ZipKeys keys;
      keys.Init(e.password);
      Bytes header(12, 0x5A);
      // The last header byte is the check byte that readers compare. With a descriptor it is bits
      // 8 to 15 of dos_time (the high byte of the time field); otherwise it is the CRC's top byte,
      // matching TestArchive::OpenEncrypted.
      header[11] = static_cast<uint8_t>(e.descriptor ? (e.dos_time >> 8) : (crc >> 24));
      Bytes plain = header;
      plain.insert(plain.end(), e.data.begin(), e.data.end());
      payload.clear();
      for (uint8_t p : plain) {
        // The key byte comes from the low 16 bits of k2 with bit 1 set. The keys then advance with
        // the plain byte, as they do on decryption, so the reader's keys stay in step.
        const uint32_t t = (keys.k2 & 0xFFFF) | 2;
        payload.push_back(static_cast<uint8_t>(p ^ ((t * (t ^ 1)) >> 8)));
        keys.Update(p);
      }
    }
    if (e.descriptor) flags |= 8;
    // For an encrypted entry, packed includes the 12 header bytes, while unpacked is the plain
    // data size.
    const uint32_t packed = e.override_sizes ? e.packed : static_cast<uint32_t>(payload.size());
    const uint32_t unpacked = e.override_sizes ? e.unpacked : static_cast<uint32_t>(e.data.size());
    const auto offset = static_cast<uint32_t>(out.size());
    Put32(out, kvtest::kLocalHeaderSig);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put32(out, e.dos_time);
    // With a descriptor, CRC and sizes are zero here; the real values follow the data in a 16-byte
    // descriptor that carries its signature.
    Put32(out, e.descriptor ? 0 : crc);
    Put32(out, e.descriptor ? 0 : packed);
    Put32(out, e.descriptor ? 0 : unpacked);
    Put16(out, static_cast<uint16_t>(e.name.size()));
    // The extra field length is zero, so the data starts right after the name.
    Put16(out, 0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), payload.begin(), payload.end());
    if (e.descriptor) {
      Put32(out, kvtest::kDataDescriptorSig);
      Put32(out, crc);
      Put32(out, packed);
      Put32(out, unpacked);
    }
    Put32(central, kvtest::kCentralHeaderSig);
    // Version made by and version needed are both 20.
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put32(central, e.dos_time);
    Put32(central, crc);
    Put32(central, packed);
    Put32(central, unpacked);
    Put16(central, static_cast<uint16_t>(e.name.size()));
    // Extra length, comment length, disk start and internal attributes are all zero.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.external);
    Put32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  // The central directory starts where the last entry's data or descriptor ends.
  const auto dir_offset = static_cast<uint32_t>(out.size());
  if (directory_offset != nullptr) *directory_offset = dir_offset;
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, kvtest::kEndRecordSig);
  // Both disk numbers are zero, and the counts for this disk and in total are both entries.size().
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint16_t>(entries.size()));
  Put16(out, static_cast<uint16_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, dir_offset);
  Put16(out, static_cast<uint16_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

}  // namespace readertest
