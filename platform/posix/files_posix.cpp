/*
 * Implements the program's file layer on POSIX. Program paths become host paths through HostPath
 * or, for names being created, through HostPathForCreation. errno values map onto FileError, and
 * DOS date-times and Windows attributes become time_t values and permission bits. File wraps a
 * descriptor kept in handle_, while the free functions work on paths. Files and folders that this
 * code creates or renames into place are reported to NoteCreated or NoteCreatedFolder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/posix/host_names.h"

namespace platform {
namespace {

// Collapses errno into the few FileError classes; any code not listed becomes kOther.
FileError FromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return FileError::kNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return FileError::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::kDiskFull;
    case EEXIST:
      return FileError::kExists;
    case ENAMETOOLONG:
    case EILSEQ:
      return FileError::kBadName;
    default:
      return FileError::kOther;
  }
}

// The error out-parameter is optional throughout: a null pointer just skips the report.
void Set(FileError* out, FileError e) {
  if (out != nullptr) *out = e;
}

// DOS date-time (local time) <-> time_t.
time_t DosToTime(uint32_t dos) {
  // Most files of an archive share a time, and every mktime looks at the
  // system's time zone file again: the last conversion is kept.
  thread_local uint32_t last_dos = 0;
  thread_local time_t last_time = static_cast<time_t>(-1);
  // A cached -1 marks an empty cache, so a failed conversion is never served from it.
  if (dos == last_dos && last_time != static_cast<time_t>(-1)) return last_time;
  struct tm t = {};
  // Bits 25–31 hold the years since 1980, 21–24 the month, 16–20 the day, 11–15 the hour, 5–10 the
  // minute and 0–4 the seconds halved. For example, 0x00210000 is 1 January 1980, 00:00:00.
  t.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  t.tm_sec = static_cast<int>((dos & 0x1F) * 2);
  // A value of -1 lets mktime decide whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  last_time = ::mktime(&t);
  last_dos = dos;
  return last_time;
}

int64_t TimeToDos(time_t when) {
  struct tm t;
  // Times before 1980, which the format cannot hold, and failed conversions give -1. Odd seconds
  // are rounded down, because the format counts two-second steps.
  if (::localtime_r(&when, &t) == nullptr || t.tm_year < 80) return -1;
  return (static_cast<int64_t>(t.tm_year - 80) << 25) | ((t.tm_mon + 1) << 21) | (t.tm_mday << 16) |
         (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2);
}

bool SetTimes(int fd, const char* path, uint32_t dos) {
  const time_t when = DosToTime(dos);
  if (when == static_cast<time_t>(-1)) return false;
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = when;
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  // Sets the access time and the modification time to the same moment, through the descriptor when
  // one is given, else through the path.
  return fd >= 0 ? ::futimens(fd, ts) == 0 : ::utimensat(AT_FDCWD, path, ts, 0) == 0;
}

// The permission bits that stand for the Windows attributes: read-only
// clears every write bit, anything else gives the owner the right to write.
mode_t WritableMode(mode_t current, uint32_t attributes) {
  // Keeps only the permission bits of st_mode. Example: 0644 with read-only becomes 0444, and 0444
  // without it becomes 0644.
  mode_t mode = current & 07777;
  if (attributes & kAttrReadOnly) return mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  return mode | S_IWUSR;
}

}  // namespace

File File::Open(std::string_view path, OpenMode mode, FileError* error) {
  int flags = O_CLOEXEC;
  // kReadDenyWrite opens exactly as kRead does; nothing here keeps others from writing.
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadDenyWrite:
      flags |= O_RDONLY;
      break;
    case OpenMode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kCreateNew:
      // O_EXCL also refuses an existing link, dangling ones included.
      flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case OpenMode::kWrite:
      flags |= O_RDWR;
      break;
  }
  // A new file's name is resolved as a name to be created, while the other modes look up an
  // existing name.
  const std::string host = mode == OpenMode::kCreateNew ? posix::HostPathForCreation(path) : HostPath(path);
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) {
    Set(error, FromErrno(errno));
    return File();
  }
  // A file made with O_EXCL is a new plain file; any other may be a folder.
  struct stat st;
  // Opening a folder read-only succeeds on POSIX, so that case is turned into kAccessDenied here.
  if (mode != OpenMode::kCreateNew && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Set(error, FileError::kAccessDenied);
    return File();
  }
  if (mode == OpenMode::kCreate || mode == OpenMode::kCreateNew) posix::NoteCreated(host);
  Set(error, FileError::kNone);
  return File(fd);
}

int64_t File::Read(void* buffer, size_t count, FileError* error) {
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  // Loops until count bytes are read or the file ends, retrying interrupted calls. After an error,
  // a partial count is returned with the error set, and -1 only when nothing was read.
  while (done < count) {
    const ssize_t n = ::read(static_cast<int>(handle_), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Set(error, FromErrno(errno));
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  Set(error, FileError::kNone);
  return static_cast<int64_t>(done);
}

int64_t File::Write(const void* buffer, size_t count, FileError* error) {
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(static_cast<int>(handle_), p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Set(error, FromErrno(errno));
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    // A write that makes no progress counts as a full disk, and the bytes written so far are
    // returned.
    if (n == 0) {
      Set(error, FileError::kDiskFull);
      return static_cast<int64_t>(done);
    }
    done += static_cast<size_t>(n);
  }
  Set(error, FileError::kNone);
  return static_cast<int64_t>(done);
}

int64_t File::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::kBegin ? SEEK_SET : origin == SeekOrigin::kCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::Size() {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t File::ModifiedDosTime() {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) return -1;
  return TimeToDos(st.st_mtime);
}

bool File::SetModifiedDosTime(uint32_t dos_date_time) {
  return SetTimes(static_cast<int>(handle_), nullptr, dos_date_time);
}

bool File::SetAttributes(uint32_t attributes) {
  struct stat st;
  const int fd = static_cast<int>(handle_);
  if (::fstat(fd, &st) != 0) return false;
  const mode_t mode = WritableMode(st.st_mode, attributes);
  // fchmod is skipped when the permission bits already match.
  return mode == (st.st_mode & 07777) || ::fchmod(fd, mode) == 0;
}

bool File::Close() {
  // Closing twice is harmless, because the handle is marked invalid after the first close, even
  // when close reports failure.
  if (handle_ == kInvalid) return true;
  const int r = ::close(static_cast<int>(handle_));
  handle_ = kInvalid;
  return r == 0;
}

bool FileExists(std::string_view path) {
  struct stat st;
  // Follows links and reports false for folders.
  return ::stat(HostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

PathKind GetPathKind(std::string_view path) {
  struct stat st;
  posix::Found found;
  // When the lookup reports kUnknown, lstat fills st; otherwise st comes from the lookup itself.
  // Either way a link is reported as kLink and not followed.
  const std::string host = posix::HostPathFound(path, &st, &found);
  if (found == posix::Found::kNo) return PathKind::kNone;
  if (found == posix::Found::kUnknown && ::lstat(host.c_str(), &st) != 0) return PathKind::kNone;
  if (S_ISLNK(st.st_mode)) return PathKind::kLink;
  return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kFile;
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  // mkdir fails on a name that exists, so the name is looked up as one to be
  // created.
  const std::string host = posix::HostPathForCreation(p);
  // Fails when the name exists or the parent is missing, leaving errno for ForceDirectories to
  // read.
  if (::mkdir(host.c_str(), 0777) != 0) return false;
  posix::NoteCreatedFolder(host);
  return true;
}

bool ForceDirectories(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  if (p.empty()) return false;
  // The folder is made at once where its parent exists (the usual case);
  // only a missing parent sends the walk up.
  if (MakeDirectory(p)) return true;
  // EEXIST counts as success only when the existing name is a folder; any other error stops the
  // walk.
  if (errno != ENOENT) return errno == EEXIST && DirectoryExists(p);
  const size_t cut = p.find_last_of("\\/");
  // The walk stops at a root: \x (cut 0) or C:\x (cut 2). Example: for C:\a\b with C:\a missing,
  // cut is 4, so C:\a is made first and then b.
  if (cut == std::string::npos || cut == 0 || (cut == 2 && p[1] == ':')) return false;
  if (!ForceDirectories(p.substr(0, cut))) return false;
  // Made now that the parent exists, under its case-insensitive match.
  return MakeDirectory(p) || (errno == EEXIST && DirectoryExists(p));
}

bool RemoveFile(std::string_view path) { return ::unlink(HostPath(path).c_str()) == 0; }

// Always fails, as this build schedules no removal.
bool RemoveFileAtRestart(std::string_view) { return false; }

bool RemoveEmptyDirectory(std::string_view path) { return ::rmdir(HostPath(path).c_str()) == 0; }

namespace {

// Renames the host file `src` to the program path `to`.
bool RenameHost(const std::string& src, std::string_view to, bool replace, FileError* error) {
  const std::string dst = HostPath(to);
  // Without replace, any existing destination, even a dangling link, is refused, because rename
  // itself would overwrite it.
  if (!replace) {
    struct stat st;
    if (::lstat(dst.c_str(), &st) == 0) {
      Set(error, FileError::kExists);
      return false;
    }
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) {
    Set(error, FromErrno(errno));
    return false;
  }
  posix::NoteCreated(dst);
  Set(error, FileError::kNone);
  return true;
}

}  // namespace

bool RenameFile(std::string_view from, std::string_view to, bool replace, FileError* error) {
  return RenameHost(HostPath(from), to, replace, error);
}

bool File::MoveTo(std::string_view to, FileError* error) {
  // Linux renames by name only: the open file's present name, from the
  // process's table of open files.
  char link[64];
  // The descriptor's link under /proc gives the file's current name, which follows any earlier
  // renames.
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", static_cast<int>(handle_));
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  // A target that is not an absolute path cannot be renamed and gives kOther.
  if (n <= 0 || target[0] != '/') {
    Set(error, FileError::kOther);
    return false;
  }
  return RenameHost(std::string(target, static_cast<size_t>(n)), to, false, error);
}

bool CopyFileTo(std::string_view from, std::string_view to, bool fail_if_exists) {
  // A folder at the destination also counts as existing.
  if (fail_if_exists && (FileExists(to) || DirectoryExists(to))) return false;
  FileError err;
  File in = File::Open(from, OpenMode::kRead, &err);
  if (!in.IsOpen()) return false;
  File out = File::Open(to, OpenMode::kCreate, &err);
  if (!out.IsOpen()) return false;
  char buf[65536];
  for (;;) {
    const int64_t n = in.Read(buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    if (out.Write(buf, static_cast<size_t>(n)) != n) return false;
  }
  const int64_t when = in.ModifiedDosTime();
  // The source's modification time is copied over. A failure to set it does not fail the copy, but
  // a failing close does.
  if (when >= 0) out.SetModifiedDosTime(static_cast<uint32_t>(when));
  return out.Close();
}

int64_t ReadFileAttributes(std::string_view path) {
  struct stat st;
  if (::stat(HostPath(path).c_str(), &st) != 0) return -1;
  // Every plain file reports kAttrArchive, and read-only means that no one has a write bit.
  uint32_t attrs = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attrs |= kAttrReadOnly;
  return attrs;
}

bool WriteFileAttributes(std::string_view path, uint32_t attributes) {
  const std::string host = HostPath(path);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  return ::chmod(host.c_str(), WritableMode(st.st_mode, attributes)) == 0;
}

bool SetFileDosTime(std::string_view path, uint32_t dos_date_time) {
  return SetTimes(-1, HostPath(path).c_str(), dos_date_time);
}

bool IsLinkOrJunction(std::string_view path) {
  struct stat st;
  return ::lstat(HostPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int64_t FileDosTime(std::string_view path) {
  struct stat st;
  if (::stat(HostPath(path).c_str(), &st) != 0) return -1;
  return TimeToDos(st.st_mtime);
}

std::vector<std::string> ListDirectory(std::string_view path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(HostPath(path).c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // Names come back as program text, without . and ..; an unreadable folder gives an empty list.
    if (name != "." && name != "..") names.push_back(ProgramPathFromHost(name));
  }
  ::closedir(dir);
  return names;
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  // Falls back to "." when the working folder cannot be read.
  if (::getcwd(buf, sizeof buf) == nullptr) return ".";
  return ProgramPathFromHost(buf);
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // An unreadable /proc link gives an empty string.
  if (n <= 0) return {};
  return ProgramPathFromHost(std::string(buf, static_cast<size_t>(n)));
}

// Every drive reports as fixed.
int DriveType(std::string_view) { return kDriveFixed; }

bool VolumeLabel(std::string_view, std::string*) { return false; }

std::string TempDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR counts only when it is set and non-empty. Trailing slashes are removed, but "/" itself
  // is kept.
  std::string dir = tmp != nullptr && *tmp ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return ProgramPathFromHost(dir);
}

}  // namespace platform
