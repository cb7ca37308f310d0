#include "tools/uninstall.h"

#include <algorithm>
#include <set>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace dravunel {
namespace {

constexpr uint16_t kLangRussian = 0x0419;

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(std::string_view path, std::string* content) {
  platform::FileError error;
  platform::File f = platform::File::Open(path, platform::OpenMode::kRead, &error);
  if (!f.IsOpen()) return false;
  content->clear();
  char buffer[16384];
  for (;;) {
    const int64_t n = f.Read(buffer, sizeof buffer, &error);
    if (n < 0) return false;
    if (n == 0) return true;
    content->append(buffer, static_cast<size_t>(n));
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "X:\..." on every build; a host path "/..." in the Linux build.
bool IsFullPath(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]) &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
#ifdef _WIN32
  return drive;
#else
  return drive || (path.size() > 1 && path[0] == '/');
#endif
}

// Case-free form for comparing paths: lower case, "\" as the separator, no
// trailing separator.
std::string Key(std::string_view path) {
  std::string k = platform::LowerCp1251(path);
  std::replace(k.begin(), k.end(), '/', '\\');
  while (k.size() > 1 && k.back() == '\\') k.pop_back();
  return k;
}

// The folder part of a path ("" when it has none).
std::string Parent(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return {};
  return path.substr(0, cut);
}

bool IsBelow(const std::string& path_key, const std::string& folder_key) {
  return path_key.size() > folder_key.size() + 1 && path_key.compare(0, folder_key.size(), folder_key) == 0 &&
         path_key[folder_key.size()] == '\\';
}

// A folder that must stay even when it is empty.
bool IsProtected(const std::string& folder, const std::set<std::string>& protected_keys) {
  const std::string k = Key(folder);
  if (k.size() <= 3 || k.find('\\') == std::string::npos) return true;  // a drive or its root
  return protected_keys.count(k) > 0;
}

// Removes the folders that are empty, deepest first, so that a folder emptied
// by the removal of its subfolders goes too.
void RemoveEmptyFolders(std::vector<std::string> folders, const std::set<std::string>& protected_keys) {
  std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count_if(a.begin(), a.end(), IsSeparator) > std::count_if(b.begin(), b.end(), IsSeparator);
  });
  std::set<std::string> tried;
  for (const std::string& dir : folders) {
    if (dir.empty() || IsProtected(dir, protected_keys) || !tried.insert(Key(dir)).second) continue;
    if (platform::DirectoryExists(dir) && platform::ListDirectory(dir).empty()) platform::RemoveEmptyDirectory(dir);
  }
}

std::string UnreadableText(std::string_view path) {
  if (platform::SystemDefaultUiLanguage() == kLangRussian)
    return platform::Utf8ToCp1251("Не удалось прочитать файл данных для удаления \"") + std::string(path) + "\".";
  return "Could not read the uninstall data file \"" + std::string(path) + "\".";
}

}  // namespace

bool ParseUninstallData(std::string_view content, UninstallData* data) {
  *data = UninstallData{};
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content.substr(start, stop - start));
    start = end + 1;
  }
  if (lines.empty()) return false;
  std::string* texts[] = {&data->caption, &data->question, &data->done_text, &data->left_text};
  size_t pos = 0;
  for (std::string* text : texts) {
    const size_t bar = lines[0].find('|', pos);
    if (bar == std::string::npos) return false;
    *text = lines[0].substr(pos, bar - pos);
    pos = bar + 1;
  }
  std::set<std::string> seen;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // An earlier installation's lines merged in may repeat a path in another case.
    if (seen.insert(Key(line)).second) data->paths.push_back(line);
  }
  return true;
}

int RunUninstall(std::string_view data_file) {
  platform::Ui& ui = platform::CurrentUi();
  std::string content;
  UninstallData data;
  if (!ReadWholeFile(data_file, &content) || !ParseUninstallData(content, &data)) {
    ui.ShowMessage(UnreadableText(data_file), "", platform::MsgKind::kError, platform::kBtnOk);
    return kUnreadable;
  }
  if (ui.ShowMessage(data.question, data.caption, platform::MsgKind::kConfirmation,
                     platform::kBtnYes | platform::kBtnNo) != platform::ModalResult::kYes)
    return kDeclined;

  // The installation folder: the one that holds the data file's folder (UNINST).
  const std::string install_dir = Parent(Parent(std::string(data_file)));
  const std::string install_key = Key(install_dir);
  std::set<std::string> protected_keys{install_key, Key(platform::SystemDirectory())};
  for (platform::SpecialFolder f : {platform::SpecialFolder::kPrograms, platform::SpecialFolder::kDesktopDirectory}) {
    std::string path;
    if (platform::SpecialFolderPath(f, &path)) protected_keys.insert(Key(path));
  }

  std::vector<std::string> left;
  std::vector<std::string> folders;  // that may go when empty
  for (const std::string& path : data.paths) {
    if (!IsFullPath(path)) {
      left.push_back(path);
      continue;
    }
    if (platform::DirectoryExists(path)) {
      // A folder in the list goes only when nothing is left in it.
      folders.push_back(path);
    } else if (platform::FileExists(path)) {
      const int64_t attributes = platform::ReadFileAttributes(path);
      if (attributes >= 0 && (attributes & platform::kAttrReadOnly))
        platform::WriteFileAttributes(path, static_cast<uint32_t>(attributes) & ~platform::kAttrReadOnly);
      if (!platform::RemoveFile(path)) left.push_back(path);
    }
    // The folders on the way: below the installation folder all of them, up
    // to it; elsewhere the one that holds the file.
    const std::string path_key = Key(path);
    if (!install_key.empty() && IsBelow(path_key, install_key)) {
      for (std::string dir = Parent(path); IsBelow(Key(dir), install_key); dir = Parent(dir)) folders.push_back(dir);
    } else {
      folders.push_back(Parent(path));
    }
  }
  RemoveEmptyFolders(folders, protected_keys);
  // A folder listed as a path that is still there was not deleted.
  for (const std::string& path : data.paths)
    if (IsFullPath(path) && platform::DirectoryExists(path)) left.push_back(path);
  // The data file goes last, and only when nothing is left: run again, the
  // program retries what was left.
  if (left.empty() && platform::RemoveFile(data_file)) {
    const std::string uninst = Parent(std::string(data_file));
    std::vector<std::string> up;
    if (!install_key.empty() && IsBelow(Key(data_file), install_key)) {
      for (std::string dir = uninst; IsBelow(Key(dir), install_key); dir = Parent(dir)) up.push_back(dir);
    }
    RemoveEmptyFolders(up, protected_keys);
  }

  if (left.empty()) {
    ui.ShowMessage(data.done_text, data.caption, platform::MsgKind::kInformation, platform::kBtnOk);
    return kDone;
  }
  std::string text = data.left_text;
  for (const std::string& path : left) text += "\r\n" + path;
  ui.ShowMessage(text, data.caption, platform::MsgKind::kInformation, platform::kBtnOk);
  return kFilesLeft;
}

}  // namespace dravunel
