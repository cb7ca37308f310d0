// The install engine's only way to the machine: files, folders, registry and
// shell. The real one (PlatformEnv) forwards to platform::; tests put
// wrappers around it (EnvWrapper) that record, simulate or fail calls, so
// that a run can be driven into every failure and its roll-back checked.
//
// Paths are program text as in platform/files.h. Calls that change nothing
// (the queries) are kept apart from the calls that change the machine: a
// fault-injecting wrapper fails only the latter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"

namespace engine {

class Env {
 public:
  virtual ~Env() = default;

  // --- queries
  virtual bool FileExists(std::string_view path) = 0;       // a file, not a folder
  virtual bool DirectoryExists(std::string_view path) = 0;  // a folder
  // Windows attribute bits, or -1 when nothing is there.
  virtual int64_t ReadFileAttributes(std::string_view path) = 0;
  // Last-write time as a DOS date-time (2-second steps), or -1.
  virtual int64_t FileDosTime(std::string_view path) = 0;
  // Size of a file (hidden and system files included), or -1 when there is no
  // file (nothing, or a folder).
  virtual int64_t FileSize(std::string_view path) = 0;
  // Names in a folder, without "." and "..".
  virtual std::vector<std::string> ListDirectory(std::string_view path) = 0;
  // A symbolic link or junction (never followed when deleting).
  virtual bool IsLink(std::string_view path) = 0;
  // What `path` names, a link in its last part not followed: one look where
  // FileExists, DirectoryExists and IsLink would take three.
  virtual platform::PathKind PathKindOf(std::string_view path) = 0;
  virtual bool RegistryKeyExists(platform::RegistryRoot root, std::string_view key) = 0;
  // The default value of `key`; false when there is none.
  virtual bool RegistryReadDefault(platform::RegistryRoot root, std::string_view key, std::string* value) = 0;

  // --- changes; each reports whether it succeeded
  // One folder whose parent exists.
  virtual bool MakeDirectory(std::string_view path) = 0;
  virtual bool RemoveFile(std::string_view path) = 0;
  // Has the system delete the file when the computer next starts (for a file
  // that cannot be deleted now: the image of a running program).
  virtual bool RemoveFileAtRestart(std::string_view path) = 0;
  virtual bool RemoveEmptyDirectory(std::string_view path) = 0;  // an empty folder
  virtual bool RenameFile(std::string_view from, std::string_view to, bool replace) = 0;
  // Moves a new file the program holds open (made with OpenMode::kCreateNew)
  // to `to` through its handle, replacing nothing: RenameFile without replace,
  // but the file is not opened again.
  virtual bool MoveOpenFile(platform::File& file, std::string_view to) = 0;
  virtual bool CopyFileTo(std::string_view from, std::string_view to, bool fail_if_exists) = 0;
  virtual bool WriteFileAttributes(std::string_view path, uint32_t attributes) = 0;
  // The whole content of a file.
  virtual bool ReadWholeFile(std::string_view path, std::string* bytes) = 0;
  // Creates (or truncates) `path` and writes `bytes`; true only when every
  // byte reached the file and it was closed without an error.
  virtual bool WriteWholeFile(std::string_view path, std::string_view bytes) = 0;
  virtual bool CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                               std::string_view link_path) = 0;
  virtual bool RunProgram(std::string_view file, std::string_view params, std::string_view dir,
                          int show_mode) = 0;
  virtual bool RegistryWriteDefault(platform::RegistryRoot root, std::string_view key, std::string_view value) = 0;
  virtual bool RegistryDeleteKey(platform::RegistryRoot root, std::string_view key) = 0;
  // Deletes the default value of `key`; the key stays.
  virtual bool RegistryDeleteDefault(platform::RegistryRoot root, std::string_view key) = 0;
};

// Forwards every call to another Env (not owned); derive and override some.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() { return target_; }

  bool FileExists(std::string_view p) override { return target_.FileExists(p); }
  bool DirectoryExists(std::string_view p) override { return target_.DirectoryExists(p); }
  int64_t ReadFileAttributes(std::string_view p) override { return target_.ReadFileAttributes(p); }
  int64_t FileDosTime(std::string_view p) override { return target_.FileDosTime(p); }
  int64_t FileSize(std::string_view p) override { return target_.FileSize(p); }
  std::vector<std::string> ListDirectory(std::string_view p) override { return target_.ListDirectory(p); }
  bool IsLink(std::string_view p) override { return target_.IsLink(p); }
  platform::PathKind PathKindOf(std::string_view p) override { return target_.PathKindOf(p); }
  bool RegistryKeyExists(platform::RegistryRoot r, std::string_view k) override {
    return target_.RegistryKeyExists(r, k);
  }
  bool RegistryReadDefault(platform::RegistryRoot r, std::string_view k, std::string* v) override {
    return target_.RegistryReadDefault(r, k, v);
  }
  bool MakeDirectory(std::string_view p) override { return target_.MakeDirectory(p); }
  bool RemoveFile(std::string_view p) override { return target_.RemoveFile(p); }
  bool RemoveFileAtRestart(std::string_view p) override { return target_.RemoveFileAtRestart(p); }
  bool RemoveEmptyDirectory(std::string_view p) override { return target_.RemoveEmptyDirectory(p); }
  bool RenameFile(std::string_view f, std::string_view t, bool replace) override {
    return target_.RenameFile(f, t, replace);
  }
  bool MoveOpenFile(platform::File& f, std::string_view t) override { return target_.MoveOpenFile(f, t); }
  bool CopyFileTo(std::string_view f, std::string_view t, bool fail_if_exists) override {
    return target_.CopyFileTo(f, t, fail_if_exists);
  }
  bool WriteFileAttributes(std::string_view p, uint32_t a) override { return target_.WriteFileAttributes(p, a); }
  bool ReadWholeFile(std::string_view p, std::string* b) override { return target_.ReadWholeFile(p, b); }
  bool WriteWholeFile(std::string_view p, std::string_view b) override { return target_.WriteWholeFile(p, b); }
  bool CreateShellLink(std::string_view t, std::string_view a, std::string_view w, std::string_view l) override {
    return target_.CreateShellLink(t, a, w, l);
  }
  bool RunProgram(std::string_view f, std::string_view p, std::string_view d, int s) override {
    return target_.RunProgram(f, p, d, s);
  }
  bool RegistryWriteDefault(platform::RegistryRoot r, std::string_view k, std::string_view v) override {
    return target_.RegistryWriteDefault(r, k, v);
  }
  bool RegistryDeleteKey(platform::RegistryRoot r, std::string_view k) override {
    return target_.RegistryDeleteKey(r, k);
  }
  bool RegistryDeleteDefault(platform::RegistryRoot r, std::string_view k) override {
    return target_.RegistryDeleteDefault(r, k);
  }

 private:
  Env& target_;
};

// Files and folders through platform::; the shell and registry calls are left
// to a subclass (PlatformEnv for the program, recording doubles in tests).
class PlatformFileEnv : public Env {
 public:
  bool FileExists(std::string_view path) override;
  bool DirectoryExists(std::string_view path) override;
  int64_t ReadFileAttributes(std::string_view path) override;
  int64_t FileDosTime(std::string_view path) override;
  int64_t FileSize(std::string_view path) override;
  std::vector<std::string> ListDirectory(std::string_view path) override;
  bool IsLink(std::string_view path) override;
  platform::PathKind PathKindOf(std::string_view path) override;
  bool MakeDirectory(std::string_view path) override;
  bool RemoveFile(std::string_view path) override;
  bool RemoveFileAtRestart(std::string_view path) override;
  bool RemoveEmptyDirectory(std::string_view path) override;
  bool RenameFile(std::string_view from, std::string_view to, bool replace) override;
  bool MoveOpenFile(platform::File& file, std::string_view to) override;
  bool CopyFileTo(std::string_view from, std::string_view to, bool fail_if_exists) override;
  bool WriteFileAttributes(std::string_view path, uint32_t attributes) override;
  bool ReadWholeFile(std::string_view path, std::string* bytes) override;
  bool WriteWholeFile(std::string_view path, std::string_view bytes) override;
};

// Everything through platform:: (the program's Env).
class PlatformEnv : public PlatformFileEnv {
 public:
  bool RegistryKeyExists(platform::RegistryRoot root, std::string_view key) override;
  bool RegistryReadDefault(platform::RegistryRoot root, std::string_view key, std::string* value) override;
  bool CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                       std::string_view link_path) override;
  bool RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode) override;
  bool RegistryWriteDefault(platform::RegistryRoot root, std::string_view key, std::string_view value) override;
  bool RegistryDeleteKey(platform::RegistryRoot root, std::string_view key) override;
  bool RegistryDeleteDefault(platform::RegistryRoot root, std::string_view key) override;
};

// Counts the calls that change the machine and fails the one numbered
// `fail_at` (from 1; 0 fails none) without passing it on. The queries always
// pass through.
class FaultInjectionEnv final : public EnvWrapper {
 public:
  explicit FaultInjectionEnv(Env& target, int fail_at = 0) : EnvWrapper(target), fail_at_(fail_at) {}
  int changes() const { return changes_; }  // change calls seen so far
  bool failed() const { return failed_; }   // the chosen call came and failed
  void set_fail_at(int n) { fail_at_ = n; }

  bool MakeDirectory(std::string_view p) override { return Pass() && EnvWrapper::MakeDirectory(p); }
  bool RemoveFile(std::string_view p) override { return Pass() && EnvWrapper::RemoveFile(p); }
  bool RemoveFileAtRestart(std::string_view p) override { return Pass() && EnvWrapper::RemoveFileAtRestart(p); }
  bool RemoveEmptyDirectory(std::string_view p) override { return Pass() && EnvWrapper::RemoveEmptyDirectory(p); }
  bool RenameFile(std::string_view f, std::string_view t, bool r) override {
    return Pass() && EnvWrapper::RenameFile(f, t, r);
  }
  bool MoveOpenFile(platform::File& f, std::string_view t) override { return Pass() && EnvWrapper::MoveOpenFile(f, t); }
  bool CopyFileTo(std::string_view f, std::string_view t, bool x) override {
    return Pass() && EnvWrapper::CopyFileTo(f, t, x);
  }
  bool WriteFileAttributes(std::string_view p, uint32_t a) override {
    return Pass() && EnvWrapper::WriteFileAttributes(p, a);
  }
  bool ReadWholeFile(std::string_view p, std::string* b) override { return Pass() && EnvWrapper::ReadWholeFile(p, b); }
  bool WriteWholeFile(std::string_view p, std::string_view b) override { return Pass() && EnvWrapper::WriteWholeFile(p, b); }
  bool CreateShellLink(std::string_view t, std::string_view a, std::string_view w, std::string_view l) override {
    return Pass() && EnvWrapper::CreateShellLink(t, a, w, l);
  }
  bool RunProgram(std::string_view f, std::string_view p, std::string_view d, int s) override {
    return Pass() && EnvWrapper::RunProgram(f, p, d, s);
  }
  bool RegistryWriteDefault(platform::RegistryRoot r, std::string_view k, std::string_view v) override {
    return Pass() && EnvWrapper::RegistryWriteDefault(r, k, v);
  }
  bool RegistryDeleteKey(platform::RegistryRoot r, std::string_view k) override {
    return Pass() && EnvWrapper::RegistryDeleteKey(r, k);
  }
  bool RegistryDeleteDefault(platform::RegistryRoot r, std::string_view k) override {
    return Pass() && EnvWrapper::RegistryDeleteDefault(r, k);
  }

 private:
  bool Pass() {
    if (++changes_ != fail_at_) return true;
    failed_ = true;
    return false;
  }
  int fail_at_;
  int changes_ = 0;
  bool failed_ = false;
};

}  // namespace engine
