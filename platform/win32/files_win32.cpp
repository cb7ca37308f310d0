/*
 * Implements the file layer on the Win32 ANSI API. File wraps a HANDLE kept as an integer in
 * handle_: Open makes it and Close releases it. The free functions work by path and keep no
 * handle. Failures are reported through an optional FileError filled by FromWin32Error.
 * Modification times cross the boundary as packed DOS date-times in local time, with the date in
 * the high 16 bits and the time in the low 16, and are converted here from and to the system's UTC
 * FILETIME. MoveTo renames through the open handle, which needs the DELETE access that only
 * kCreateNew asks for.
 */
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/win32/scoped_handle.h"

namespace platform {
namespace {

using win32::FromWin32Error;
using win32::ScopedFind;
using win32::ScopedHandle;

// Callers may pass a null error pointer when they do not need the reason.
void Set(FileError* out, FileError e) {
  if (out != nullptr) *out = e;
}

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Copies the view so that the ANSI calls get a NUL-terminated string.
std::string Z(std::string_view s) { return std::string(s); }

// The high word is the DOS date and the low word the time: 0x12345678 gives date 0x1234 and time
// 0x5678. DOS times are local, so the result is shifted to UTC.
bool DosToFileTime(uint32_t dos, FILETIME* out) {
  FILETIME local;
  return ::DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos & 0xFFFF), &local) &&
         ::LocalFileTimeToFileTime(&local, out);
}

// Returns -1 when either conversion fails, for example for a time the DOS format cannot hold;
// otherwise the value fits in 32 bits.
int64_t FileTimeToDos(const FILETIME& ft) {
  FILETIME local;
  WORD date, time;
  if (!::FileTimeToLocalFileTime(&ft, &local) || !::FileTimeToDosDateTime(&local, &date, &time)) return -1;
  return (static_cast<int64_t>(date) << 16) | time;
}

}  // namespace

// The defaults serve kRead: read access, an existing file, and other users may still read and
// write. kReadDenyWrite shuts out other writers, kCreate makes or truncates the file, kCreateNew
// fails if the file exists, and kWrite opens an existing file for both. On failure the returned
// File has no handle and the mapped error is set.
File File::Open(std::string_view path, OpenMode mode, FileError* error) {
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ | FILE_SHARE_WRITE, disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead:
      break;
    case OpenMode::kReadDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case OpenMode::kCreate:
      access = GENERIC_WRITE;
      share = FILE_SHARE_READ;
      disposition = CREATE_ALWAYS;
      break;
    case OpenMode::kCreateNew:
      // DELETE: the new file may be moved through this handle (MoveTo).
      access = GENERIC_WRITE | DELETE;
      share = FILE_SHARE_READ;
      disposition = CREATE_NEW;
      break;
    case OpenMode::kWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  HANDLE h = ::CreateFileA(Z(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Set(error, FromWin32Error(::GetLastError()));
    return File();
  }
  Set(error, FileError::kNone);
  return File(reinterpret_cast<intptr_t>(h));
}

// Reads in pieces of at most 1 GiB, since one ReadFile takes a DWORD count, so a 3 GiB request
// makes three calls. A zero-byte read is the end of the file and stops the loop early. A failure
// after some bytes returns those bytes with the error set; -1 comes back only when nothing was
// read.
int64_t File::Read(void* buffer, size_t count, FileError* error) {
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
    if (!::ReadFile(H(handle_), p + done, want, &got, nullptr)) {
      Set(error, FromWin32Error(::GetLastError()));
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (got == 0) break;
    done += got;
  }
  Set(error, FileError::kNone);
  return static_cast<int64_t>(done);
}

// Writes in the same 1 GiB pieces. A call that writes nothing counts as a full disk and returns
// the count written so far.
int64_t File::Write(const void* buffer, size_t count, FileError* error) {
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
    if (!::WriteFile(H(handle_), p + done, want, &put, nullptr)) {
      Set(error, FromWin32Error(::GetLastError()));
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (put == 0) {
      Set(error, FileError::kDiskFull);
      return static_cast<int64_t>(done);
    }
    done += put;
  }
  Set(error, FileError::kNone);
  return static_cast<int64_t>(done);
}

// Returns the new position counted from the start of the file, or -1.
int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  LARGE_INTEGER dist, result;
  dist.QuadPart = offset;
  const DWORD method = origin == SeekOrigin::kBegin ? FILE_BEGIN : origin == SeekOrigin::kCurrent ? FILE_CURRENT : FILE_END;
  if (!::SetFilePointerEx(H(handle_), dist, &result, method)) return -1;
  return result.QuadPart;
}

int64_t File::Size() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(H(handle_), &size)) return -1;
  return size.QuadPart;
}

int64_t File::ModifiedDosTime() {
  FILETIME written;
  if (!::GetFileTime(H(handle_), nullptr, nullptr, &written)) return -1;
  return FileTimeToDos(written);
}

// Only the last-write time changes; the creation and access times are passed as null and kept.
bool File::SetModifiedDosTime(uint32_t dos_date_time) {
  FILETIME ft;
  return DosToFileTime(dos_date_time, &ft) && ::SetFileTime(H(handle_), nullptr, nullptr, &ft);
}

bool File::SetAttributes(uint32_t attributes) {
  // SetFileInformationByHandle came with Windows Vista: on an older system the
  // answer is false, and the caller sets the bits by the file's path.
  struct BasicInfo {  // FILE_BASIC_INFO: zero times are left as they are
    LARGE_INTEGER creation, last_access, last_write, change;
    DWORD attributes;
  };
  using SetInfo = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
  constexpr int kFileBasicInfo = 0;
  // The lookup runs once per process; a null result means the system lacks the call.
  static const auto set_info = reinterpret_cast<SetInfo>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  if (set_info == nullptr) return false;
  BasicInfo info = {};
  // As SetFileAttributesA: no bits at all is a normal file.
  info.attributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return set_info(H(handle_), kFileBasicInfo, &info, sizeof info) != FALSE;
}

bool File::MoveTo(std::string_view to, FileError* error) {
  // The native rename through the handle: one request, where MoveFileEx opens
  // the file again, renames and closes it. ntdll has it on every NT version.
  using SetInformationFile = LONG(WINAPI*)(HANDLE, void* io_status, void* info, ULONG length, int info_class);
  using StatusToError = ULONG(WINAPI*)(LONG);
  // Both entry points are looked up once per process, and both are needed: a missing one gives
  // kOther.
  static const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  static const auto set_information = reinterpret_cast<SetInformationFile>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtSetInformationFile")));
  static const auto status_to_error =
      reinterpret_cast<StatusToError>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  if (set_information == nullptr || status_to_error == nullptr) {
    Set(error, FileError::kOther);
    return false;
  }
  // The new name as the kernel takes it: a full wide path below "\??\".
  std::wstring wide(to.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_ACP, 0, to.data(), static_cast<int>(to.size()), wide.data(),
                                      static_cast<int>(wide.size()));
  // An empty name or a failed conversion from the ANSI code page is kBadName.
  if (to.empty() || n <= 0) {
    Set(error, FileError::kBadName);
    return false;
  }
  wide.resize(static_cast<size_t>(n));
  // When the buffer is short, GetFullPathNameW returns the size it needs, counting the NUL; when
  // the path fits, it returns the length without the NUL. For a 300-character result the first
  // call returns 301, the buffer grows to 301, and the second call returns 300, which ends the
  // loop.
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (got == 0) {
      Set(error, FileError::kBadName);
      return false;
    }
    if (got < full.size()) {
      full.resize(got);
      break;
    }
    full.resize(got);
  }
  std::wstring nt;
  if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
    nt = L"\\??\\" + full.substr(4);
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    nt = L"\\??\\UNC\\" + full.substr(2);
  } else {
    nt = L"\\??\\" + full;
  }
  // FILE_RENAME_INFORMATION: a flag, a root handle, the name's length in
  // bytes and the name; the layout follows the pointer size.
  struct RenameInfo {
    BOOLEAN replace_if_exists;
    HANDLE root_directory;
    ULONG file_name_length;
    WCHAR file_name[1];
  };
  const size_t bytes = nt.size() * sizeof(WCHAR);
  std::vector<char> buffer(offsetof(RenameInfo, file_name) + bytes + sizeof(WCHAR));
  auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
  // An existing file at the new name makes the rename fail instead of being replaced.
  info->replace_if_exists = FALSE;
  info->root_directory = nullptr;
  info->file_name_length = static_cast<ULONG>(bytes);
  std::memcpy(info->file_name, nt.data(), bytes);
  struct {
    void* status_or_pointer;
    ULONG_PTR information;
  } io_status = {};
  constexpr int kFileRenameInformation = 10;
  const LONG status = set_information(H(handle_), &io_status, info, static_cast<ULONG>(buffer.size()),
                                      kFileRenameInformation);
  // A negative NTSTATUS is a failure; it is turned into a Win32 error code and then into a
  // FileError.
  if (status < 0) {
    Set(error, FromWin32Error(status_to_error(status)));
    return false;
  }
  Set(error, FileError::kNone);
  return true;
}

// Closing twice does nothing the second time, because the handle is cleared even when CloseHandle
// fails.
bool File::Close() {
  if (handle_ == kInvalid) return true;
  const BOOL ok = ::CloseHandle(H(handle_));
  handle_ = kInvalid;
  return ok != FALSE;
}

// A folder at the path counts as no file.
bool FileExists(std::string_view path) {
  const DWORD a = ::GetFileAttributesA(Z(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

PathKind GetPathKind(std::string_view path) {
  const DWORD a = ::GetFileAttributesA(Z(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  // Every reparse point counts as a link: junctions and symbolic links lead
  // elsewhere, and Wine shows a Unix link to a folder as one without a tag.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kLink;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kFile;
}

bool DirectoryExists(std::string_view path) {
  const DWORD a = ::GetFileAttributesA(Z(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeDirectory(std::string_view path) { return ::CreateDirectoryA(Z(path).c_str(), nullptr) != FALSE; }

bool ForceDirectories(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  if (p.empty()) return false;
  if (p.size() == 2 && p[1] == ':') return DirectoryExists(p);  // a drive
  // The folder is made at once where its parent exists (the usual case):
  // only a missing parent sends the walk up, and only a refusal is looked at.
  if (MakeDirectory(p)) return true;
  // A failure other than a missing parent, such as the folder already being there, is success only
  // when a folder now exists at the path.
  if (::GetLastError() != ERROR_PATH_NOT_FOUND) return DirectoryExists(p);
  // For C:\a\b with C:\a missing, C:\a is forced first and b is made after it. A path with no
  // separator, or with only a leading one, has no parent to make.
  const size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0 || !ForceDirectories(p.substr(0, cut))) return false;
  // A folder that another process made between the two steps still counts as success.
  return MakeDirectory(p) || DirectoryExists(p);
}

bool RemoveFile(std::string_view path) { return ::DeleteFileA(Z(path).c_str()) != FALSE; }

// A null target with the delay flag asks the system to delete the file at the next restart;
// nothing is removed now.
bool RemoveFileAtRestart(std::string_view path) {
  return ::MoveFileExA(Z(path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool RemoveEmptyDirectory(std::string_view path) { return ::RemoveDirectoryA(Z(path).c_str()) != FALSE; }

bool RenameFile(std::string_view from, std::string_view to, bool replace, FileError* error) {
  const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!::MoveFileExA(Z(from).c_str(), Z(to).c_str(), flags)) {
    Set(error, FromWin32Error(::GetLastError()));
    return false;
  }
  Set(error, FileError::kNone);
  return true;
}

bool CopyFileTo(std::string_view from, std::string_view to, bool fail_if_exists) {
  return ::CopyFileA(Z(from).c_str(), Z(to).c_str(), fail_if_exists) != FALSE;
}

// Returns the raw attribute bits, or -1 when the path's attributes cannot be read.
int64_t ReadFileAttributes(std::string_view path) {
  const DWORD a = ::GetFileAttributesA(Z(path).c_str());
  return a == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int64_t>(a);
}

bool IsLinkOrJunction(std::string_view path) {
  const DWORD a = ::GetFileAttributesA(Z(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool WriteFileAttributes(std::string_view path, uint32_t attributes) {
  return ::SetFileAttributesA(Z(path).c_str(), attributes) != FALSE;
}

// Opens the file for writing only to set its time; ScopedHandle closes it on return. The creation
// and access times are kept.
bool SetFileDosTime(std::string_view path, uint32_t dos_date_time) {
  ScopedHandle h(::CreateFileA(Z(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  FILETIME ft;
  return h.valid() && DosToFileTime(dos_date_time, &ft) && ::SetFileTime(h.get(), nullptr, nullptr, &ft);
}

// Reads the time by path without opening the file; it gives -1 on failure, as FileTimeToDos does.
int64_t FileDosTime(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(Z(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return FileTimeToDos(data.ftLastWriteTime);
}

// A missing or unreadable folder gives an empty list. The entries . and .. are left out, and names
// come in the order the system gives them.
std::vector<std::string> ListDirectory(std::string_view path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  ScopedFind find(::FindFirstFileA(JoinPath(path, "*").c_str(), &fd));
  if (find.get() == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = fd.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(find.get(), &fd));
  return names;
}

// Returns "." when the call fails or when the path would not fit MAX_PATH, in which case the call
// returns the size it needs. A trailing backslash is cut, except from a root such as C:\, which is
// three characters.
std::string CurrentDirectory() {
  char buf[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryA(sizeof buf, buf);
  if (n == 0 || n > MAX_PATH) return ".";
  std::string dir(buf, n);
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

std::string ExecutablePath() {
  char buf[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
  return std::string(buf, n);
}

// Passes on the system's drive-type number unchanged.
int DriveType(std::string_view root) { return static_cast<int>(::GetDriveTypeA(Z(root).c_str())); }

// On failure *label is left as it was.
bool VolumeLabel(std::string_view root, std::string* label) {
  char name[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationA(Z(root).c_str(), name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0))
    return false;
  *label = name;
  return true;
}

// The system's path ends with a backslash, which is removed down to a root like C:\. A failed
// call, or a result that would not fit (n above MAX_PATH), gives an empty string.
std::string TempDirectory() {
  char buf[MAX_PATH + 1];
  const DWORD n = ::GetTempPathA(sizeof buf, buf);
  std::string dir(buf, n > MAX_PATH ? 0 : n);
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

}  // namespace platform
