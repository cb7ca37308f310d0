// What the component finds in the destination: links that lead elsewhere,
// files in the way, long paths, failed replacements, an empty destination,
// device names, and the times it gives the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui.h"
#include "unzip/buffer_stream.h"
#include "unzip/reader_test_util.h"
#include "unzip/unzip.h"
#include "unzip/zip_entry.h"

using namespace readertest;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class DestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadlessQuiet(true);
    dest_ = tmp_ / "out";
    ASSERT_TRUE(platform::ForceDirectories(dest_));
  }
  void TearDown() override { platform::SetHeadlessQuiet(false); }

  std::string Zip(const std::vector<HandEntry>& entries) {
    const std::string path = tmp_ / ("arch" + std::to_string(++archives_) + ".zip");
    WriteBytes(path, BuildArchive(entries));
    return path;
  }
  // A component set up as the installer sets it; refusals go to refused_.
  void Prepare(TUnZip& uz, const std::string& zip) {
    uz.RecreateDirs = true;
    uz.OverwriteMode = TUZOverwriteMode::Always;
    uz.DoAll = true;
    uz.SetDestDir(dest_);
    uz.SetZipName(zip);
    uz.OnSkippingFile = [this](TUnZip& u, TSkipReason r, const std::string& name, int) {
      refused_.push_back(std::to_string(static_cast<int>(r)) + " " + name + ": " + u.LastFailure());
    };
  }
  std::string Out(const std::string& rel) const { return platform::JoinPath(dest_, rel); }
  void LinksAreRefused(bool fresh, const std::string& base);

  TempDir tmp_;
  std::string dest_;
  std::vector<std::string> refused_;
  int archives_ = 0;
};

// Links already in the destination lead outside it: a folder link, a
// dangling link where a file goes, a link to an existing file. Each entry
// that meets one is refused as an unsafe path and the run goes on; nothing
// outside is created or changed. So also when the host promised a fresh
// destination (the name is then looked at once its creation meets the link).
TEST_F(DestinationTest, LinksBelowTheDestinationAreNeverFollowed) {
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "fresh destination" : "any destination");
    const std::string base = tmp_ / (fresh ? "fresh" : "any");
    dest_ = platform::JoinPath(base, "out");
    ASSERT_TRUE(platform::ForceDirectories(dest_));
    refused_.clear();
    LinksAreRefused(fresh, base);
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

void DestinationTest::LinksAreRefused(bool fresh, const std::string& base) {
  const fs::path out(platform::HostPath(dest_));
  const fs::path outside(platform::HostPath(platform::JoinPath(base, "outside")));
  fs::create_directories(outside);
  WriteBytes(platform::JoinPath(base, "outside\\target.txt"), ToBytes("keep"));
  std::error_code ec;
  fs::create_directory_symlink(outside, out / "sub", ec);
  if (!ec) fs::create_symlink(outside / "planted.txt", out / "a.txt", ec);
  if (!ec) fs::create_symlink(outside / "target.txt", out / "ro.txt", ec);
  if (ec || !fs::is_symlink(fs::symlink_status(out / "sub")) ||
      platform::GetPathKind(Out("sub")) != platform::PathKind::kLink)
    GTEST_SKIP() << "this system makes no links here";

  TUnZip uz;
  uz.FreshDestination = fresh;
  Prepare(uz, Zip({{.name = "a.txt", .data = ToBytes("a")},
                   {.name = "sub/f.txt", .data = ToBytes("f")},
                   {.name = "SUB/deeper/g.txt", .data = ToBytes("g")},
                   {.name = "ro.txt", .data = ToBytes("ro"), .external = 0x21},
                   {.name = "good.txt", .data = ToBytes("good")}}));
  EXPECT_EQ(uz.ExtractFiles(), 1);
  EXPECT_EQ(refused_, (std::vector<std::string>{"2 a.txt: unsafe path (a link on the way)",
                                                "2 sub\\f.txt: unsafe path (a link on the way)",
                                                "2 SUB\\deeper\\g.txt: unsafe path (a link on the way)",
                                                "2 ro.txt: unsafe path (a link on the way)"}));
  EXPECT_EQ(ReadBytes(Out("good.txt")), ToBytes("good"));
  std::vector<std::string> outside_names;
  for (const auto& item : fs::directory_iterator(outside)) outside_names.push_back(item.path().filename().string());
  EXPECT_EQ(outside_names, std::vector<std::string>{"target.txt"});
  EXPECT_EQ(ReadBytes(platform::JoinPath(base, "outside\\target.txt")), ToBytes("keep"));
  EXPECT_EQ(platform::ReadFileAttributes(platform::JoinPath(base, "outside\\target.txt")) & platform::kAttrReadOnly,
            0);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out / "a.txt")));
}

// The walk of an entry's folders starts behind the folders it shares with the
// entry before, whole names only: a link deeper down, or beside a folder whose
// name begins the same, is still met.
TEST_F(DestinationTest, LinksBesideAndBelowTheFolderBeforeAreMet) {
  const fs::path out(platform::HostPath(dest_));
  const fs::path outside(platform::HostPath(tmp_ / "outside"));
  fs::create_directories(outside);
  fs::create_directories(out / "a" / "b");
  std::error_code ec;
  fs::create_directory_symlink(outside, out / "a" / "b" / "deep", ec);
  if (!ec) fs::create_directory_symlink(outside, out / "a" / "bz", ec);
  if (ec || platform::GetPathKind(Out("a\\bz")) != platform::PathKind::kLink)
    GTEST_SKIP() << "this system makes no links here";

  TUnZip uz;
  Prepare(uz, Zip({{.name = "a/b/one.txt", .data = ToBytes("1")},
                   {.name = "a/b/deep/two.txt", .data = ToBytes("2")},
                   {.name = "a/b/three.txt", .data = ToBytes("3")},
                   {.name = "a/bz/four.txt", .data = ToBytes("4")},
                   {.name = "a/b/c/a-longer-folder/five.txt", .data = ToBytes("5")},
                   {.name = "a/b/deep/x/six.txt", .data = ToBytes("6")},
                   {.name = "a/seven.txt", .data = ToBytes("7")}}));
  EXPECT_EQ(uz.ExtractFiles(), 4);
  EXPECT_EQ(refused_, (std::vector<std::string>{"2 a\\b\\deep\\two.txt: unsafe path (a link on the way)",
                                                "2 a\\bz\\four.txt: unsafe path (a link on the way)",
                                                "2 a\\b\\deep\\x\\six.txt: unsafe path (a link on the way)"}));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ReadBytes(Out("a\\b\\three.txt")), ToBytes("3"));
  EXPECT_EQ(ReadBytes(Out("a\\b\\c\\a-longer-folder\\five.txt")), ToBytes("5"));
  EXPECT_EQ(ReadBytes(Out("a\\seven.txt")), ToBytes("7"));
}

// A handler may change the disk: after one ran, the folder of the next entry
// is walked again, so a folder that the handler swapped for a link is met as
// one. A host whose handlers keep the folders (the installer) is spared the
// walk, and the entries it writes come out the same.
TEST_F(DestinationTest, FolderSwappedForALinkByAHandlerIsMet) {
  const fs::path out(platform::HostPath(dest_));
  const fs::path outside(platform::HostPath(tmp_ / "outside"));
  fs::create_directories(outside);
  std::error_code ec;
  fs::create_directory_symlink(outside, out / "probe", ec);
  if (ec || platform::GetPathKind(Out("probe")) != platform::PathKind::kLink)
    GTEST_SKIP() << "this system makes no links here";
  fs::remove(out / "probe");

  TUnZip uz;
  Prepare(uz, Zip({{.name = "sub/a.txt", .data = ToBytes("a")}, {.name = "sub/b.txt", .data = ToBytes("b")}}));
  uz.OnEndUnZip = [&](TUnZip&, int index, const std::string&) {
    if (index != 0) return;
    fs::rename(out / "sub", out / "moved");
    fs::create_directory_symlink(outside, out / "sub");
  };
  EXPECT_EQ(uz.ExtractFiles(), 1);
  EXPECT_EQ(refused_, std::vector<std::string>{"2 sub\\b.txt: unsafe path (a link on the way)"});
  EXPECT_TRUE(fs::is_empty(outside));

  fs::remove(out / "sub");
  fs::remove_all(out / "moved");
  refused_.clear();
  TUnZip keeping;
  Prepare(keeping, Zip({{.name = "sub/a.txt", .data = ToBytes("a")},
                        {.name = "sub/b.txt", .data = ToBytes("b")},
                        {.name = "c.txt", .data = ToBytes("c")}}));
  keeping.HandlersKeepFolders = true;
  std::vector<std::string> ended;
  keeping.OnEndUnZip = [&](TUnZip&, int, const std::string& name) { ended.push_back(name); };
  EXPECT_EQ(keeping.ExtractFiles(), 3);
  EXPECT_TRUE(refused_.empty());
  EXPECT_EQ(ended.size(), 3u);
  EXPECT_EQ(ReadBytes(Out("sub\\b.txt")), ToBytes("b"));
  EXPECT_EQ(ReadBytes(Out("c.txt")), ToBytes("c"));
}

// New files are created exclusively: a name that exists in any form, a
// dangling link included, is never emptied or followed.
TEST_F(DestinationTest, ExclusiveCreationRefusesWhatExists) {
  WriteBytes(Out("there.txt"), ToBytes("old"));
  platform::FileError error = platform::FileError::kNone;
  EXPECT_THROW(TLFNFileStream(Out("there.txt"), platform::OpenMode::kCreateNew, &error), platform::EFCreateError);
  EXPECT_EQ(error, platform::FileError::kExists);
  EXPECT_EQ(ReadBytes(Out("there.txt")), ToBytes("old"));
  std::error_code ec;
  fs::create_symlink(platform::HostPath(tmp_ / "planted.txt"), platform::HostPath(Out("dangling.txt")), ec);
  if (!ec && fs::is_symlink(fs::symlink_status(platform::HostPath(Out("dangling.txt"))))) {
    EXPECT_THROW(TLFNFileStream(Out("dangling.txt"), platform::OpenMode::kCreateNew), platform::EFCreateError);
    EXPECT_FALSE(fs::exists(platform::HostPath(tmp_ / "planted.txt")));
  }
}

// Replacing a file whose path is close to the limit: the temporary file
// beside it must fit the limit too (a name of the entry's own length where
// "<name>.~kvN" would not).
TEST_F(DestinationTest, FilesAtThePathLimitAreReplaced) {
  constexpr size_t kLimit = 259;
  const size_t base = dest_.size() + 1;
  ASSERT_LT(base + 2, kLimit - 80);
  for (const size_t name_length : {size_t{1}, size_t{3}, size_t{12}}) {
    for (const size_t total : {size_t{255}, size_t{259}}) {
      // One long folder, then the name, to make up `total` characters.
      const std::string folder(total - base - name_length - 1, 'd');
      const std::string name = std::string(name_length - 1, 'n') + std::to_string(name_length % 10);
      const std::string rel = folder + "\\" + name;
      ASSERT_EQ(Out(rel).size(), total);
      SCOPED_TRACE(std::to_string(total) + " characters, a name of " + std::to_string(name_length));
      ASSERT_TRUE(platform::ForceDirectories(Out(folder)));
      WriteBytes(Out(rel), ToBytes("old"));
      refused_.clear();
      TUnZip uz;
      Prepare(uz, Zip({{.name = folder + "/" + name, .data = ToBytes("new")}}));
      EXPECT_EQ(uz.ExtractFiles(), 1);
      EXPECT_TRUE(refused_.empty());
      EXPECT_EQ(ReadBytes(Out(rel)), ToBytes("new"));
      EXPECT_EQ(platform::ListDirectory(Out(folder)), std::vector<std::string>{name});
      platform::RemoveTree(Out(folder));
    }
  }
}

// Windows: a replacement whose rename fails (the target is held open without
// delete sharing) leaves no temporary file, even a read-only one, and the
// target keeps its read-only bit.
TEST_F(DestinationTest, FailedReplacementLeavesTargetAndNoTemporaryFile) {
  if (!kWindows) GTEST_SKIP() << "a Linux rename replaces a file that is held open";
  WriteBytes(Out("a.txt"), ToBytes("old"));
  ASSERT_TRUE(platform::WriteFileAttributes(Out("a.txt"), platform::kAttrReadOnly | platform::kAttrArchive));
  platform::FileError error;
  platform::File held = platform::File::Open(Out("a.txt"), platform::OpenMode::kRead, &error);
  ASSERT_TRUE(held.IsOpen());
  TUnZip uz;
  Prepare(uz, Zip({{.name = "a.txt", .data = ToBytes("new"), .external = 0x21}}));
  EXPECT_THROW(uz.ExtractFiles(), platform::EWriteError);
  held.Close();
  EXPECT_EQ(platform::ListDirectory(dest_), std::vector<std::string>{"a.txt"});
  EXPECT_NE(platform::ReadFileAttributes(Out("a.txt")) & platform::kAttrReadOnly, 0);
  EXPECT_EQ(ReadBytes(Out("a.txt")), ToBytes("old"));
}

// The repair lets hour 24 and day 31 of a 30-day month through; every build
// gives the file the time a calendar rolls them to.
TEST_F(DestinationTest, RepairedTimesThatNoCalendarHasAreRolledOver) {
  auto dos = [](int y, int mo, int d, int h, int mi, int s) {
    return static_cast<uint32_t>((y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s / 2);
  };
  const struct {
    uint32_t stored, expected;
  } cases[] = {
      {dos(2001, 4, 30, 24, 10, 0), dos(2001, 5, 1, 0, 10, 0)},
      {dos(2001, 4, 31, 12, 0, 2), dos(2001, 5, 1, 12, 0, 2)},
      {dos(2001, 2, 29, 9, 30, 0), dos(2001, 3, 1, 9, 30, 0)},
      {dos(2004, 2, 29, 9, 30, 0), dos(2004, 2, 29, 9, 30, 0)},
      {dos(2001, 12, 31, 24, 0, 0), dos(2002, 1, 1, 0, 0, 0)},
      {dos(2001, 6, 31, 24, 59, 58), dos(2001, 7, 2, 0, 59, 58)},
  };
  std::vector<HandEntry> entries;
  for (size_t i = 0; i < std::size(cases); ++i)
    entries.push_back({.name = "t" + std::to_string(i) + ".txt", .data = ToBytes("t"), .dos_time = cases[i].stored});
  TUnZip uz;
  Prepare(uz, Zip(entries));
  EXPECT_EQ(uz.ExtractFiles(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ValidDosDateTime(FixDosDateTime(cases[i].stored)), cases[i].expected) << i;
    EXPECT_EQ(platform::FileDosTime(Out("t" + std::to_string(i) + ".txt")), cases[i].expected) << i;
  }
}

// An empty DestDir is the current folder: a stored folder with a root or a
// drive never reaches the root.
TEST_F(DestinationTest, EmptyDestinationIsTheCurrentFolder) {
  const std::string unique = "kvdest_" + fs::path(platform::HostPath(tmp_.path())).filename().string();
  const std::string zip = Zip({{.name = "/" + unique + "/rooted.txt", .data = ToBytes("1")},
                               {.name = "C:/" + unique + "/drive.txt", .data = ToBytes("2")},
                               {.name = "plain.txt", .data = ToBytes("3")}});
  const fs::path before = fs::current_path();
  fs::current_path(platform::HostPath(dest_));
  int result = -1;
  {
    TUnZip uz;
    uz.RecreateDirs = true;
    uz.OverwriteMode = TUZOverwriteMode::Always;
    uz.DoAll = true;
    uz.SetZipName(zip);
    ASSERT_EQ(uz.DestDir(), "");
    try {
      result = uz.ExtractFiles();
    } catch (const platform::Exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  fs::current_path(before);
  // Whatever reached a root is taken away again.
  const std::string roots[] = {kWindows ? "C:\\" + unique : "/" + unique,
                               platform::HostPath("C:\\" + unique)};
  for (const std::string& root : roots) {
    EXPECT_FALSE(platform::DirectoryExists(root)) << root;
    platform::RemoveTree(root);
  }
  EXPECT_EQ(result, 3);
  EXPECT_EQ(ReadBytes(Out(unique + "\\rooted.txt")), ToBytes("1"));
  EXPECT_EQ(ReadBytes(Out(unique + "\\drive.txt")), ToBytes("2"));
  EXPECT_EQ(ReadBytes(Out("plain.txt")), ToBytes("3"));
}

// Windows takes COM and LPT with a superscript digit for devices too (in
// code page 1252, the default of the Windows tests: bytes B9, B2, B3).
TEST_F(DestinationTest, SuperscriptDeviceNamesAreRefused) {
  if (!kWindows) GTEST_SKIP() << "device names are a Windows matter";
  TUnZip uz;
  // UTF-8 names (bit 11), which the reader turns into ANSI text.
  Prepare(uz, Zip({{.name = "COM\xC2\xB9", .data = ToBytes("1"), .flags = 0x800},
                   {.name = "lpt\xC2\xB2.txt", .data = ToBytes("2"), .flags = 0x800},
                   {.name = "a/Com\xC2\xB3/f.txt", .data = ToBytes("3"), .flags = 0x800},
                   {.name = "COM\xC2\xB2x.txt", .data = ToBytes("4"), .flags = 0x800}}));
  EXPECT_EQ(uz.ExtractFiles(), 1);
  EXPECT_EQ(refused_.size(), 3u);
  for (const std::string& r : refused_) EXPECT_NE(r.find("unsafe path"), std::string::npos) << r;
  EXPECT_EQ(ReadBytes(Out("COM\xB2x.txt")), ToBytes("4"));
}

// An archive made on a case-sensitive system: the file META-INF/LICENSE is
// in the way of the folder META-INF/license/. With SkipUncreatableFiles the
// two entries that need that folder are refused, saying why, and the rest is
// extracted; without it the run ends at the first of them.
TEST_F(DestinationTest, FileInTheWayOfAFolderInAnotherCase) {
  {
    TUnZip uz;
    Prepare(uz, Fixture("py_case_collide.zip"));
    uz.SkipUncreatableFiles = true;
    EXPECT_EQ(uz.ExtractFiles(), 3);
    ASSERT_EQ(refused_.size(), 2u);
    for (const std::string& r : refused_) {
      EXPECT_EQ(r.rfind("2 META-INF\\license\\", 0), 0u) << r;
      EXPECT_NE(r.find("cannot create \""), std::string::npos) << r;
      EXPECT_NE(r.find("a file of the same name, in another letter case, is in the way"), std::string::npos) << r;
      EXPECT_NE(r.find("LICENSE)"), std::string::npos) << r;
    }
    EXPECT_TRUE(platform::FileExists(Out("META-INF\\MANIFEST.MF")));
    EXPECT_TRUE(platform::FileExists(Out("META-INF\\LICENSE")));
    EXPECT_TRUE(platform::FileExists(Out("org\\example\\Main.class")));
  }
  platform::RemoveTree(dest_);
  {
    TUnZip uz;
    Prepare(uz, Fixture("py_case_collide.zip"));
    EXPECT_THROW(uz.ExtractFiles(), platform::EFCreateError);
  }
  // The other way round: a folder in the way of a file.
  platform::RemoveTree(dest_);
  refused_.clear();
  TUnZip uz;
  Prepare(uz, Zip({{.name = "Docs/readme.txt", .data = ToBytes("1")}, {.name = "docs", .data = ToBytes("2")}}));
  uz.SkipUncreatableFiles = true;
  EXPECT_EQ(uz.ExtractFiles(), 1);
  ASSERT_EQ(refused_.size(), 1u);
  EXPECT_NE(refused_[0].find("a folder of the same name, in another letter case, is in the way"), std::string::npos)
      << refused_[0];
}

}  // namespace
