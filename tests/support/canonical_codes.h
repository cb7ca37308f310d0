// The canonical Huffman codes of a set of code lengths (0 = unused), as a
// deflate stream defines them: for tests that write streams bit by bit.
#pragma once

#include <cstdint>
#include <vector>

namespace kvtest {

template <typename Length>
std::vector<uint32_t> CanonicalCodes(const std::vector<Length>& lengths) {
  int count[17] = {};
  for (const Length l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[17] = {};
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i]) codes[i] = next[lengths[i]]++;
  return codes;
}

}  // namespace kvtest
