// Traditional PKWARE encryption (decryption side): three 32-bit keys updated
// with every plain byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "unzip/crc32.h"

struct ZipKeys {
  uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;

  // Initial values, then one update per password byte.
  void Init(std::string_view password);
  void Update(uint8_t plain) {
    k0 = Crc32Step(k0, plain);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = Crc32Step(k2, static_cast<uint8_t>(k1 >> 24));
  }
  uint8_t DecryptByte(uint8_t cipher) {
    const uint32_t t = (k2 & 0xFFFF) | 2;
    const auto plain = static_cast<uint8_t>(cipher ^ ((t * (t ^ 1)) >> 8));
    Update(plain);
    return plain;
  }
};

// Decrypts `n` bytes in place, updating the keys.
void DecryptBuffer(ZipKeys& keys, uint8_t* data, size_t n);

// Decrypts one byte in place with keys held by the caller (in registers):
// for a decoder that interleaves decryption with its own work, so that the
// two serial chains overlap.
inline void DecryptStep(uint32_t& k0, uint32_t& k1, uint32_t& k2, uint8_t* p) {
  const uint32_t cipher = *p;
  const uint32_t t = k2 | 2;
  const uint32_t key = (t * (t ^ 1)) >> 8;
  *p = static_cast<uint8_t>(cipher ^ key);
  k0 = kCrc32Table[(k0 ^ cipher ^ key) & 0xFF] ^ (k0 >> 8);
  k1 = (k1 * 134775813u + 1) + (k0 & 0xFF) * 134775813u;
  k2 = kCrc32Table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
}
