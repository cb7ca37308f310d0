#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#else
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/system_test_support.h"
#include "tests/support/shell_link.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ShellTest, SystemFolder) {
  const std::string dir = SystemDirectory();
  ASSERT_GE(dir.size(), 3u);
  EXPECT_EQ(dir.substr(1, 2), ":\\");
  EXPECT_NE(dir.back(), '\\');
#ifdef _WIN32
  EXPECT_TRUE(DirectoryExists(dir)) << dir;
#else
  EXPECT_EQ(dir, "C:\\windows\\system32");
#endif
}

TEST(ShellTest, ProgramsAndDesktopFolders) {
  std::string programs, desktop;
  ASSERT_TRUE(SpecialFolderPath(SpecialFolder::kPrograms, &programs));
  ASSERT_TRUE(SpecialFolderPath(SpecialFolder::kDesktopDirectory, &desktop));
  // The layout Wine (and Windows since Vista) gives.
  EXPECT_TRUE(EndsWith(programs, "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs")) << programs;
  EXPECT_TRUE(EndsWith(desktop, "\\Desktop")) << desktop;
  EXPECT_EQ(programs.substr(0, 9), desktop.substr(0, 9));  // "C:\users\" of the same profile
}

using kvtest::LinkFields;

#ifdef _WIN32

// Windows reads it with the shell's own link object.
bool ReadLink(const std::string& link_path, LinkFields* out) { return kvtest::ReadLinkWithShell(link_path, out); }

#else

uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                               static_cast<unsigned char>(b[at + 2]) << 16 |
                               static_cast<unsigned char>(b[at + 3]) << 24);
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The Linux build's file read by the layout of the format (the independent
// reader, lnkinfo, checks it in the end-to-end test): header, link info with
// the UTF-16 base path, then the counted UTF-16 strings.
bool ReadLink(const std::string& link_path, LinkFields* out) {
  std::string b;
  {
    FileError error;
    File f = File::Open(link_path, OpenMode::kRead, &error);
    char buffer[4096];
    int64_t n;
    while (f.IsOpen() && (n = f.Read(buffer, sizeof buffer)) > 0) b.append(buffer, static_cast<size_t>(n));
  }
  if (b.size() < 0x4C + 4 || U32(b, 0) != 0x4C) return false;
  if (b.compare(4, 16, std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16)) != 0)
    return false;
  const uint32_t flags = U32(b, 0x14);
  if ((flags & 0x83) != 0x82) return false;  // link info, Unicode strings, no id list
  const size_t info = 0x4C;
  const uint32_t info_size = U32(b, info);
  if (info + info_size > b.size() || U32(b, info + 4) < 0x24) return false;
  auto utf16_z = [&](size_t at) {
    std::u16string s;
    while (at + 1 < b.size() && U16(b, at) != 0) s += static_cast<char16_t>(U16(b, at)), at += 2;
    return Utf8ToCp1251(Utf16ToUtf8(s));
  };
  out->target = utf16_z(info + U32(b, info + 0x1C));
  // The ANSI base path says the same.
  if (b.c_str() + info + U32(b, info + 0x10) != out->target) return false;
  size_t at = info + info_size;
  auto counted = [&](std::string* s) {
    const size_t n = U16(b, at);
    std::u16string w;
    for (size_t i = 0; i < n; ++i) w += static_cast<char16_t>(U16(b, at + 2 + 2 * i));
    *s = Utf8ToCp1251(Utf16ToUtf8(w));
    at += 2 + 2 * n;
  };
  out->work_dir.clear();
  out->arguments.clear();
  if (flags & 0x10) counted(&out->work_dir);
  if (flags & 0x20) counted(&out->arguments);
  return at + 4 == b.size() && U32(b, at) == 0;  // the terminal block ends the file
}

#endif

// Shortcut paths in a temporary folder: a plain folder on Windows, a folder of
// a temporary prefix's drive C: on Linux.
class ShellLinkTest : public ::testing::Test {
 protected:
  kvtest::TempDir temp_;
#ifdef _WIN32
  std::string Dir() const { return temp_.path(); }
#else
  std::string Dir() const { return "C:\\links"; }
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(temp_ / "drive_c"));
    ASSERT_TRUE(ForceDirectories(Dir()));
  }
  kvtest::ScopedEnv root_{"KVSETUP_ROOT", HostPath(temp_.path())};
#endif
};

TEST_F(ShellLinkTest, SavesTargetArgumentsAndWorkingFolder) {
  ASSERT_TRUE(ForceDirectories(JoinPath(Dir(), "sys")));
  const std::string target = JoinPath(Dir(), "sys\\dravunel.exe");
  ASSERT_TRUE(kvtest::WriteBytes(target, "MZ"));
  const std::string link = JoinPath(Dir(), "KV for STL Uninstall.lnk");
  const std::string args = "\"C:\\Program Files\\Kavrino 4\\UNINST\\kvforstl1_0.log\"";
  ASSERT_TRUE(CreateShellLink(target, args, JoinPath(Dir(), "sys"), link));
  LinkFields read;
  ASSERT_TRUE(ReadLink(link, &read));
  EXPECT_EQ(LowerCp1251(read.target), LowerCp1251(target));
  EXPECT_EQ(read.arguments, args);
  EXPECT_EQ(LowerCp1251(read.work_dir), LowerCp1251(JoinPath(Dir(), "sys")));

  // Saving again replaces the shortcut; a missing target is allowed.
  ASSERT_TRUE(CreateShellLink("C:\\KV\\missing.exe", "", "C:\\KV", link));
  ASSERT_TRUE(ReadLink(link, &read));
  EXPECT_EQ(read.target, "C:\\KV\\missing.exe");
  EXPECT_EQ(read.arguments, "");
  EXPECT_EQ(read.work_dir, "C:\\KV");
}

TEST_F(ShellLinkTest, AMissingFolderOrATooLongPathFails) {
  const std::string missing = JoinPath(Dir(), "no such folder\\a.lnk");
  EXPECT_FALSE(CreateShellLink("C:\\KV\\kv.exe", "", "C:\\KV", missing));
  EXPECT_FALSE(FileExists(missing));
  EXPECT_FALSE(DirectoryExists(JoinPath(Dir(), "no such folder")));

  // 260 characters and more do not fit the system's paths.
  const std::string long_name(260 - Dir().size(), 'n');
  const std::string long_link = JoinPath(Dir(), long_name + ".lnk");
  EXPECT_FALSE(CreateShellLink("C:\\KV\\kv.exe", "", "C:\\KV", long_link));
  const std::string fits = JoinPath(Dir(), std::string(250 - Dir().size(), 'f') + ".lnk");
  ASSERT_LT(fits.size(), 260u);
  EXPECT_TRUE(CreateShellLink("C:\\KV\\kv.exe", "", "C:\\KV", fits));
  EXPECT_FALSE(CreateShellLink("C:\\KV\\" + std::string(260, 't') + ".exe", "", "C:\\KV", JoinPath(Dir(), "t.lnk")));
  EXPECT_FALSE(CreateShellLink("C:\\KV\\kv.exe", "", "C:\\" + std::string(260, 'w'), JoinPath(Dir(), "w.lnk")));
  // Nothing but the one that fits was left behind, no half-written file either.
  EXPECT_EQ(ListDirectory(Dir()).size(), 1u);
}

#ifndef _WIN32
TEST_F(ShellLinkTest, LinuxTargetsAreWindowsPaths) {
  const std::string link = JoinPath(Dir(), "k.lnk");
  // Cyrillic program text (code page 1251) is stored as UTF-16 and read back.
  const std::string target = "C:\\\xCA\xE2\\kv.exe";  // "Кв"
  ASSERT_TRUE(CreateShellLink(target, "-l ru \xC6", "C:\\\xCA\xE2", link));
  LinkFields read;
  ASSERT_TRUE(ReadLink(link, &read));
  EXPECT_EQ(read.target, target);
  EXPECT_EQ(read.arguments, "-l ru \xC6");
  // A host path is drive Z: for Wine; a relative path cannot be a link target.
  ASSERT_TRUE(CreateShellLink("/usr/bin/env", "", "", link));
  ASSERT_TRUE(ReadLink(link, &read));
  EXPECT_EQ(read.target, "Z:\\usr\\bin\\env");
  EXPECT_EQ(read.work_dir, "");
  EXPECT_FALSE(CreateShellLink("kv.exe", "", "", JoinPath(Dir(), "rel.lnk")));
  EXPECT_FALSE(FileExists(JoinPath(Dir(), "rel.lnk")));
}
#endif

// Waits up to 20 s for a file that a started program writes.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (FileExists(path) && FileDosTime(path) >= 0) {
      FileError error;
      File f = File::Open(path, OpenMode::kRead, &error);
      if (f.IsOpen() && f.Size() > 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string ReadText(const std::string& path) {
  FileError error;
  File f = File::Open(path, OpenMode::kRead, &error);
  std::string out;
  char buffer[4096];
  int64_t n;
  while (f.IsOpen() && (n = f.Read(buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

#ifdef _WIN32

TEST(RunProgramTest, StartsAProgramInItsFolderWithoutWaiting) {
  kvtest::TempDir temp;
  char comspec[MAX_PATH];
  ASSERT_GT(::GetEnvironmentVariableA("ComSpec", comspec, sizeof comspec), 0u);
  // cmd writes into its current folder: the folder given to the start.
  ASSERT_TRUE(RunProgram(comspec, "/c echo started> out.txt", temp.path(), 9));
  ASSERT_TRUE(WaitForFile(temp / "out.txt"));
  EXPECT_EQ(ReadText(temp / "out.txt").substr(0, 7), "started");
}

#else

// A stand-in for wine on PATH that records how it was started.
class RunProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(temp_ / "drive_c"));
    ASSERT_TRUE(ForceDirectories("C:\\KV"));
    ASSERT_TRUE(ForceDirectories(temp_ / "bin"));
    ASSERT_TRUE(kvtest::WriteBytes("C:\\KV\\kv.exe", "MZ"));
    ASSERT_TRUE(kvtest::WriteBytes("C:\\KV\\readme.txt", "text"));
    const std::string log = HostPath(temp_ / "started.txt");
    ASSERT_TRUE(kvtest::WriteBytes(temp_ / "bin/wine",
                                   "#!/bin/sh\n{ pwd; echo \"$WINEPREFIX\"; for a; do echo \"[$a]\"; done; } >" + log +
                                       ".part && mv " + log + ".part " + log + "\n"));
    ASSERT_EQ(::chmod(HostPath(temp_ / "bin/wine").c_str(), 0755), 0);
  }
  kvtest::TempDir temp_;
  kvtest::ScopedEnv root_{"KVSETUP_ROOT", HostPath(temp_.path())};
  kvtest::ScopedEnv path_{"PATH", HostPath(temp_ / "bin") + ":/usr/bin:/bin"};
};

TEST_F(RunProgramTest, AWindowsProgramStartsWithWineInThePrefix) {
  ASSERT_TRUE(RunProgram("c:\\kv\\KV.EXE", "-l \"C:\\Program Files\\x\" \\\"q\\\" \xC6", "C:\\KV", 0));
  ASSERT_TRUE(WaitForFile(temp_ / "started.txt"));
  const std::string prefix = HostPath(temp_.path());
  EXPECT_EQ(ReadText(temp_ / "started.txt"),
            prefix + "/drive_c/KV\n" + prefix + "\n[" + prefix + "/drive_c/KV/kv.exe]\n[-l]\n[C:\\Program Files\\x]\n" +
                "[\"q\"]\n[\xD0\x96]\n");
}

TEST_F(RunProgramTest, WhatCannotBeStartedGivesFalse) {
  EXPECT_FALSE(RunProgram("C:\\KV\\readme.txt", "", "C:\\KV", 0));  // no shell to open documents
  EXPECT_FALSE(RunProgram("C:\\KV\\missing.exe", "", "C:\\KV", 0));
  EXPECT_FALSE(RunProgram("C:\\KV\\kv.exe", "", "C:\\missing folder", 0));
  kvtest::ScopedEnv no_wine("PATH", "/nonexistent");
  EXPECT_FALSE(RunProgram("C:\\KV\\kv.exe", "", "C:\\KV", 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(FileExists(temp_ / "started.txt"));
}

#endif

}  // namespace
}  // namespace platform
