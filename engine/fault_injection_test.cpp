// A full re-installation, run once for every call that changes the machine,
// with that one call failing: an aborted run must leave the destination, the
// system folder and the Programs folder as they were, byte for byte, and the
// registry too; a finished one must leave a whole uninstall data file; and no
// run may leave a kept copy or a work folder behind.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/file_names.h"
#include "app/product.h"
#include "engine/engine_test_support.h"
#include "engine/install_rules.h"
#include "engine/install_run.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace engine {
namespace {

using kvtest::ReadAll;
using kvtest::WriteAll;

constexpr char kEarlierData[] = "old header|\r\nOLD.TXT OF AN EARLIER RUN\r\n";

// An earlier installation: files to replace (one read-only), an older system
// file, a stale shortcut, a read-only data file, an association to replace
// and a key of it without a default value.
void PrepareMachine(kvtest::Machine& m) {
  m.UseArchives({"setup.dat"});
  m.InstallBasePackage();
  WriteAll(m.install + "\\LIB\\kvstl.dll", "kvstl library v1.0");
  platform::WriteFileAttributes(m.install + "\\LIB\\kvstl.dll", platform::kAttrReadOnly);
  WriteAll(m.install + "\\KVforSTL\\readme.txt", "earlier readme");
  WriteAll(m.system + "\\kvsys.dll", "system helper v1");
  platform::SetFileDosTime(m.system + "\\kvsys.dll", (uint32_t{(2015 - 1980) << 9 | 1 << 5 | 1} << 16));
  WriteAll(m.install + "\\UNINST\\kvforstl1_0.log", kEarlierData);
  platform::WriteFileAttributes(m.install + "\\UNINST\\kvforstl1_0.log", platform::kAttrReadOnly);
  WriteAll(m.programs + "\\KV for STL\\KV for STL Info.lnk", "LNK|old");
  app::FileExts[0] = app::TFileExt{m.ext, "%InstallDir%", "KV4Demo.exe", "KV task", 2};
  app::FileExtCount = 1;
  ASSERT_TRUE(platform::RegistryWriteDefault(platform::RegistryRoot::kClassesRoot, "." + m.ext, "older"));
  ASSERT_TRUE(platform::RegistryWriteDefault(platform::RegistryRoot::kClassesRoot, m.ext + "\\Shell\\print", "Print"));
}

// The data file with the machine's drive written as "@" (on Windows every
// machine has a drive folder of its own).
std::string DataOf(const kvtest::Machine& m) {
  std::string data = ReadAll(m.install + "\\UNINST\\kvforstl1_0.log");
  for (size_t at = data.find(m.drive); at != std::string::npos; at = data.find(m.drive, at + 1))
    data.replace(at, m.drive.size(), "@");
  return data;
}

using kvtest::MachineState;

TEST(FaultInjectionTest, EveryFailingCallLeavesTheMachineAsItWasOrInstalled) {
  // The run without a failure: how many changes it makes, and its data file.
  int total = 0;
  std::string complete;
  {
    kvtest::Machine m;
    kvtest::TestEnv env;
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(m));
    FaultInjectionEnv faulty(env, 0);
    HeadlessInstallView view;
    InstallRun run(view, faulty);
    ASSERT_EQ(run.FormShow(), InstallOutcome::kInstalled);
    total = faulty.changes();
    complete = DataOf(m);
  }
  ASSERT_GT(total, 40);

  int aborted = 0;
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE("failing change " + std::to_string(n) + " of " + std::to_string(total));
    kvtest::Machine m;
    kvtest::TestEnv env;
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(m));
    const kvtest::Tree before = MachineState(m);
    const std::vector<std::string> registry_before = kvtest::AssociationKeys(m.ext);
    FaultInjectionEnv faulty(env, n);
    HeadlessInstallView view;
    InstallRun run(view, faulty);
    const InstallOutcome outcome = run.FormShow();
    EXPECT_TRUE(faulty.failed());
    const kvtest::Tree after = MachineState(m);
    for (const auto& [path, content] : after) {
      EXPECT_EQ(path.find("~kv"), std::string::npos) << path;
      EXPECT_NE(path.rfind("KV4\\TEMP", 0), 0u) << path;
    }
    const std::string data = DataOf(m);
    if (outcome == InstallOutcome::kRolledBack) {
      ++aborted;
      EXPECT_EQ(after, before) << kvtest::Describe(after);
      EXPECT_EQ(kvtest::AssociationKeys(m.ext), registry_before);
    } else {
      // Finished: the data file is the new one, whole (a file that failed
      // to be placed is missing from it, nothing else).
      ASSERT_TRUE(outcome == InstallOutcome::kInstalled || outcome == InstallOutcome::kInstalledWithProblems);
      const std::vector<std::string> lines = SplitLines(data);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
      EXPECT_EQ(lines[0], SplitLines(complete)[0]);
      EXPECT_EQ(lines[1], "OLD.TXT OF AN EARLIER RUN");
      if (outcome == InstallOutcome::kInstalled) {
        EXPECT_EQ(data, complete);
      }
    }
  }
  EXPECT_GT(aborted, 0);
  std::printf("%d changes, %d runs aborted\n", total, aborted);
}

}  // namespace
}  // namespace engine
