// Test support of the install engine: a machine in a temporary folder (on
// Linux a Wine-style prefix through KVSETUP_ROOT, so "C:\" maps into it, its
// registry the prefix's system.reg), the program data of the product filled
// for it, an Env over the real platform, file locks, shortcuts and
// associations read back, and snapshots of folder trees.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/env.h"
#include "platform/ui.h"
#include "tests/support/shell_link.h"

namespace kvtest {

// Files (and folders, as "<dir>") below a folder: relative path -> content,
// with "(ro)" appended for a read-only file.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const std::string& folder);
std::string Describe(const Tree& tree);

// Reads a whole file ("" and false when it cannot).
bool ReadAll(const std::string& path, std::string* bytes);
std::string ReadAll(const std::string& path);
bool WriteAll(const std::string& path, std::string_view bytes);

// The program's Env (files, shortcuts and registry through platform::) with
// what a test needs around it: programs are recorded, not started; registry
// writes are logged in order (and made); files may be locked; writes below a
// folder may be refused. A locked file cannot be read, renamed or removed (on
// Windows a real lock is also available: HeldFile).
class TestEnv : public engine::PlatformEnv {
 public:
  bool CreateShellLink(std::string_view target, std::string_view arguments, std::string_view work_dir,
                       std::string_view link_path) override;
  bool RunProgram(std::string_view file, std::string_view params, std::string_view dir, int show_mode) override;
  bool RegistryWriteDefault(platform::RegistryRoot root, std::string_view key, std::string_view value) override;

  bool RemoveFile(std::string_view path) override;
  bool RenameFile(std::string_view from, std::string_view to, bool replace) override;
  bool MoveOpenFile(platform::File& file, std::string_view to) override;
  bool ReadWholeFile(std::string_view path, std::string* bytes) override;
  bool WriteWholeFile(std::string_view path, std::string_view bytes) override;

  void Lock(const std::string& path) { locked_.insert(Key(path)); }
  void Unlock(const std::string& path) { locked_.erase(Key(path)); }
  // Calls whose path begins with this prefix (letter case ignored) fail:
  // WriteWholeFile, RenameFile, MoveOpenFile, MakeDirectory and
  // CreateShellLink.
  void FailWritesBelow(const std::string& prefix) { fail_below_ = Key(prefix); }
  bool MakeDirectory(std::string_view path) override;

  // "key=value" of every registry write, in order.
  std::vector<std::string> registry_writes;
  std::vector<std::string> started;  // "file|params|dir|mode"
  int open_moves = 0;                // files moved through their open handle

 private:
  static std::string Key(std::string_view path);
  bool Locked(std::string_view path) const { return locked_.count(Key(path)) != 0; }
  bool Refused(std::string_view path) const;
  std::set<std::string> locked_;
  std::string fail_below_;
};

// The six keys of a file association below HKEY_CLASSES_ROOT as the registry
// holds them, read back through platform::: "key=value" for a key with a
// default value, "key" for one without, nothing for a missing key.
std::vector<std::string> AssociationKeys(const std::string& ext);

// Reads the shortcut at `link_path` back and compares. Linux build: lnkinfo
// (Debian's liblnk-utils). Windows build: the shell's link object; and when
// the environment variable KV_LNK_EXPORT names a folder, the file is copied
// there with the expected fields in manifest.txt, for lnkinfo on the host
// (engine/link_check.cmake).
::testing::AssertionResult LinkIs(const std::string& link_path, const LinkFields& want);

// A message box backend that records every box and lets a test act on it.
class ScriptUi : public platform::Ui {
 public:
  ScriptUi();
  ~ScriptUi() override;
  struct Box {
    std::string text;
    platform::MsgKind kind;
    unsigned buttons;
  };
  // Called for each box; returns the answer.
  std::function<platform::ModalResult(const Box&)> answer;
  std::vector<Box> boxes;

  platform::ModalResult ShowMessage(std::string_view text, std::string_view caption, platform::MsgKind kind,
                                    unsigned buttons) override;
  void ProcessMessages() override {}
  void SetCursor(platform::Cursor) override {}
  bool OpenFileDialog(std::string_view, std::string_view, std::string_view, std::string&) override { return false; }
  bool SelectFolderDialog(std::string_view, std::string&) override { return false; }
};

// A file held open by another program, without FILE_SHARE_DELETE (Windows:
// a real handle; Linux: a lock of the TestEnv). Released when destroyed.
class HeldFile {
 public:
  HeldFile(TestEnv& env, const std::string& path);
  ~HeldFile();
  void Release();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  TestEnv& env_;
  std::string path_;
  intptr_t handle_ = -1;
  bool held_ = false;
};

// A machine for one test. The drive is "C:" in the Linux prefix, or a folder
// of the temporary folder on Windows; below it: the distribution folder
// (setup.exe and its archives), the destination KV4 with the base package,
// the system folder, the Start-menu Programs folder and the desktop. The
// program data is filled in English for it.
class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  std::string drive;      // "C:" or "<temp>\c"
  std::string source;     // distribution folder
  std::string install;    // destination
  std::string system;     // system folder
  std::string programs;   // Start-menu Programs
  std::string desktop;    // desktop
  std::string root;       // host folder of everything (removed at the end)
  // A file name extension of this machine's own for associations: "kvs" in
  // the Linux prefix; under Windows, where the registry is the system's,
  // one no other test uses, whose keys are deleted at the end.
  std::string ext;

  // Copies fixture archives (tests/fixtures/engine/NAME) into the
  // distribution folder under the names setup.dat, setup.dat2, ...
  void UseArchives(const std::vector<std::string>& names);
  // Fills the program data again (folders, options, product, messages).
  void FillProgramData();
  // The base package's files in the destination, and dravunel.exe.
  void InstallBasePackage(bool with_uninstaller = true);
  // A folder that may serve as the drive root "D:" (Linux: <prefix>/dosdevices/d:).
  std::string MakeDriveD();
  std::string FixturePath(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Every file of the machine, less the distribution folder.
Tree MachineState(const Machine& m);

}  // namespace kvtest
