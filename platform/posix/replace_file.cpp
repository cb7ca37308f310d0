#include "platform/posix/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/posix/host_names.h"

namespace platform::posix {
namespace {

// Closes a descriptor and removes the temporary file unless it was kept.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // A new file (never an existing one), with the mode any new file gets.
  bool Open() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

bool ReplaceFileContent(const std::string& host_path, std::string_view bytes) {
  const size_t cut = host_path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? std::string() : host_path.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? host_path : host_path.substr(cut + 1);
  if (name.empty()) return false;
  // A short hidden name in the same folder (the rename stays on one file
  // system, and a name near the length limit still gets a companion); the
  // process id and a counter keep writers apart.
  static std::atomic<unsigned> counter{0};
  TempFile temp(dir + ".kvnew-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  if (!temp.Open()) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  if (::fsync(temp.fd()) != 0 || !temp.Close()) return false;
  if (::rename(temp.path().c_str(), host_path.c_str()) != 0) return false;
  temp.Keep();
  NoteCreated(host_path);
  return true;
}

}  // namespace platform::posix
