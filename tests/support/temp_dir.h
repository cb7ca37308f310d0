// A fresh folder in the system's temporary folder for one test, removed with
// everything below it when the test ends.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"

namespace kvtest {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    // The time and a random number: test programs that run side by side
    // never pick the same name.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::random_device rd;
    path_ = platform::JoinPath(platform::TempDirectory(), "kvtest_" + std::to_string(stamp) + "_" +
                                                              std::to_string(rd()) + "_" + std::to_string(counter++));
    platform::ForceDirectories(path_);
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    const fs::path host(platform::HostPath(path_));
    std::error_code ec;
    // Read-only files and folders left by a test must not stop the clean-up.
    // Links are neither followed nor changed: a test may plant one that
    // points outside the folder.
    fs::permissions(host, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(host, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(host, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder as a program path.
  const std::string& path() const { return path_; }
  // A path below the folder ("a\\b" names a sub-folder's file).
  std::string operator/(std::string_view name) const { return platform::JoinPath(path_, name); }

 private:
  std::string path_;
};

}  // namespace kvtest
