/*
 * Puts the file and folder calls of the engine's Env onto platform:: for the machine the program
 * runs on. Most methods forward one call and return its result unchanged. FileSize, ReadWholeFile
 * and WriteWholeFile each open a platform::File and turn its results into the plain values and
 * failures that Env promises. The registry and shell calls are left to a subclass.
 */
#include "engine/env.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace engine {

bool PlatformFileEnv::FileExists(std::string_view path) { return platform::FileExists(path); }
bool PlatformFileEnv::DirectoryExists(std::string_view path) { return platform::DirectoryExists(path); }
int64_t PlatformFileEnv::ReadFileAttributes(std::string_view path) { return platform::ReadFileAttributes(path); }
int64_t PlatformFileEnv::FileDosTime(std::string_view path) { return platform::FileDosTime(path); }

// Gives -1 when FileExists says there is no file, so a folder or an empty path also gives -1.
int64_t PlatformFileEnv::FileSize(std::string_view path) {
  if (!platform::FileExists(path)) return -1;
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kRead, &error);
  // A file that another program holds without sharing is still there.
  if (!f.IsOpen()) return 0;
  // A negative size is reported as 0 too, so a caller sees either -1 (no file) or a size of at
  // least 0.
  const int64_t size = f.Size();
  return size < 0 ? 0 : size;
}

std::vector<std::string> PlatformFileEnv::ListDirectory(std::string_view path) {
  return platform::ListDirectory(path);
}

bool PlatformFileEnv::IsLink(std::string_view path) { return platform::IsLinkOrJunction(path); }

platform::PathKind PlatformFileEnv::PathKindOf(std::string_view path) { return platform::GetPathKind(path); }

bool PlatformFileEnv::MakeDirectory(std::string_view path) { return platform::MakeDirectory(path); }

bool PlatformFileEnv::RemoveFile(std::string_view path) { return platform::RemoveFile(path); }
bool PlatformFileEnv::RemoveFileAtRestart(std::string_view path) { return platform::RemoveFileAtRestart(path); }
bool PlatformFileEnv::RemoveEmptyDirectory(std::string_view path) { return platform::RemoveEmptyDirectory(path); }

bool PlatformFileEnv::RenameFile(std::string_view from, std::string_view to, bool replace) {
  return platform::RenameFile(from, to, replace);
}

bool PlatformFileEnv::MoveOpenFile(platform::File& file, std::string_view to) { return file.MoveTo(to); }

bool PlatformFileEnv::CopyFileTo(std::string_view from, std::string_view to, bool fail_if_exists) {
  return platform::CopyFileTo(from, to, fail_if_exists);
}

bool PlatformFileEnv::WriteFileAttributes(std::string_view path, uint32_t attributes) {
  return platform::WriteFileAttributes(path, attributes);
}

// Reads in 64 KiB pieces until Read returns 0. A 150000-byte file takes three reads of 65536,
// 65536 and 18928 bytes, and a fourth read of 0 ends the loop.
bool PlatformFileEnv::ReadWholeFile(std::string_view path, std::string* bytes) {
  // Cleared first so the result never holds bytes from an earlier call. After a failed read it may
  // hold the pieces read before the failure.
  bytes->clear();
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kRead, &error);
  if (!f.IsOpen()) return false;
  char buffer[65536];
  for (;;) {
    const int64_t n = f.Read(buffer, sizeof buffer, &error);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

// OpenMode::kCreate creates the file or truncates it, so a failure after the open can leave an
// empty or partly written file behind.
bool PlatformFileEnv::WriteWholeFile(std::string_view path, std::string_view bytes) {
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kCreate, &error);
  if (!f.IsOpen()) return false;
  // Empty content skips Write, so a zero-byte file is made by the open alone. A short write closes
  // the handle before returning false.
  if (!bytes.empty() && f.Write(bytes.data(), bytes.size(), &error) != static_cast<int64_t>(bytes.size())) {
    f.Close();
    return false;
  }
  // Close's own result is returned, so an error while closing also fails the call.
  return f.Close();
}

}  // namespace engine
