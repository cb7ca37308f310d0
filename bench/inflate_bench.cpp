// Microbenchmarks of the hot paths of inflate, CRC-32 and the traditional
// decryption on in-memory data, with zlib and libdeflate as reference points
// (linked into this benchmark only).
//
// Data: about 8 MB of this machine's headers, texts and shared libraries,
// compressed once with zlib level 9 (raw deflate, as in a ZIP entry).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "unzip/crc32.h"
#include "unzip/inflate.h"
#include "unzip/unzip_work.h"
#include "unzip/zip_crypto.h"

namespace {

namespace fs = std::filesystem;

// Builds about 8 MB of sample data from local files once, deflates it once with zlib, and times
// several paths over those shared buffers: this code's inflate through UnzipWork and BenchHost,
// zlib and libdeflate inflate, four CRC-32 variants, the traditional decryption, and the ReadByte,
// NeedBits and PutByte primitives. AddFiles gathers the files and Plain caches the result;
// Deflated compresses Plain once. BenchHost feeds the compressed buffer to UnzipWork in chunks and
// counts, and optionally CRCs, the output. Each UnzipWork benchmark builds a new host and work
// object per iteration, so every pass starts from the beginning of the input.
void AddFiles(std::vector<uint8_t>& out, const std::string& dir, size_t budget, const std::string& must_contain) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
        it->path().filename().string().find(must_contain) != std::string::npos)
      files.push_back(it->path());
  }
  // Directory iteration order is unspecified, so sorting keeps the sample data the same from run
  // to run.
  std::sort(files.begin(), files.end());
  // The budget counts only the bytes added by this call, not what earlier calls appended.
  const size_t start = out.size();
  for (const auto& f : files) {
    // The budget is checked before each file, so the total can pass it by up to one capped file:
    // with a 4 MB budget, at most about 5 MB.
    if (out.size() - start >= budget) break;
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Each file is cut to a quarter of the budget, so one large library cannot fill a whole
    // category alone.
    if (bytes.size() > budget / 4) bytes.resize(budget / 4);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

const std::vector<uint8_t>& Plain() {
  // Built once, on first use, and shared by every benchmark; a later call returns the same buffer.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d;
    AddFiles(d, "/usr/include", 3 << 20, ".h");
    AddFiles(d, "/usr/share/doc", 1 << 20, "");
    AddFiles(d, "/usr/lib/x86_64-linux-gnu", 4 << 20, ".so");
    return d;
  }();
  return data;
}

const std::vector<uint8_t>& Deflated() {
  static const std::vector<uint8_t> data = [] {
    const auto& plain = Plain();
    z_stream z{};
    // A window of -15 gives raw deflate with no zlib header or trailer, the format of a ZIP entry.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    // deflateBound sizes the buffer so that one Z_FINISH call can finish the stream; any other
    // result throws.
    std::vector<uint8_t> out(deflateBound(&z, plain.size()));
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    // Trims the buffer to the bytes actually produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }();
  return data;
}

// Input from memory in 16000-byte chunks; output counted (and CRC'd when asked).
class BenchHost : public UnzipHost {
 public:
  // Holds a reference, so the input vector must outlive the host.
  BenchHost(const std::vector<uint8_t>& in, bool crc) : in_(in), crc_(crc) {}
  uint16_t ReadInputChunk(UnzipWork& w) override {
    // Once all input is consumed, the count is zero.
    const size_t n = std::min<size_t>(UnzipWork::kChunk, in_.size() - pos_);
    std::memcpy(w.InputBuffer.get(), in_.data() + pos_, n);
    pos_ += n;
    return static_cast<uint16_t>(n);
  }
  void WriteOutput(UnzipWork& w) override {
    // The CRC is chained across pieces and never given its final complement; it only feeds
    // DoNotOptimize.
    if (crc_) crc = UpdateCrc32(crc, w.OutputData, w.OutputCount);
    written += w.OutputCount;
  }
  void ReportOutOfMemory() override {}
  uint32_t crc = 0xFFFFFFFF;
  size_t written = 0;

 private:
  const std::vector<uint8_t>& in_;
  size_t pos_ = 0;
  bool crc_;
};

void RunInflate(benchmark::State& state, bool crc) {
  const auto& in = Deflated();
  size_t out = 0;
  for (auto _ : state) {
    // A new host and work object each iteration resets the input position and the decoder state;
    // their setup is inside the timed loop.
    BenchHost host(in, crc);
    UnzipWork w(&host);
    w.ResetForEntry();
    // The whole compressed stream is declared as the entry's compressed size.
    w.CompressedLeft = static_cast<int32_t>(in.size());
    if (InflateWithResult(w) != kInflateOk) state.SkipWithError("inflate failed");
    out = host.written;
    benchmark::DoNotOptimize(host.crc);
  }
  // Checks the output size of the last iteration against the plain data.
  if (out != Plain().size()) state.SkipWithError("wrong size");
  // Throughput counts decompressed bytes, not compressed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out));
}

// Inflate through UnzipWork: chunked input, window, 16000-byte output pieces.
void BM_Inflate(benchmark::State& state) { RunInflate(state, false); }
// The same with the CRC of every output piece, as an extraction does it.
void BM_InflateWithCrc(benchmark::State& state) { RunInflate(state, true); }

void BM_InflateZlib(benchmark::State& state) {
  const auto& in = Deflated();
  // The output buffer is exactly the plain size, so a single Z_FINISH call must end the stream.
  std::vector<uint8_t> out(Plain().size());
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib inflate failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void BM_InflateLibdeflate(benchmark::State& state) {
  const auto& in = Deflated();
  std::vector<uint8_t> out(Plain().size());
  // The decompressor is allocated once, outside the timed loop.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    // With a null actual-size pointer, libdeflate succeeds only if the output fills the buffer
    // exactly.
    if (libdeflate_deflate_decompress(d, in.data(), in.size(), out.data(), out.size(), nullptr) != LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// CRC-32 over 16000-byte pieces, as the output path calls it.
template <typename F>
void RunCrc(benchmark::State& state, F f) {
  const auto& data = Plain();
  const size_t piece = static_cast<size_t>(state.range(0));
  // Rounds down to whole pieces: 8,000,005 bytes with 16000-byte pieces gives 500 pieces
  // (8,000,000 bytes), and the last 5 bytes are skipped.
  const size_t n = data.size() / piece * piece;
  for (auto _ : state) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; i += piece) crc = f(crc, data.data() + i, piece);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// CRC-32 of one 16000-byte piece that is still in the cache, as right after
// the output path filled it.
template <typename F>
void RunCrcHot(benchmark::State& state, F f) {
  // Requires Plain() to hold at least kChunk bytes; the copy is made before timing starts.
  const std::vector<uint8_t> piece(Plain().begin(), Plain().begin() + UnzipWork::kChunk);
  for (auto _ : state) {
    uint32_t crc = f(0xFFFFFFFF, piece.data(), piece.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * piece.size()));
}

void BM_Crc32(benchmark::State& state) { RunCrc(state, UpdateCrc32); }
void BM_Crc32Hot(benchmark::State& state) { RunCrcHot(state, UpdateCrc32); }
void BM_Crc32HotPortable(benchmark::State& state) { RunCrcHot(state, UpdateCrc32Portable); }
void BM_Crc32HotZlib(benchmark::State& state) {
  // Uses the same complementing as BM_Crc32Zlib to match UpdateCrc32's form.
  RunCrcHot(state, [](uint32_t c, const uint8_t* p, size_t n) {
    return ~static_cast<uint32_t>(crc32(~c, p, static_cast<uInt>(n)));
  });
}
void BM_Crc32HotLibdeflate(benchmark::State& state) {
  // libdeflate also takes and returns the finished CRC, so it is complemented the same way.
  RunCrcHot(state, [](uint32_t c, const uint8_t* p, size_t n) { return ~libdeflate_crc32(~c, p, n); });
}
void BM_Crc32Portable(benchmark::State& state) { RunCrc(state, UpdateCrc32Portable); }
void BM_Crc32Zlib(benchmark::State& state) {
  // zlib keeps the complemented value; complement around it to chain pieces.
  RunCrc(state, [](uint32_t c, const uint8_t* p, size_t n) {
    return ~static_cast<uint32_t>(crc32(~c, p, static_cast<uInt>(n)));
  });
}
void BM_Crc32Libdeflate(benchmark::State& state) {
  RunCrc(state, [](uint32_t c, const uint8_t* p, size_t n) { return ~libdeflate_crc32(~c, p, n); });
}

// Traditional decryption of 16000-byte chunks, as the input path calls it.
void BM_Decrypt(benchmark::State& state) {
  // Decryption works in place, so the data is copied, up to 4 MB, and later iterations decrypt
  // bytes that are already transformed.
  std::vector<uint8_t> data(Deflated().begin(), Deflated().begin() + std::min<size_t>(Deflated().size(), 4 << 20));
  ZipKeys keys;
  keys.Init("5763049182736450918273645091827364");
  for (auto _ : state) {
    // The last chunk may be short: 4,194,304 bytes gives 262 full chunks and one of 2,304 bytes.
    for (size_t i = 0; i < data.size(); i += UnzipWork::kChunk)
      DecryptBuffer(keys, data.data() + i, std::min<size_t>(UnzipWork::kChunk, data.size() - i));
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// The byte reader of the legacy decoders: ReadByte over chunked input.
void BM_ReadByte(benchmark::State& state) {
  const auto& in = Deflated();
  for (auto _ : state) {
    BenchHost host(in, false);
    UnzipWork w(&host);
    w.ResetForEntry();
    w.CompressedLeft = static_cast<int32_t>(in.size());
    uint16_t b = 0;
    uint32_t sum = 0;
    while (ReadByte(w, b) == 8) sum += b;
    benchmark::DoNotOptimize(sum);
  }
  // Throughput counts compressed input bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The bit reader of Explode: NeedBits/DumpBits in 13-bit steps.
void BM_NeedBits(benchmark::State& state) {
  const auto& in = Deflated();
  for (auto _ : state) {
    BenchHost host(in, false);
    UnzipWork w(&host);
    w.ResetForEntry();
    w.CompressedLeft = static_cast<int32_t>(in.size());
    uint32_t bits = 0, sum = 0;
    uint16_t count = 0;
    while (w.CompressedLeft > 0) {
      NeedBits(w, 13, bits, count);
      // The mask keeps only the 13 bits just requested.
      sum += bits & 0x1FFF;
      DumpBits(13, bits, count);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The byte writer of the legacy decoders: PutByte into 16000-byte pieces.
void BM_PutByte(benchmark::State& state) {
  const auto& data = Plain();
  const size_t n = std::min<size_t>(data.size(), 4 << 20);
  for (auto _ : state) {
    // The host needs an input only for its constructor; this benchmark never reads it.
    BenchHost host(Deflated(), false);
    UnzipWork w(&host);
    w.ResetForEntry();
    for (size_t i = 0; i < n; ++i) PutByte(w, data[i]);
    // Flushes the last partial piece so that written covers all n bytes, for example 262 full
    // pieces plus 2,304 bytes for 4 MB.
    FlushOutput(w);
    benchmark::DoNotOptimize(host.written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

}  // namespace

BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateWithCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateLibdeflate)->Unit(benchmark::kMillisecond);
// Arg(16000) becomes state.range(0), the piece size in RunCrc.
BENCHMARK(BM_Crc32)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32Portable)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32Zlib)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crc32Libdeflate)->Arg(16000)->Unit(benchmark::kMicrosecond);
// The hot CRC benchmarks keep the default nanosecond unit.
BENCHMARK(BM_Crc32Hot);
BENCHMARK(BM_Crc32HotPortable);
BENCHMARK(BM_Crc32HotZlib);
BENCHMARK(BM_Crc32HotLibdeflate);
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeedBits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutByte)->Unit(benchmark::kMillisecond);

// Supplies main(), which parses benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
