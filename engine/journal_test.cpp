/*
 * Exercises Journal in a temporary folder through kvtest::TestEnv, comparing folder snapshots
 * before and after RollBack or Commit. RunningImageEnv wraps the Env to refuse deleting kept
 * copies, standing for a program image in use, and records what is left to the next start.
 */
#include "engine/journal.h"

#include <gtest/gtest.h>

#include "engine/engine_test_support.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

using kvtest::ReadAll;
using kvtest::WriteAll;

// AttributesChanged is noted before the unlock, so roll-back renames the kept copy back and then
// restores read-only. The new n.txt is read-only too, so RemoveCreatedFile must unlock it before
// the folder sub can be removed as empty.
TEST(JournalTest, RollBackRestoresReplacedAndRemovesCreated) {
  kvtest::TempDir dir;
  kvtest::TestEnv env;
  WriteAll(dir / "old.txt", "old");
  platform::WriteFileAttributes(dir / "old.txt", platform::kAttrReadOnly);
  const kvtest::Tree before = kvtest::Snapshot(dir.path());

  Journal journal(env);
  // Replace old.txt: unlock, set aside, new content.
  journal.AttributesChanged(dir / "old.txt", platform::kAttrReadOnly);
  ASSERT_TRUE(env.WriteFileAttributes(dir / "old.txt", 0));
  ASSERT_TRUE(journal.SetAside(dir / "old.txt"));
  EXPECT_FALSE(platform::FileExists(dir / "old.txt"));
  WriteAll(dir / "old.txt", "new");
  // A new folder with a new read-only file in it.
  ASSERT_TRUE(env.MakeDirectory(dir / "sub"));
  journal.CreatedDirectory(dir / "sub");
  WriteAll(dir / "sub\\n.txt", "n");
  platform::WriteFileAttributes(dir / "sub\\n.txt", platform::kAttrReadOnly);
  journal.CreatedFile(dir / "sub\\n.txt");
  EXPECT_EQ(journal.KeptCopies().size(), 1u);

  journal.RollBack();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(kvtest::Snapshot(dir.path()), before) << kvtest::Describe(kvtest::Snapshot(dir.path()));
}

// After Commit the snapshot holds only the new a.txt: the kept ~kvold copy is gone.
TEST(JournalTest, CommitDropsKeptCopies) {
  kvtest::TempDir dir;
  kvtest::TestEnv env;
  WriteAll(dir / "a.txt", "old");
  Journal journal(env);
  ASSERT_TRUE(journal.SetAside(dir / "a.txt"));
  WriteAll(dir / "a.txt", "new");
  journal.Commit();
  EXPECT_EQ(kvtest::Snapshot(dir.path()), (kvtest::Tree{{"a.txt", "new"}}));
}

// Nothing was written at a.txt after SetAside, so PutBack's removal finds no file and counts as
// success before the rename back.
TEST(JournalTest, PutBackAfterAFailedMove) {
  kvtest::TempDir dir;
  kvtest::TestEnv env;
  WriteAll(dir / "a.txt", "old");
  Journal journal(env);
  ASSERT_TRUE(journal.SetAside(dir / "a.txt"));
  EXPECT_TRUE(journal.PutBack(dir / "a.txt"));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(ReadAll(dir / "a.txt"), "old");
  EXPECT_EQ(kvtest::Snapshot(dir.path()).size(), 1u);
}

// The existing ~kvold1.tmp makes KeptNameFor move on to ~kvold2.tmp, and both the roll-back and
// the other file come out intact.
TEST(JournalTest, KeptCopyNamesDoNotCollide) {
  kvtest::TempDir dir;
  kvtest::TestEnv env;
  WriteAll(dir / "~kvold1.tmp", "someone else's");
  WriteAll(dir / "a.txt", "a");
  Journal journal(env);
  ASSERT_TRUE(journal.SetAside(dir / "a.txt"));
  EXPECT_EQ(ReadAll(dir / "~kvold1.tmp"), "someone else's");
  journal.RollBack();
  EXPECT_EQ(ReadAll(dir / "a.txt"), "a");
}

// Refuses to delete the kept copies, as Windows refuses to delete the image
// of a running program, and notes what is left to the system's next start.
class RunningImageEnv : public EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  // Any path holding ~kvold fails. In Commit, the direct removal and both tries through
  // RemoveCreatedFile therefore fail, and RemoveFileAtRestart is reached.
  bool RemoveFile(std::string_view path) override {
    return path.find("~kvold") == std::string_view::npos && EnvWrapper::RemoveFile(path);
  }
  bool RemoveFileAtRestart(std::string_view path) override {
    at_restart.emplace_back(path);
    return true;
  }
  std::vector<std::string> at_restart;
};

// readme.txt is never set aside, so only ~kvold1.tmp is handed to the next start; until then it
// stays on disk with the old content.
TEST(JournalTest, AKeptCopyThatCannotBeDeletedGoesAtTheNextStart) {
  kvtest::TempDir dir;
  kvtest::TestEnv env;
  RunningImageEnv running(env);
  WriteAll(dir / "kv.exe", "the running program");
  WriteAll(dir / "readme.txt", "old readme");
  Journal journal(running);
  ASSERT_TRUE(journal.SetAside(dir / "kv.exe"));
  WriteAll(dir / "kv.exe", "the new program");
  journal.Commit();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(running.at_restart, (std::vector<std::string>{dir / "~kvold1.tmp"}));
  EXPECT_EQ(kvtest::Snapshot(dir.path()), (kvtest::Tree{{"kv.exe", "the new program"},
                                                        {"readme.txt", "old readme"},
                                                        {"~kvold1.tmp", "the running program"}}));
}

// A roll-back renames the kept image back: nothing is left to the next start.
TEST(JournalTest, RollBackPutsTheImageOfARunningProgramBack) {
  // Roll-back deletes the new kv.exe, whose name lacks ~kvold, and then renames the kept copy
  // back, so RemoveFileAtRestart is never called.
  kvtest::TempDir dir;
  kvtest::TestEnv env;
  RunningImageEnv running(env);
  WriteAll(dir / "kv.exe", "old");
  Journal journal(running);
  ASSERT_TRUE(journal.SetAside(dir / "kv.exe"));
  WriteAll(dir / "kv.exe", "new");
  journal.RollBack();
  EXPECT_TRUE(running.at_restart.empty());
  EXPECT_EQ(kvtest::Snapshot(dir.path()), (kvtest::Tree{{"kv.exe", "old"}}));
}

}  // namespace
}  // namespace engine
