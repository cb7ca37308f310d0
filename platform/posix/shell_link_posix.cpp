// Shortcut files written directly, in the Shell Link format of Windows
// ([MS-SHLLINK]), so that a Windows system (or Wine) reading the prefix finds
// the same shortcut the shell's link object would have saved.
//
// What is written:
//   header        0x4C bytes, class id 00021401-0000-0000-C000-000000000046;
//                 flags HasLinkInfo, HasWorkingDir, HasArguments, IsUnicode;
//                 the target's attributes, times and size when it exists.
//   LinkInfo      a local volume (fixed drive, no label) and the target as its
//                 local base path, in the ANSI code page and in UTF-16.
//   StringData    working folder, then arguments: UTF-16, each after its
//                 16-bit character count.
//   ExtraData     only the terminal block (four zero bytes).
// No item id list is written: its items are the shell's own business, and the
// link info is enough to find a file on a local drive.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/posix/replace_file.h"
#include "platform/shell.h"

namespace platform {
namespace {

// The Windows limit on a full path, terminator included.
constexpr size_t kMaxPath = 260;

enum : uint32_t {
  kHasLinkInfo = 0x02,
  kHasWorkingDir = 0x10,
  kHasArguments = 0x20,
  kIsUnicode = 0x80,
};
enum : uint32_t { kVolumeIdAndLocalBasePath = 0x01 };
enum : uint32_t { kDriveFixed = 3, kSwShowNormal = 1 };
enum : uint32_t { kFileAttributeDirectory = 0x10, kFileAttributeArchive = 0x20 };

class Writer {
 public:
  void U16(uint32_t v) {
    bytes_ += static_cast<char>(v & 0xFF);
    bytes_ += static_cast<char>((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Bytes(std::string_view b) { bytes_.append(b); }
  void Utf16(std::u16string_view s) {
    for (char16_t c : s) U16(c);
  }
  size_t size() const { return bytes_.size(); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

std::u16string Wide(std::string_view ansi) { return Utf8ToUtf16(Cp1251ToUtf8(ansi)); }

// 100-nanosecond intervals since 1601-01-01, as Windows keeps file times.
uint64_t FileTime(const struct timespec& t) {
  constexpr uint64_t kEpochDelta = 11644473600ull;  // seconds from 1601 to 1970
  if (t.tv_sec < 0) return 0;
  return (static_cast<uint64_t>(t.tv_sec) + kEpochDelta) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
}

// The target as a Windows machine names it: "X:\..." kept (with "\" as the
// separator); a host path "/..." is drive Z: under Wine. Empty for anything
// else (relative paths, network names), which a local link cannot hold.
std::string WindowsTarget(std::string_view target) {
  std::string out;
  if (target.size() >= 3 && target[1] == ':' && (target[2] == '\\' || target[2] == '/') &&
      ((target[0] >= 'A' && target[0] <= 'Z') || (target[0] >= 'a' && target[0] <= 'z'))) {
    out.assign(target);
  } else if (!target.empty() && target[0] == '/') {
    out = "Z:" + std::string(target);
  } else {
    return {};
  }
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The LinkInfo structure for a file on a local fixed drive.
std::string LinkInfo(const std::string& base_path) {
  constexpr uint32_t kHeaderSize = 0x24;  // with the offsets of the UTF-16 paths
  constexpr uint32_t kVolumeIdSize = 0x11;  // four fields and an empty label
  const std::u16string wide = Wide(base_path);
  const uint32_t volume_id = kHeaderSize;
  const uint32_t local_base = volume_id + kVolumeIdSize;
  const uint32_t suffix = local_base + static_cast<uint32_t>(base_path.size()) + 1;
  const uint32_t local_base_unicode = suffix + 1;
  const uint32_t suffix_unicode = local_base_unicode + 2 * static_cast<uint32_t>(wide.size() + 1);
  const uint32_t total = suffix_unicode + 2;
  Writer w;
  w.U32(total);
  w.U32(kHeaderSize);
  w.U32(kVolumeIdAndLocalBasePath);
  w.U32(volume_id);
  w.U32(local_base);
  w.U32(0);  // no network location
  w.U32(suffix);
  w.U32(local_base_unicode);
  w.U32(suffix_unicode);
  // VolumeID: size, drive type, serial number, label offset, empty label.
  w.U32(kVolumeIdSize);
  w.U32(kDriveFixed);
  w.U32(0);
  w.U32(0x10);
  w.Bytes(std::string_view("\0", 1));  // the label, empty
  w.Bytes(base_path);
  w.Bytes(std::string_view("\0\0", 2));  // end of the base path, empty suffix
  w.Utf16(wide);
  w.U16(0);
  w.U16(0);  // empty UTF-16 suffix
  return std::move(w.bytes());
}

}  // namespace

bool CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                     std::string_view link_path) {
  const std::string base_path = WindowsTarget(target);
  if (base_path.empty() || base_path.size() >= kMaxPath || work_dir.size() >= kMaxPath || link_path.empty() ||
      link_path.size() >= kMaxPath)
    return false;
  const std::u16string wide_dir = Wide(work_dir), wide_args = Wide(arguments);
  if (wide_args.size() > 0xFFFF) return false;  // a 16-bit count

  uint32_t flags = kHasLinkInfo | kIsUnicode;
  if (!wide_dir.empty()) flags |= kHasWorkingDir;
  if (!wide_args.empty()) flags |= kHasArguments;

  // What the link records of its target, as the shell does when it exists.
  uint32_t attributes = 0, size = 0;
  uint64_t created = 0, accessed = 0, written = 0;
  struct stat st;
  if (::stat(HostPath(target).c_str(), &st) == 0) {
    attributes = S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
    size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);  // the low 32 bits, as specified
    created = FileTime(st.st_ctim);
    accessed = FileTime(st.st_atim);
    written = FileTime(st.st_mtim);
  }

  Writer w;
  w.U32(0x4C);
  w.Bytes(std::string_view("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  w.U32(flags);
  w.U32(attributes);
  w.U64(created);
  w.U64(accessed);
  w.U64(written);
  w.U32(size);
  w.U32(0);  // icon index
  w.U32(kSwShowNormal);
  w.U16(0);  // no hot key
  w.U16(0);
  w.U32(0);
  w.U32(0);
  w.Bytes(LinkInfo(base_path));
  if (!wide_dir.empty()) {
    w.U16(static_cast<uint32_t>(wide_dir.size()));
    w.Utf16(wide_dir);
  }
  if (!wide_args.empty()) {
    w.U16(static_cast<uint32_t>(wide_args.size()));
    w.Utf16(wide_args);
  }
  w.U32(0);  // terminal block
  return posix::ReplaceFileContent(HostPath(link_path), w.bytes());
}

}  // namespace platform
