/*
 * Checks the registry functions of registry.h against real data. On Windows they run against the
 * live registry: reads use a key Windows always has, and writes go under a HKEY_CLASSES_ROOT key
 * named after the process id, which TearDown deletes with its whole subtree. On Linux each fixture
 * points KVSETUP_ROOT at a temporary folder and writes a Wine-style system.reg there, so reads,
 * writes and deletes are checked against known text, down to the exact bytes the file holds
 * afterwards. Separate tests build their own prefix to cover a missing file, a missing folder and
 * a folder that cannot be written.
 */
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/system_test_support.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

#ifdef _WIN32

// Under Wine (and on Windows) the key always exists and names a folder.
TEST(RegistryTest, ReadsTheSystemsProgramFilesFolder) {
  // Starts with a separator, and the value name read below is all lower case, so this test also
  // depends on names matching without regard to case.
  const char* key = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  ASSERT_TRUE(RegistryKeyExists(RegistryRoot::kLocalMachine, key));
  std::string value;
  ASSERT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, key, "programfilesdir", &value));
  // Characters 1 and 2 of a drive path such as "C:\Program Files" are ":\"; the value itself is
  // streamed so a failure shows what was read.
  EXPECT_EQ(value.substr(1, 2), ":\\") << value;
}

TEST(RegistryTest, MissingKeyOrValue) {
  // Starts non-empty so the test can see that a failed read empties the output instead of leaving
  // old text in it.
  std::string value = "stale";
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kLocalMachine, "SOFTWARE\\kvsetup-no-such-key"));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, "SOFTWARE\\kvsetup-no-such-key", "x", &value));
  EXPECT_EQ(value, "");
  // A key that exists, paired with a value that does not, must also read as false.
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                  "kvsetup-no-such-value", &value));
}

// Writes land under HKEY_CLASSES_ROOT and read back through the same API; the
// key is removed again with everything below it.
class RegistryWriteTest : public ::testing::Test {
 protected:
  // Removes everything a test wrote below base_, even when an assertion ended the test early; the
  // result is ignored because some tests delete the key themselves.
  void TearDown() override { RegistryDeleteKey(RegistryRoot::kClassesRoot, base_); }
  // The process id keeps test runs going on at the same time from sharing one key.
  const std::string base_ = "kvsetup-test-" + std::to_string(::GetCurrentProcessId());
};

TEST_F(RegistryWriteTest, WriteReadAndDeleteATree) {
  // Three levels below base_, so the write must also create Shell and Open as missing parents.
  const std::string command = base_ + "\\Shell\\Open\\command";
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_, "KV task file"));
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, command, "\"C:\\KV\\kv.exe\" \"%1\""));
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_ + "\\DefaultIcon", "C:\\KV\\kv.exe,0"));
  std::string value;
  // The same string is reused across reads; each successful read overwrites it.
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, base_, "", &value));
  EXPECT_EQ(value, "KV task file");
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, command, "", &value));
  EXPECT_EQ(value, "\"C:\\KV\\kv.exe\" \"%1\"");
  // HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\Software\Classes.
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, "Software\\Classes\\" + command, "", &value));
  // A second write replaces the value.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_, "changed"));
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, base_, "", &value));
  EXPECT_EQ(value, "changed");

  // After one delete neither the key nor its deepest subkey remains, and a second delete still
  // returns true because the key is gone afterwards.
  ASSERT_TRUE(RegistryDeleteKey(RegistryRoot::kClassesRoot, base_));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kClassesRoot, base_));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kClassesRoot, command));
  EXPECT_TRUE(RegistryDeleteKey(RegistryRoot::kClassesRoot, base_));  // already gone
}

TEST_F(RegistryWriteTest, DeletingOneKeyLeavesItsSiblings) {
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_ + "\\a\\deep\\er", "1"));
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_ + "\\ab", "2"));
  // Leading and trailing separators and "A" for "a" still name the key a; only a and its subkeys
  // go, while the sibling "ab", whose name starts with "a", stays, so matching is by whole names.
  ASSERT_TRUE(RegistryDeleteKey(RegistryRoot::kClassesRoot, "\\" + base_ + "\\A\\"));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kClassesRoot, base_ + "\\a"));
  std::string value;
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, base_ + "\\ab", "", &value));
  EXPECT_EQ(value, "2");
}

TEST_F(RegistryWriteTest, DeletingTheDefaultValueKeepsTheKey) {
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_, "KV task file"));
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, base_ + "\\Shell", "Open"));
  // Deleting the default value must keep the key and its subkey Shell, together with Shell's own
  // default.
  ASSERT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, base_, ""));
  std::string value = "stale";
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kClassesRoot, base_));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kClassesRoot, base_, "", &value));
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, base_ + "\\Shell", "", &value));
  EXPECT_EQ(value, "Open");
  // Gone already: a missing value, a missing key.
  EXPECT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, base_, ""));
  EXPECT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, base_ + "\\none", ""));
  // An empty path names the root itself, which is refused even for a value delete.
  EXPECT_FALSE(RegistryDeleteValue(RegistryRoot::kClassesRoot, "", ""));
}

TEST_F(RegistryWriteTest, TheRootItselfIsRefused) {
  EXPECT_FALSE(RegistryWriteDefault(RegistryRoot::kClassesRoot, "", "x"));
  EXPECT_FALSE(RegistryDeleteKey(RegistryRoot::kClassesRoot, "\\"));
  // The refused writes and deletes left the root intact: its CLSID key still exists.
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kClassesRoot, "CLSID"));
}

#else

// A prefix whose system.reg is written by the test, in Wine's format.
class RegistryTest : public ::testing::Test {
 protected:
  // The text is a C++ literal, so each "\\\\" becomes one doubled backslash in the file, the way
  // Wine escapes "\" in key names and string values. It holds a plain string, a str(2) string,
  // escaped quotes and a tab, \x escapes, raw UTF-8, a dword and hex data, plus a sibling key
  // Other with a value of the same name to catch a lookup in the wrong key.
  void SetUp() override {
    ASSERT_TRUE(kvtest::WriteBytes(
        temp_ / "system.reg",
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to \\\\Machine\n"
        "\n"
        "#arch=win32\n"
        "\n"
        "[Software\\\\Classes\\\\.kvx] 1796994315\n"
        "@=\"KVFile\"\n"
        "\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1796994315\n"
        "#time=1dd897043a9aac6\n"
        "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\n"
        "\"FirstInstallDateTime\"=hex:21,81,7c,23\n"
        "\"ProgramFilesDir\"=\"D:\\\\Program Files\"\n"
        "\"ProgramFilesPath\"=str(2):\"%ProgramFiles%\"\n"
        "\"Quoted\"=\"say \\\"hi\\\"\\ttab\"\n"
        "\"Cyrillic\"=\"\\x41a\\x0416\"\n"
        "\"Utf8\"=\"\xD0\x96\"\n"
        "\"Number\"=dword:00000001\n"
        "\n"
        "[Software\\\\Other] 1796994315\n"
        "\"ProgramFilesDir\"=\"wrong key\"\n"));
  }

  kvtest::TempDir temp_;
  // Declared after temp_: members are built in declaration order and destroyed in reverse, so
  // temp_ exists for root_'s whole life.
  kvtest::ScopedEnv root_{"KVSETUP_ROOT", HostPath(temp_.path())};
};

// Upper case and a leading separator, while the file spells the key "Software\\Microsoft\\...", so
// every lookup with it relies on case-insensitive matching.
constexpr const char* kKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

TEST_F(RegistryTest, ReadsStringValues) {
  // Each value name as stored under CurrentVersion, with the exact text the read must return, in
  // code page 1251 rather than UTF-8.
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"ProgramFilesDir", "D:\\Program Files"},
      {"PROGRAMFILESDIR", "D:\\Program Files"},  // names without regard to case
      {"ProgramFilesPath", "%ProgramFiles%"},     // expandable strings are not expanded
      {"Quoted", "say \"hi\"\ttab"},
      {"Cyrillic", "\xCA\xC6"},  // "\x41a" is U+041A (hex digits end at a non-digit), "\x0416" U+0416
      {"Utf8", "\xC6"},              // "Ж" written as UTF-8
  };
  for (const auto& c : cases) {
    std::string value;
    EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, c.name, &value)) << c.name;
    EXPECT_EQ(value, c.expected) << c.name;
  }
}

TEST_F(RegistryTest, KeysMatchWithoutCaseAndWithoutLeadingSeparator) {
  std::string value;
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, "software\\microsoft\\WINDOWS\\currentversion",
                                 "ProgramFilesDir", &value));
  EXPECT_EQ(value, "D:\\Program Files");
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kLocalMachine, kKey));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kLocalMachine, "Software\\Microsoft"));  // has keys below it
  // A partial name is not a key, even though it is a string prefix of one that exists.
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kLocalMachine, "Software\\Micro"));
}

TEST_F(RegistryTest, NonStringsAndMissingValuesAreNotRead) {
  std::string value = "stale";
  // A dword is not a string, so the read fails and still empties the output.
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "Number", &value));
  EXPECT_EQ(value, "");
  // A hex value is refused the same way as a dword.
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "FirstInstallDateTime", &value));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "NoSuchValue", &value));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, "Software\\NoSuch", "ProgramFilesDir", &value));
}

TEST_F(RegistryTest, ClassesRootIsBelowLocalMachine) {
  std::string value;
  // ".kvx" appears only as Software\Classes\.kvx in system.reg, so this read finds it through the
  // HKEY_CLASSES_ROOT mapping.
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx", "", &value));
  EXPECT_EQ(value, "KVFile");
}

// An empty prefix folder with no system.reg: no key exists and every read returns false.
TEST(RegistryPrefixTest, NoRegistryFileMeansNoKeys) {
  kvtest::TempDir temp;
  kvtest::ScopedEnv root("KVSETUP_ROOT", HostPath(temp.path()));
  std::string value;
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kLocalMachine, kKey));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "ProgramFilesDir", &value));
}


// The file after a write keeps every line of the other keys as it was.
std::string ReadAll(const std::string& path) {
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kRead, &error);
  std::string out;
  // Reads in 4096-byte pieces until Read returns zero or less; a file that cannot be opened gives
  // an empty string, which the comparisons then catch.
  char buffer[4096];
  int64_t n;
  while (f.IsOpen() && (n = f.Read(buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST_F(RegistryTest, WriteAddsAKeyAndKeepsTheRest) {
  // Snapshot taken before the write, so the test can check that the old bytes are an exact prefix
  // of the new file.
  const std::string before = ReadAll(temp_ / "system.reg");
  // None of these keys exist yet; KVFile\Shell is checked afterwards to exist as a parent of the
  // new key.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, "KVFile\\Shell\\Open\\command",
                                   "\"C:\\KV\\kv.exe\" \"%1\""));
  std::string value;
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, "kvfile\\shell\\open\\COMMAND", "", &value));
  EXPECT_EQ(value, "\"C:\\KV\\kv.exe\" \"%1\"");
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kClassesRoot, "KVFile\\Shell"));
  const std::string after = ReadAll(temp_ / "system.reg");
  // The old content comes first, unchanged; the new block follows in Wine's form.
  EXPECT_EQ(after.substr(0, before.size()), before);
  // In the file each separator is a doubled backslash, so the C++ literal has four backslashes for
  // each one; only the space after "]" is checked, not what follows it.
  EXPECT_NE(after.find("[Software\\\\Classes\\\\KVFile\\\\Shell\\\\Open\\\\command] "), std::string::npos) << after;
  // The stored default escapes each quote and each backslash of the value and ends the line right
  // after its closing quote.
  EXPECT_NE(after.find("\n@=\"\\\"C:\\\\KV\\\\kv.exe\\\" \\\"%1\\\"\"\n"), std::string::npos) << after;
  // Other keys still read.
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "Quoted", &value));
  EXPECT_EQ(value, "say \"hi\"\ttab");
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx", "", &value));
  EXPECT_EQ(value, "KVFile");
}

TEST_F(RegistryTest, WriteReplacesOrAddsTheDefaultOfAnExistingKey) {
  // ".KVX" differs only in case, so it must find the existing .kvx block and replace its default
  // instead of adding a second block.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, ".KVX", "KVFile2"));
  // The CurrentVersion block has no default yet, so this write adds one among its existing values.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kLocalMachine, kKey, "default"));
  std::string value;
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx", "", &value));
  EXPECT_EQ(value, "KVFile2");
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "", &value));
  EXPECT_EQ(value, "default");
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, kKey, "ProgramFilesDir", &value));
  EXPECT_EQ(value, "D:\\Program Files");
  const std::string after = ReadAll(temp_ / "system.reg");
  EXPECT_EQ(after.find("KVFile\""), std::string::npos) << after;  // replaced, not doubled
  // After the key line and its "#time" line, before the values.
  EXPECT_NE(after.find("#time=1dd897043a9aac6\n@=\"default\"\n\"CommonFilesDir\""), std::string::npos) << after;
}

TEST_F(RegistryTest, ValuesOfEveryKindOfCharacterRoundTrip) {
  // Backslashes, quotes, brackets, bytes above 0x7F, a tab, a newline and the empty string: each
  // must be escaped on writing and read back as the same bytes.
  const std::string texts[] = {
      "back\\slash \"quoted\" [bracket]",
      "\xC7\xE0\xE4\xE0\xF7\xED\xE8\xEA KV",  // "Задачник" in code page 1251
      "tab\there\nnew line",
      "\xB9 1 \xA9",  // No sign, copyright
      "",
  };
  const std::string before = ReadAll(temp_ / "system.reg");
  // Each pass overwrites the default of the same key, so every read sees only the text just
  // written.
  for (const std::string& text : texts) {
    ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, "KV.Text", text)) << text;
    std::string value;
    EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, "KV.Text", "", &value)) << text;
    EXPECT_EQ(value, text);
  }
  // Key names outside ASCII too.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, "\xCA\xE2[1]\\x", "v"));
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kClassesRoot, "\xEA\xE2[1]\\X"));  // lower-case Cyrillic
  // The new blocks, at the end, are printable ASCII only, as Wine writes.
  for (unsigned char c : ReadAll(temp_ / "system.reg").substr(before.size())) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int{c};
}

TEST_F(RegistryTest, DeleteRemovesTheKeyAndItsSubkeysOnly) {
  // Gives .kvx a subkey and a sibling .kvxa whose name starts with ".kvx", to show the delete goes
  // by whole names.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, ".kvx\\ShellNew", "n"));
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, ".kvxa", "other"));
  // A leading separator and upper case still name the existing .kvx key.
  ASSERT_TRUE(RegistryDeleteKey(RegistryRoot::kClassesRoot, "\\.KVX"));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kClassesRoot, ".kvx"));
  EXPECT_FALSE(RegistryKeyExists(RegistryRoot::kClassesRoot, ".kvx\\ShellNew"));
  std::string value;
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvxa", "", &value));
  EXPECT_EQ(value, "other");
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kLocalMachine, "Software\\Other", "ProgramFilesDir", &value));
  const std::string after = ReadAll(temp_ / "system.reg");
  // The header and the #arch line must survive the rewrite byte for byte.
  const std::string head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n";
  EXPECT_EQ(after.substr(0, head.size()), head);
  // No key line ending in ".kvx]" remains; the lines for .kvxa and for ShellNew do not contain
  // that text, so they cannot hide a leftover.
  EXPECT_EQ(after.find(".kvx]"), std::string::npos) << after;
  // A missing key is gone already; the root is never deleted.
  EXPECT_TRUE(RegistryDeleteKey(RegistryRoot::kClassesRoot, ".kvx"));
  // An empty path and a lone separator both name the root, which is never deleted or written.
  EXPECT_FALSE(RegistryDeleteKey(RegistryRoot::kClassesRoot, ""));
  EXPECT_FALSE(RegistryWriteDefault(RegistryRoot::kClassesRoot, "\\", "x"));
}

TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
  // Replaces SetUp's file with one holding a hex value continued onto a second line by a trailing
  // backslash, so the test can check that a value is removed together with its continuation line.
  ASSERT_TRUE(kvtest::WriteBytes(
      temp_ / "system.reg",
      "WINE REGISTRY Version 2\n"
      "\n"
      "[Software\\\\Classes\\\\.kvx] 1796994315\n"
      "#time=1dd897043a9aac6\n"
      "@=\"KVFile\"\n"
      "\"Long\"=hex:01,02,\\\n"
      "  03,04\n"
      "\"Content Type\"=\"text/kv\"\n"
      "\n"
      "[Software\\\\Classes\\\\.kvx\\\\ShellNew] 1796994315\n"
      "@=\"n\"\n"));
  // A different case in the key name still finds .kvx; only its default goes.
  ASSERT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, ".KVX", ""));
  std::string value;
  EXPECT_TRUE(RegistryKeyExists(RegistryRoot::kClassesRoot, ".kvx"));
  EXPECT_FALSE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx", "", &value));
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx", "content type", &value));
  EXPECT_EQ(value, "text/kv");
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx\\ShellNew", "", &value));
  // A value that goes on over two lines goes whole.
  ASSERT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, ".kvx", "LONG"));
  // The exact file afterwards: the default and both lines of Long are gone, while the header, key
  // line, #time line, Content Type and the ShellNew block stay unchanged.
  EXPECT_EQ(ReadAll(temp_ / "system.reg"),
            "WINE REGISTRY Version 2\n"
            "\n"
            "[Software\\\\Classes\\\\.kvx] 1796994315\n"
            "#time=1dd897043a9aac6\n"
            "\"Content Type\"=\"text/kv\"\n"
            "\n"
            "[Software\\\\Classes\\\\.kvx\\\\ShellNew] 1796994315\n"
            "@=\"n\"\n");
  // Nothing to delete is no failure.
  EXPECT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, ".kvx", "missing"));
  EXPECT_TRUE(RegistryDeleteValue(RegistryRoot::kClassesRoot, ".none", ""));
  // A lone separator names the root, which is refused.
  EXPECT_FALSE(RegistryDeleteValue(RegistryRoot::kClassesRoot, "\\", ""));
}

TEST(RegistryPrefixTest, WriteMakesTheFileWhenThereIsNone) {
  kvtest::TempDir temp;
  kvtest::ScopedEnv root("KVSETUP_ROOT", HostPath(temp.path()));
  // No system.reg in the prefix: the first write creates the file.
  ASSERT_TRUE(RegistryWriteDefault(RegistryRoot::kClassesRoot, ".kvx", "KVFile"));
  std::string value;
  EXPECT_TRUE(RegistryReadString(RegistryRoot::kClassesRoot, ".kvx", "", &value));
  EXPECT_EQ(value, "KVFile");
  // 24 is the 23 characters of the header line plus its newline.
  EXPECT_EQ(ReadAll(temp / "system.reg").substr(0, 24), "WINE REGISTRY Version 2\n");
  // Deleting a key that was never written still counts as success.
  EXPECT_TRUE(RegistryDeleteKey(RegistryRoot::kClassesRoot, ".none"));
}

TEST(RegistryPrefixTest, NoPrefixFolderMeansNoWrite) {
  kvtest::TempDir temp;
  // KVSETUP_ROOT names a folder that does not exist, so the write must fail and must not create
  // it.
  kvtest::ScopedEnv root("KVSETUP_ROOT", HostPath(temp / "missing"));
  EXPECT_FALSE(RegistryWriteDefault(RegistryRoot::kClassesRoot, ".kvx", "KVFile"));
  // temp stays empty: no prefix folder, registry file or temporary file was made.
  EXPECT_TRUE(ListDirectory(temp.path()).empty());
}

TEST(RegistryPrefixTest, AFailedWriteLeavesTheFileAsItWas) {
  kvtest::TempDir temp;
  kvtest::ScopedEnv root("KVSETUP_ROOT", HostPath(temp.path()));
  const std::string content = "WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\.kvx] 1\n@=\"KVFile\"\n";
  ASSERT_TRUE(kvtest::WriteBytes(temp / "system.reg", content));
  // No new file can be made in a folder without write permission (unless root).
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anyway";
  // Takes write permission from the folder, not from the file, so the rewrite through a new file
  // beside system.reg cannot start.
  ASSERT_EQ(::chmod(HostPath(temp.path()).c_str(), 0555), 0);
  // Results are saved and checked only after the mode is restored, so the folder is writable again
  // whatever they turn out to be.
  const bool wrote = RegistryWriteDefault(RegistryRoot::kClassesRoot, ".kvx", "changed");
  const bool deleted = RegistryDeleteKey(RegistryRoot::kClassesRoot, ".kvx");
  ::chmod(HostPath(temp.path()).c_str(), 0755);
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(ReadAll(temp / "system.reg"), content);
  EXPECT_EQ(ListDirectory(temp.path()).size(), 1u);  // no temporary file left
}

#endif

}  // namespace
}  // namespace platform
