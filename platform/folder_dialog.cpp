/*
 * Runs a modal folder picker and a simpler file-name dialog, both built on Form layouts, behind
 * ShowFolderDialog and ShowOpenFileDialog. FolderDialog keeps the folder on display in current_
 * and its ancestor parts in tree_parts_. Navigate rebuilds the tree, file and drive lists from
 * them, and TreeItemPath turns a tree row back into a path. Selecting rows only fills the DirEdit
 * field; double-clicks and the drive list navigate. OkClick resolves and checks the field's text
 * before setting chosen_ and the OK result. ApplyAction lets automation answers drive either
 * dialog with plain words or folder names.
 */
#include <algorithm>
#include <cctype>

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_texts.h"

namespace platform {
namespace {

// Absolute means drive-rooted ("C:\x" or "C:/x"), rooted at '/', or starting with two backslashes;
// "C:" alone or "a\b" counts as relative, so OkClick joins it onto the current folder.
bool IsAbsolute(std::string_view p) {
  return (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) || (!p.empty() && p[0] == '/') ||
         (p.size() >= 2 && p[0] == '\\' && p[1] == '\\');
}

// "C:\a\b" -> {"C:\", "a", "b"}; a host path "/a/b" -> {"/", "a", "b"}.
std::vector<std::string> SplitFolder(const std::string& folder) {
  std::vector<std::string> parts;
  size_t i = 0;
  if (folder.size() >= 2 && folder[1] == ':') {
    parts.push_back(folder.substr(0, 2) + "\\");
    i = 2;
  } else if (!folder.empty() && folder[0] == '/') {
    parts.push_back("/");
  }
  std::string part;
  for (; i < folder.size(); ++i) {
    const char c = folder[i];
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Joins the first count parts, using '/' when the root is "/" and '\' otherwise, and never
// doubling the root's own separator: {"C:\","a","b"} with count 3 gives "C:\a\b". A count of 0 or
// empty parts gives "".
std::string JoinFolder(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i == 0) {
      path = parts[0];
    } else {
      const char sep = path.front() == '/' ? '/' : '\\';
      if (path.back() != sep) path += sep;
      path += parts[i];
    }
  }
  return path;
}

class FolderDialog final : public Form {
 public:
  explicit FolderDialog(std::string_view caption) : Form("TSelectDirDlg") {
    SetCaption(caption.empty() ? GetToolkitText(ToolkitText::kFolderCaption) : std::string(caption));
    SetText("DirLabel", GetToolkitText(ToolkitText::kFolderNameLabel));
    SetText("DirListLabel", GetToolkitText(ToolkitText::kFolderTreeLabel));
    SetText("FileListLabel", GetToolkitText(ToolkitText::kFolderFilesLabel));
    SetText("DriveLabel", GetToolkitText(ToolkitText::kFolderDrivesLabel));
    SetText("NetworkButton", GetToolkitText(ToolkitText::kFolderNetworkButton));
    SetText("CancelButton", GetToolkitText(ToolkitText::kStdButtonCancel));
  }

  // Shows `folder` (the nearest existing folder on its way) as the current one.
  void Navigate(const std::string& folder) {
    std::vector<std::string> parts = SplitFolder(folder);
    size_t keep = parts.size();
    while (keep > 1 && !DirectoryExists(JoinFolder(parts, keep))) --keep;
    current_ = JoinFolder(parts, keep);
    parts.resize(keep);
    // The tree: the path's folders, then the current folder's subfolders, indented.
    std::vector<std::string> tree;
    // Ancestor i is indented 2*i spaces and sits at row i, so a row index below tree_parts_.size()
    // maps straight to a path prefix in TreeItemPath.
    for (size_t i = 0; i < parts.size(); ++i) tree.push_back(std::string(i * 2, ' ') + parts[i]);
    std::vector<std::string> subfolders, files;
    for (const std::string& name : ListDirectory(current_)) {
      // A separator is added only when current_ does not already end in one, as a root such as
      // "C:\" does.
      const std::string path = JoinFolder(parts, parts.size()) + (current_.back() == '\\' || current_.back() == '/' ? "" : current_.front() == '/' ? "/" : "\\") + name;
      if (DirectoryExists(path))
        subfolders.push_back(name);
      else
        files.push_back(name);
    }
    // Names are compared after code-page lowering, so sorting ignores case.
    auto less = [](const std::string& a, const std::string& b) { return LowerCp1251(a) < LowerCp1251(b); };
    std::sort(subfolders.begin(), subfolders.end(), less);
    std::sort(files.begin(), files.end(), less);
    // Subfolders are indented one level deeper than the current folder, which is the last ancestor
    // row.
    for (const std::string& s : subfolders) tree.push_back(std::string(parts.size() * 2, ' ') + s);
    tree_parts_ = parts;
    SetItems("DirList", tree);
    // Highlights the current folder's row, the last of the ancestors.
    SetItemIndex("DirList", static_cast<int>(parts.size()) - 1);
    SetItems("FileList", files);
    std::vector<std::string> drives = LogicalDrives();
    int drive_index = -1;
    // The drive whose entry starts with current_'s first letter, uppercased, is selected; if none
    // matches, -1 leaves the drive list with no selection.
    for (size_t i = 0; i < drives.size(); ++i)
      if (!current_.empty() && std::toupper(static_cast<unsigned char>(current_[0])) == drives[i][0])
        drive_index = static_cast<int>(i);
    SetItems("DriveList", drives);
    SetItemIndex("DriveList", drive_index);
  }

  // An empty folder starts at the process's current directory and shows that in the edit.
  // Otherwise the edit keeps the caller's text, even when Navigate fell back to an ancestor.
  void Start(const std::string& folder) {
    Navigate(folder.empty() ? CurrentDirectory() : folder);
    SetText("DirEdit", folder.empty() ? current_ : folder);
  }

  const std::string& chosen() const { return chosen_; }

  // Standard automation verbs pass through unchanged. "OK" and "Cancel" press those buttons, and
  // any other line is treated as a folder name: it is typed into DirEdit and then OK is clicked,
  // failing if the typing fails.
  bool ApplyAction(const Action& a) override {
    static const char* const kVerbs[] = {"click", "dblclick", "type", "key", "close", "check"};
    for (const char* v : kVerbs)
      if (a.verb == v) return Form::ApplyAction(a);
    if (a.line == "Cancel") return Form::ApplyAction(ParseAction("click CancelButton"));
    if (a.line == "OK") return Form::ApplyAction(ParseAction("click OKButton"));
    // A folder: typed into the name field, then OK.
    if (!Form::ApplyAction(ParseAction("type DirEdit " + a.line))) return false;
    return Form::ApplyAction(ParseAction("click OKButton"));
  }

 protected:
  void OnClick(const std::string& control) override {
    if (control == "OKButton") {
      OkClick();
    } else if (control == "NetworkButton") {
      // When the network-drive dialog reports success, navigating to the same folder rebuilds the
      // lists so a new drive can show up.
      if (ConnectNetworkDriveDialog(0)) Navigate(current_);
    }
  }
  void OnDoubleClick(const std::string& control) override {
    if (control == "DirList") OpenTreeItem((*this)["DirList"].item_index);
  }
  void OnItemSelect(const std::string& control, int index) override {
    if (control == "DriveList") {
      // Appending a backslash to the drive entry gives its root folder.
      const std::string drive = (*this)["DriveList"].items[index] + "\\";
      Navigate(drive);
      SetText("DirEdit", current_);
    } else if (control == "DirList") {
      // A single selection only fills the edit; the view changes on double-click or drive choice.
      SetText("DirEdit", TreeItemPath(index));
    }
  }

 private:
  // Rows that are out of range give current_. Ancestor rows give their prefix, and subfolder rows
  // lose their indent and are appended. With tree_parts_ {"C:\","a"}, row 1 gives "C:\a" and row 2
  // "    b" gives "C:\a\b".
  std::string TreeItemPath(int index) const {
    const Control* list = Find("DirList");
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->items.size())) return current_;
    if (index < static_cast<int>(tree_parts_.size())) return JoinFolder(tree_parts_, index + 1);
    std::string name = list->items[index];
    name.erase(0, name.find_first_not_of(' '));
    std::vector<std::string> parts = tree_parts_;
    parts.push_back(name);
    return JoinFolder(parts, parts.size());
  }
  void OpenTreeItem(int index) {
    const std::string path = TreeItemPath(index);
    Navigate(path);
    SetText("DirEdit", current_);
  }
  void OkClick() {
    std::string folder = (*this)["DirEdit"].text;
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    while (!folder.empty() && folder.front() == ' ') folder.erase(0, 1);
    // Blank input does nothing and leaves the dialog open.
    if (folder.empty()) return;
    if (!IsAbsolute(folder)) folder = JoinPath(current_, folder);
    if (!DirectoryExists(folder)) {
      // A missing folder is only confirmed here, not created. On Yes, chosen_ holds a path that
      // does not exist yet.
      const ModalResult r = ShowMessageForm(GetToolkitText(ToolkitText::kFolderCreateQuestion), "",
                                            MsgKind::kConfirmation, kBtnYes | kBtnNo);
      if (r != ModalResult::kYes) return;  // the dialog stays open
    }
    chosen_ = folder;
    SetModalResult(ModalResult::kOk);
  }

  // The folder whose contents are listed, always an existing one or a root.
  std::string current_;
  // The ancestor parts of current_, kept so tree rows can be turned back into paths.
  std::vector<std::string> tree_parts_;
  // Set only by OkClick; read after ShowModal returns OK.
  std::string chosen_;
};

class OpenDialog final : public Form {
 public:
  explicit OpenDialog(std::string_view title) : Form("TOpenDialog") {
    if (!title.empty()) SetCaption(title);
    SetText("CancelButton", GetToolkitText(ToolkitText::kStdButtonCancel));
  }
  // Same word mapping as the folder dialog, minus "check"; other lines are typed into FileEdit.
  bool ApplyAction(const Action& a) override {
    static const char* const kVerbs[] = {"click", "dblclick", "type", "key", "close"};
    for (const char* v : kVerbs)
      if (a.verb == v) return Form::ApplyAction(a);
    if (a.line == "Cancel") return Form::ApplyAction(ParseAction("click CancelButton"));
    if (a.line == "OK") return Form::ApplyAction(ParseAction("click OKButton"));
    if (!Form::ApplyAction(ParseAction("type FileEdit " + a.line))) return false;
    return Form::ApplyAction(ParseAction("click OKButton"));
  }
};

}  // namespace

// folder is both the start folder and the result; it is left untouched unless the user confirms
// with OK.
bool ShowFolderDialog(std::string_view caption, std::string& folder) {
  FolderDialog dialog(caption);
  dialog.Start(folder);
  if (dialog.ShowModal() != ModalResult::kOk) return false;
  folder = dialog.chosen();
  return true;
}

// The unnamed filter argument is ignored. The edit starts with chosen, or initial_dir when chosen
// is empty. Cancel or an empty name returns false and leaves chosen unchanged.
bool ShowOpenFileDialog(std::string_view title, std::string_view, std::string_view initial_dir,
                        std::string& chosen) {
  OpenDialog dialog(title);
  dialog.SetText("FileEdit", chosen.empty() ? std::string(initial_dir) : chosen);
  if (dialog.ShowModal() != ModalResult::kOk) return false;
  std::string name = dialog["FileEdit"].text;
  if (name.empty()) return false;
  chosen = name;
  return true;
}

}  // namespace platform
