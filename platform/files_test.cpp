#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/drives.h"
#ifdef _WIN32
#include <windows.h>
#endif
#include "platform/files.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// A fresh folder below the current one, removed with its files afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(DirectoryExists(dir_)); }
  std::string Path(const char* name) const { return temp_ / name; }
  kvtest::TempDir temp_;
  const std::string dir_ = temp_.path();
};

TEST_F(FilesTest, WriteReadSeekSize) {
  FileError err;
  {
    File f = File::Open(Path("a.bin"), OpenMode::kCreate, &err);
    ASSERT_TRUE(f.IsOpen()) << FileErrorText(err);
    EXPECT_EQ(f.Write("hello world", 11, &err), 11);
    EXPECT_TRUE(f.Close());
  }
  File f = File::Open(Path("a.bin"), OpenMode::kRead, &err);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Size(), 11);
  char buf[32] = {};
  EXPECT_EQ(f.Seek(6, SeekOrigin::kBegin), 6);
  EXPECT_EQ(f.Read(buf, sizeof buf, &err), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(f.Read(buf, sizeof buf, &err), 0);
  EXPECT_EQ(f.Seek(-4, SeekOrigin::kEnd), 7);
  EXPECT_EQ(f.Seek(2, SeekOrigin::kCurrent), 9);
}

TEST_F(FilesTest, OpenMissingFileIsNotFound) {
  FileError err = FileError::kNone;
  File f = File::Open(Path("missing.bin"), OpenMode::kRead, &err);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(err, FileError::kNotFound);
  File g = File::Open(Path("no\\such\\dir\\x.bin"), OpenMode::kCreate, &err);
  EXPECT_FALSE(g.IsOpen());
  EXPECT_EQ(err, FileError::kNotFound);
}

TEST_F(FilesTest, CreateTruncatesExistingFile) {
  FileError err;
  File::Open(Path("t.bin"), OpenMode::kCreate, &err).Write("0123456789", 10);
  File::Open(Path("t.bin"), OpenMode::kCreate, &err).Write("ab", 2);
  File f = File::Open(Path("t.bin"), OpenMode::kRead, &err);
  EXPECT_EQ(f.Size(), 2);
}

TEST_F(FilesTest, ForceDirectoriesCreatesParentsAndExistenceTests) {
  const std::string deep = Path("x\\y\\z");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_TRUE(ForceDirectories(deep + "\\"));  // trailing separator, already there
  EXPECT_TRUE(RemoveEmptyDirectory(deep));
  EXPECT_TRUE(RemoveEmptyDirectory(Path("x\\y")));
  EXPECT_TRUE(RemoveEmptyDirectory(Path("x")));
  EXPECT_FALSE(DirectoryExists(Path("x")));
  // A file in the way fails the walk; ForceDirectories of a folder that is
  // there (in another letter case too) is a success.
  File::Open(Path("f"), OpenMode::kCreate, nullptr).Close();
  EXPECT_FALSE(ForceDirectories(Path("f\\sub")));
  EXPECT_FALSE(ForceDirectories(Path("f")));
  ASSERT_TRUE(ForceDirectories(Path("Case")));
  EXPECT_TRUE(ForceDirectories(Path("CASE")));
}

// One folder: made only where its parent is and nothing has its name.
TEST_F(FilesTest, MakeDirectoryMakesOneNewFolder) {
  EXPECT_FALSE(MakeDirectory(Path("no\\sub")));
  EXPECT_FALSE(DirectoryExists(Path("no")));
  EXPECT_TRUE(MakeDirectory(Path("one")));
  EXPECT_TRUE(DirectoryExists(Path("one")));
  EXPECT_FALSE(MakeDirectory(Path("one")));
  EXPECT_FALSE(MakeDirectory(Path("ONE")));
  File::Open(Path("file"), OpenMode::kCreate, nullptr).Close();
  EXPECT_FALSE(MakeDirectory(Path("file")));
  EXPECT_TRUE(FileExists(Path("file")));
  EXPECT_TRUE(MakeDirectory(Path("one\\two")));
  EXPECT_TRUE(DirectoryExists(Path("one\\two")));
}

TEST_F(FilesTest, DosTimeRoundTripsAndReadOnlyAttribute) {
  FileError err;
  File::Open(Path("d.txt"), OpenMode::kCreate, &err).Write("x", 1);
  // 2001-02-03 04:05:06 (DOS times have two-second steps).
  const uint32_t dos = (21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;
  EXPECT_TRUE(SetFileDosTime(Path("d.txt"), dos));
  EXPECT_EQ(FileDosTime(Path("d.txt")), static_cast<int64_t>(dos));
  EXPECT_TRUE(WriteFileAttributes(Path("d.txt"), kAttrReadOnly));
  EXPECT_NE(ReadFileAttributes(Path("d.txt")) & kAttrReadOnly, 0);
  EXPECT_EQ(FileDosTime(Path("d.txt")), static_cast<int64_t>(dos));
  EXPECT_EQ(ReadFileAttributes(Path("nothing.txt")), -1);
  EXPECT_NE(ReadFileAttributes(dir_) & kAttrDirectory, 0);
}

TEST_F(FilesTest, RenameRespectsReplaceFlag) {
  FileError err;
  File::Open(Path("a"), OpenMode::kCreate, &err).Write("A", 1);
  File::Open(Path("b"), OpenMode::kCreate, &err).Write("BB", 2);
  EXPECT_FALSE(RenameFile(Path("a"), Path("b"), false, &err));
  EXPECT_TRUE(RenameFile(Path("a"), Path("b"), true, &err));
  EXPECT_FALSE(FileExists(Path("a")));
  EXPECT_EQ(File::Open(Path("b"), OpenMode::kRead, &err).Size(), 1);
}

// A new file moved while open: it keeps its handle (later writes, the time
// and the attributes reach it under the new name), never replaces a file,
// and stays where it was when the move fails.
TEST_F(FilesTest, MoveOpenFileKeepsItsHandleAndNeverReplaces) {
  FileError err;
  File::Open(Path("taken"), OpenMode::kCreate, &err).Write("old", 3);
  ASSERT_TRUE(ForceDirectories(Path("sub")));
  const std::string moved = JoinPath(Path("sub"), "moved.bin");
  File f = File::Open(Path("new.tmp"), OpenMode::kCreateNew, &err);
  ASSERT_TRUE(f.IsOpen()) << FileErrorText(err);
  EXPECT_EQ(f.Write("abc", 3), 3);

  EXPECT_FALSE(f.MoveTo(Path("taken"), &err));
  EXPECT_EQ(err, FileError::kExists);
  EXPECT_FALSE(f.MoveTo(JoinPath(Path("missing"), "x.bin"), &err));
  EXPECT_EQ(err, FileError::kNotFound);
  EXPECT_TRUE(FileExists(Path("new.tmp")));

  ASSERT_TRUE(f.MoveTo(moved, &err)) << FileErrorText(err);
  EXPECT_EQ(err, FileError::kNone);
  EXPECT_FALSE(FileExists(Path("new.tmp")));
  EXPECT_EQ(f.Write("def", 3), 3);
  const uint32_t when = (45u << 25 | 3u << 21 | 14u << 16) | (10u << 11 | 20u << 5 | 4u);  // 2025-03-14 10:20:08
  EXPECT_TRUE(f.SetModifiedDosTime(when));
  EXPECT_TRUE(f.SetAttributes(kAttrReadOnly | kAttrArchive));
  EXPECT_TRUE(f.Close());

  File in = File::Open(moved, OpenMode::kRead, &err);
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "abcdef");
  EXPECT_EQ(in.ModifiedDosTime(), when);
  in.Close();
  EXPECT_NE(ReadFileAttributes(moved) & kAttrReadOnly, 0);
  File old = File::Open(Path("taken"), OpenMode::kRead, &err);
  EXPECT_EQ(old.Size(), 3);
  old.Close();
  WriteFileAttributes(moved, kAttrArchive);  // so that the folder can go
}

TEST_F(FilesTest, RemoveTreeRemovesNestedReadOnlyFiles) {
  ASSERT_TRUE(ForceDirectories(Path("t\\a\\b")));
  FileError err;
  File::Open(Path("t\\a\\b\\f"), OpenMode::kCreate, &err).Write("z", 1);
  WriteFileAttributes(Path("t\\a\\b\\f"), kAttrReadOnly);
  EXPECT_TRUE(RemoveTree(Path("t")));
  EXPECT_FALSE(DirectoryExists(Path("t")));
}

TEST(Drives, SystemDriveIsFixedAndHasNoRemovableLabelPath) {
  EXPECT_EQ(DriveType("C:\\"), kDriveFixed);
#ifdef _WIN32
  std::string label;
  EXPECT_TRUE(VolumeLabel("C:\\", &label));  // Wine gives its drives a (possibly empty) label
  EXPECT_NE(DriveType("Q:\\"), kDriveRemovable);  // no such drive
#else
  std::string label;
  EXPECT_FALSE(VolumeLabel("C:\\", &label));
#endif
}

TEST_F(FilesTest, ListDirectoryGivesNames) {
  FileError err;
  File::Open(Path("one"), OpenMode::kCreate, &err);
  ForceDirectories(Path("two"));
  auto names = ListDirectory(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
}

// Exclusive creation in a folder whose names are known (made through the
// platform): a name that exists in any letter case is refused and left as it
// is, also one another program made behind the platform's back; folders
// already there are found in any case; new names keep their case.
TEST_F(FilesTest, ExclusiveCreationMeetsExistingNamesInAnyCase) {
  FileError err;
  {
    File kept = File::Open(Path("Kept.txt"), OpenMode::kCreateNew, &err);
    ASSERT_TRUE(kept.IsOpen());
    ASSERT_EQ(kept.Write("kept", 4), 4);
  }
  std::FILE* f = std::fopen((HostPath(dir_) + "/Behind.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("behind", f);
  std::fclose(f);
  for (const char* name : {"Kept.txt", "KEPT.TXT", "kept.txt", "Behind.txt"}) {
    err = FileError::kNone;
    EXPECT_FALSE(File::Open(Path(name), OpenMode::kCreateNew, &err).IsOpen()) << name;
    EXPECT_EQ(err, FileError::kExists) << name;
  }
  EXPECT_EQ(File::Open(Path("kept.TXT"), OpenMode::kRead, &err).Size(), 4);
  EXPECT_EQ(File::Open(Path("Behind.txt"), OpenMode::kRead, &err).Size(), 6);

  ASSERT_TRUE(ForceDirectories(Path("Sub")));
  EXPECT_TRUE(ForceDirectories(Path("SUB")));
  EXPECT_TRUE(ForceDirectories(Path("sub\\Deeper")));
  EXPECT_TRUE(File::Open(Path("sub\\New.txt"), OpenMode::kCreateNew, &err).IsOpen());
  EXPECT_TRUE(File::Open(Path("SUB\\deeper\\Last.txt"), OpenMode::kCreateNew, &err).IsOpen());
  auto names = ListDirectory(dir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Behind.txt", "Kept.txt", "Sub"}));
  names = ListDirectory(Path("Sub"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Deeper", "New.txt"}));
  EXPECT_EQ(ListDirectory(Path("Sub\\Deeper")), std::vector<std::string>{"Last.txt"});
}

#ifndef _WIN32
TEST_F(FilesTest, LinuxPathsIgnoreLetterCaseOfExistingComponents) {
  ForceDirectories(Path("Mixed\\Case"));
  FileError err;
  File::Open(Path("Mixed\\Case\\File.TXT"), OpenMode::kCreate, &err).Write("q", 1);
  EXPECT_TRUE(FileExists(Path("MIXED\\case\\file.txt")));
  // New components keep the case they are given.
  ForceDirectories(Path("mixed\\NewOne"));
  EXPECT_TRUE(DirectoryExists(Path("Mixed\\NewOne")));
  EXPECT_FALSE(DirectoryExists(Path("newone")));
}

TEST_F(FilesTest, LinuxCaseLookupSeesFilesMadeBehindItsBack) {
  FileError err;
  for (int i = 0; i < 50; ++i)
    File::Open(Path(("Many" + std::to_string(i) + ".TXT").c_str()), OpenMode::kCreate, &err);
  EXPECT_TRUE(FileExists(Path("many49.txt")));
  EXPECT_FALSE(FileExists(Path("other.txt")));
  // Another program adds a file: the lookup must not rely on an old listing.
  std::FILE* f = std::fopen((HostPath(dir_) + "/Other.TXT").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(FileExists(Path("other.txt")));
  EXPECT_TRUE(FileExists(Path("OTHER.txt")));
}
#endif

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A drive scan switches the system's "no disk" boxes off and the mode it
// found comes back afterwards, also when scans nest.
TEST(QuietDriveErrorsTest, SwitchesBoxesOffAndRestores) {
#ifdef _WIN32
  // GoogleTest switches the boxes off for the whole test program; start from
  // a process that shows them.
  struct ModeBack {
    UINT mode = ::SetErrorMode(0);
    ~ModeBack() { ::SetErrorMode(mode); }
  } mode_back;
#endif
  ASSERT_FALSE(QuietDriveErrors::Active());
  {
    QuietDriveErrors outer;
    EXPECT_TRUE(QuietDriveErrors::Active());
    {
      QuietDriveErrors inner;
      EXPECT_TRUE(QuietDriveErrors::Active());
    }
    EXPECT_TRUE(QuietDriveErrors::Active());
  }
  EXPECT_FALSE(QuietDriveErrors::Active());
}

}  // namespace
}  // namespace platform
