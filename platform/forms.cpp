/*
 * Models top-level windows and runs their event loop. A Form copies its layout's controls, then
 * keeps them as plain data. Setters change that data and then notify the Application's backend
 * through Changed and FormChanged, so the backend mirrors the model. Handle* methods take input
 * the backend reports, update the model and call the virtual On* hooks. ApplyAction turns
 * automation script actions into backend calls. Application is a process-wide singleton that runs
 * posted tasks, timers and backend waits. ShowModal nests that loop until a modal result is set.
 * Window, status, progress and hide events go to the Transcript when it is active.
 */
#include "platform/forms.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/layout.h"

namespace platform {
namespace {

// Uses the steady clock, so timer due times are not moved by wall-clock changes.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Missing layouts or controls are programming errors: the message goes to stderr and the process
// aborts.
[[noreturn]] void ProgramFault(const std::string& what) {
  std::fprintf(stderr, "kvsetup: program fault: %s\n", what.c_str());
  std::abort();
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// What the transcript shows as a control's text.
std::string TranscriptText(const Control& c) {
  switch (c.kind) {
    case ControlKind::kMemo:
      return JoinLines(c.lines);
    case ControlKind::kCheckList: {
      std::string text;
      for (size_t i = 0; i < c.items.size(); ++i) {
        if (i > 0) text += "|";
        text += (i < c.item_checked.size() && c.item_checked[i]) ? "[x] " : "[ ] ";
        text += c.items[i];
      }
      return text;
    }
    case ControlKind::kListBox:
    case ControlKind::kComboBox: {
      std::string text;
      for (size_t i = 0; i < c.items.size(); ++i) {
        if (i > 0) text += "|";
        if (static_cast<int>(i) == c.item_index) text += ">";
        text += c.items[i];
      }
      return text;
    }
    case ControlKind::kProgressBar:
      return std::to_string(c.min) + ".." + std::to_string(c.max) + " " + std::to_string(c.position);
    case ControlKind::kRadio:
    case ControlKind::kCheckBox:
      return std::string(c.checked ? "(x) " : "( ) ") + c.text;
    default:
      return c.text;
  }
}

// Writes one header line for the window and then one line per control, in layout order.
void WriteWindowEvent(const Form& form) {
  Transcript& t = Transcript::Get();
  if (!t.active()) return;
  t.Line("window " + form.name() + " " + Transcript::Quote(form.caption()) + " " +
         std::to_string(form.client_width()) + "x" + std::to_string(form.client_height()));
  for (const Control& c : form.controls()) {
    const Rect& r = c.rect;
    t.Line("  control " + c.name + " " + ControlKindName(c.kind) + " " + std::to_string(r.left) + "," +
           std::to_string(r.top) + "," + std::to_string(r.width) + "x" + std::to_string(r.height) + " " +
           (c.visible ? "visible" : "hidden") + (c.enabled ? "" : " disabled") + " " +
           Transcript::Quote(TranscriptText(c)));
  }
}

}  // namespace

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel: return "label";
    case ControlKind::kEdit: return "edit";
    case ControlKind::kMemo: return "memo";
    case ControlKind::kButton: return "button";
    case ControlKind::kRadio: return "radio";
    case ControlKind::kCheckBox: return "checkbox";
    case ControlKind::kBevel: return "bevel";
    case ControlKind::kPanel: return "panel";
    case ControlKind::kCheckList: return "checklist";
    case ControlKind::kListBox: return "listbox";
    case ControlKind::kComboBox: return "combobox";
    case ControlKind::kProgressBar: return "progressbar";
    case ControlKind::kImage: return "image";
  }
  return "?";
}

const char* ModalResultName(ModalResult result) {
  switch (result) {
    case ModalResult::kOk: return "OK";
    case ModalResult::kCancel: return "Cancel";
    case ModalResult::kYes: return "Yes";
    case ModalResult::kNo: return "No";
    case ModalResult::kAbort: return "Abort";
    case ModalResult::kRetry: return "Retry";
    case ModalResult::kIgnore: return "Ignore";
    case ModalResult::kAll: return "All";
    case ModalResult::kNone: break;
  }
  return "None";
}

// Matches case-insensitively, so "ok" finds kOk. kNone is not in the list and never matches;
// result is left untouched on failure.
bool ModalResultFromName(std::string_view name, ModalResult* result) {
  for (ModalResult r : {ModalResult::kOk, ModalResult::kCancel, ModalResult::kYes, ModalResult::kNo,
                        ModalResult::kAbort, ModalResult::kRetry, ModalResult::kIgnore, ModalResult::kAll}) {
    const std::string_view n = ModalResultName(r);
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      *result = r;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- Form

Form::Form(std::string_view layout_name) {
  const FormLayout* layout = FindLayout(layout_name);
  if (layout == nullptr) ProgramFault("no layout for form " + std::string(layout_name));
  name_ = layout->name;
  caption_ = layout->caption;
  border_ = layout->border;
  client_width_ = layout->client_width;
  client_height_ = layout->client_height;
  min_width_ = layout->min_width;
  min_height_ = layout->min_height;
  position_ = layout->position;
  key_preview_ = layout->key_preview;
  system_menu_ = layout->system_menu;
  minimize_box_ = layout->minimize_box;
  maximize_box_ = layout->maximize_box;
  font_ = layout->font;
  color_ = layout->color;
  // The controls are copied, so Realign and the setters never alter the shared layout.
  controls_ = layout->controls;
  Realign();
}

// Builds a form with no controls and no layout, and skips Realign.
Form::Form(std::string name, std::string caption, int client_width, int client_height)
    : name_(std::move(name)), caption_(std::move(caption)), client_width_(client_width), client_height_(client_height) {}

Form::~Form() {
  if (Application::Get().initialized()) Application::Get().FormDestroyed(*this);
}

Control* Form::Find(std::string_view control) {
  for (Control& c : controls_)
    if (c.name == control) return &c;
  return nullptr;
}

const Control* Form::Find(std::string_view control) const {
  for (const Control& c : controls_)
    if (c.name == control) return &c;
  return nullptr;
}

// Unlike Find, which returns null, an unknown control name here is fatal.
Control& Form::operator[](std::string_view control) {
  Control* c = Find(control);
  if (c == nullptr) ProgramFault("form " + name_ + " has no control " + std::string(control));
  return *c;
}

// Splits text into paragraphs at CRLF or LF, then wraps each one greedily at spaces. A width of 0
// or less disables wrapping. A blank paragraph yields an empty line, so "ab\r\n\r\ncd" gives
// {"ab","","cd"} and "ab\n" gives {"ab",""}.
std::vector<std::string> Form::WrapText(const Control& control, std::string_view text, int width) const {
  const FontSpec& font = FontOf(control);
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    size_t lf = text.find('\n', start);
    // At a CRLF the LF sits one past the CR, so the CR position wins. A lone LF wins only when it
    // comes before any CRLF.
    size_t brk = std::min(end, lf);
    std::string_view para = text.substr(start, brk == std::string_view::npos ? std::string_view::npos : brk - start);
    // Drops a CR left at the very end of the text, where no break was found.
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    // Greedy wrap at blanks; a word longer than the line stands alone.
    std::string line;
    size_t i = 0;
    if (para.empty()) out.emplace_back();
    while (i < para.size()) {
      size_t j = para.find(' ', i);
      std::string_view word = para.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // Nothing is broken while the line is empty, so a first word wider than the line stays on
      // its own.
      if (!line.empty() && width > 0 && TextWidthPixels(font, candidate) > width) {
        out.push_back(line);
        line = std::string(word);
      } else {
        line = candidate;
      }
      if (j == std::string_view::npos) break;
      i = j + 1;
    }
    if (!line.empty()) out.push_back(line);
    if (brk == std::string_view::npos) break;
    // Skips both characters of a CRLF, or just the LF.
    start = brk + (brk == end ? 2 : 1);
  }
  return out;
}

int Form::TextWidth(std::string_view control, std::string_view text) const {
  const Control* c = Find(control);
  // An unknown control falls back to the form's font.
  return TextWidthPixels(c != nullptr ? FontOf(*c) : font_, text);
}

void Form::Realign() {
  // Auto-sized labels that are not docked take the size of their text.
  for (Control& c : controls_) {
    // The label becomes as wide as its widest line and as tall as its line count times the line
    // height, with at least one line for empty text.
    if (c.kind == ControlKind::kLabel && c.auto_size && c.dock == Dock::kNone && !c.word_wrap) {
      std::vector<std::string> lines = WrapText(c, c.text, 0);
      int w = 0;
      for (const std::string& l : lines) w = std::max(w, TextWidthPixels(FontOf(c), l));
      c.rect.width = w;
      c.rect.height = std::max<int>(1, static_cast<int>(lines.size())) * LineHeightPixels(FontOf(c));
    }
  }
  // Docking, per parent: top and bottom first, in creation order, then client.
  auto align_children = [&](const std::string& parent, int width, int height) {
    int top = 0, bottom = height;
    for (Control& c : controls_) {
      if (c.parent != parent || !c.visible) continue;
      if (c.dock == Dock::kTop) {
        // A wrapping auto-size label's height depends on the width it is given, so it is measured
        // here.
        if (c.auto_size && c.word_wrap)
          c.rect.height = std::max<int>(1, static_cast<int>(WrapText(c, c.text, width).size())) *
                          LineHeightPixels(FontOf(c));
        c.rect = Rect{0, top, width, c.rect.height};
        top += c.rect.height;
      } else if (c.dock == Dock::kBottom) {
        bottom -= c.rect.height;
        c.rect = Rect{0, bottom, width, c.rect.height};
      }
    }
    for (Control& c : controls_) {
      if (c.parent != parent || !c.visible || c.dock != Dock::kClient) continue;
      int h = std::max(0, bottom - top);
      // Rounds down to whole items: h 230 with item_height 18 becomes 216.
      if (c.kind == ControlKind::kCheckList && c.item_height > 0) h -= h % c.item_height;  // whole items only
      c.rect = Rect{0, top, width, h};
    }
  };
  // The top level is laid out first, so each panel below is measured with the rect that pass gave
  // it.
  align_children("", client_width_, client_height_);
  for (Control& panel : controls_) {
    if (panel.kind != ControlKind::kPanel) continue;
    // A right-anchored child keeps its distance to the panel's right edge. The
    // distance is remembered the first time the panel is laid out.
    for (Control& c : controls_) {
      if (c.parent != panel.name || !c.anchor_right) continue;
      // A negative anchor_distance means it has not been recorded yet. Panel width 400 with a
      // child at left 300 and width 80 records 20; if the panel grows to 500, the child moves to
      // left 400.
      if (c.anchor_distance < 0) c.anchor_distance = panel.rect.width - (c.rect.left + c.rect.width);
      c.rect.left = panel.rect.width - c.anchor_distance - c.rect.width;
    }
    align_children(panel.name, panel.rect.width, panel.rect.height);
  }
}

void Form::Changed(const Control& control) {
  Application& app = Application::Get();
  // Before the application is initialized, changes stay in the model only.
  if (app.initialized()) app.backend().ControlChanged(*this, control);
}

void Form::FormChanged() {
  Application& app = Application::Get();
  if (app.initialized()) app.backend().FormChanged(*this);
}

void Form::SetCaption(std::string_view caption) {
  caption_ = std::string(caption);
  FormChanged();
}

void Form::SetClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
  Realign();
  FormChanged();
  // Realign may have moved any control, so every control is sent to the backend again.
  for (const Control& c : controls_) Changed(c);
}

void Form::SetBounds(int left, int top) {
  left_ = left;
  top_ = top;
  // An explicit position replaces the layout's positioning rule.
  position_ = FormPosition::kDesigned;
  FormChanged();
}

void Form::SetMinimized(bool minimized) {
  minimized_ = minimized;
  FormChanged();
}

void Form::SetText(std::string_view control, std::string_view text) {
  Control& c = (*this)[control];
  c.text = std::string(text);
  // Auto-size labels change size with their text, so the layout is redone. Controls marked status
  // also log their new text.
  if (c.auto_size) Realign();
  if (c.status && Transcript::Get().active())
    Transcript::Get().Line("status " + name_ + "." + c.name + " " + Transcript::Quote(c.text));
  Changed(c);
}

void Form::SetLines(std::string_view control, std::vector<std::string> lines) {
  Control& c = (*this)[control];
  c.lines = std::move(lines);
  Changed(c);
}

void Form::SetVisible(std::string_view control, bool visible) {
  Control& c = (*this)[control];
  c.visible = visible;
  Changed(c);
}

void Form::SetEnabled(std::string_view control, bool enabled) {
  Control& c = (*this)[control];
  c.enabled = enabled;
  Changed(c);
}

void Form::SetChecked(std::string_view control, bool checked) {
  Control& c = (*this)[control];
  // Radio buttons sharing a parent form one group, and checking one clears the others.
  if (checked && c.kind == ControlKind::kRadio) {
    for (Control& other : controls_) {
      if (&other != &c && other.kind == ControlKind::kRadio && other.parent == c.parent && other.checked) {
        other.checked = false;
        Changed(other);
      }
    }
  }
  c.checked = checked;
  Changed(c);
}

void Form::SetRect(std::string_view control, Rect rect) {
  Control& c = (*this)[control];
  c.rect = rect;
  Changed(c);
}

void Form::SetFontColor(std::string_view control, uint32_t color) {
  Control& c = (*this)[control];
  // A control that inherits the form font gets its own copy first, so only this control's color
  // changes.
  if (c.parent_font) {
    c.font = font_;
    c.parent_font = false;
  }
  c.font.color = color;
  Changed(c);
}

void Form::SetItems(std::string_view control, std::vector<std::string> items) {
  Control& c = (*this)[control];
  c.items = std::move(items);
  // New items start unchecked. The selection is kept only while it is still a valid index;
  // otherwise it becomes -1.
  c.item_checked.assign(c.items.size(), false);
  if (c.item_index >= static_cast<int>(c.items.size())) c.item_index = -1;
  Changed(c);
}

void Form::SetItemChecked(std::string_view control, int index, bool checked) {
  Control& c = (*this)[control];
  if (index < 0 || index >= static_cast<int>(c.items.size())) return;
  c.item_checked[index] = checked;
  Changed(c);
}

void Form::SetItemIndex(std::string_view control, int index) {
  Control& c = (*this)[control];
  c.item_index = index;
  Changed(c);
}

void Form::SetProgress(std::string_view control, int min, int max, int position) {
  Control& c = (*this)[control];
  c.min = min;
  c.max = max;
  // The position is clamped into range, and a max below min counts as min: min 10, max 5, position
  // 7 gives 10.
  c.position = std::clamp(position, min, std::max(min, max));
  Changed(c);
}

void Form::SetFocus(std::string_view control) {
  focused_ = std::string(control);
  Changed((*this)[control]);
}

void Form::Show() {
  // Showing twice does nothing; OnShow runs after the application has registered the form.
  if (shown_) return;
  shown_ = true;
  Application::Get().FormShown(*this);
  OnShow();
}

void Form::Hide() {
  if (!shown_) return;
  shown_ = false;
  Application::Get().FormHidden(*this);
}

// Disables every other shown, enabled form, then shows this one and runs the loop until a result
// is set. It then hides this form and re-enables only the forms it disabled itself.
ModalResult Form::ShowModal() {
  Application& app = Application::Get();
  modal_result_ = ModalResult::kNone;
  modal_ = true;
  std::vector<Form*> disabled;
  for (Form* f : app.shown_forms()) {
    if (f != this && f->enabled_) {
      f->enabled_ = false;
      f->FormChanged();
      disabled.push_back(f);
    }
  }
  Show();
  OnActivate();
  app.RunUntil([this] { return modal_result_ != ModalResult::kNone; });
  // The result stays kNone only when the loop ended because the application terminated; that case
  // reports Cancel.
  ModalResult result = modal_result_ == ModalResult::kNone ? ModalResult::kCancel : modal_result_;
  Hide();
  for (Form* f : disabled) {
    f->enabled_ = true;
    f->FormChanged();
  }
  modal_ = false;
  return result;
}

void Form::SetModalResult(ModalResult result) { modal_result_ = result; }

// OnCloseQuery can veto the close. A modal form gets Cancel unless a result is already set. The
// main form ends the application with the current exit code, and any other form is only hidden.
void Form::Close() {
  if (!OnCloseQuery()) return;
  OnClose();
  Application& app = Application::Get();
  if (modal_) {
    if (modal_result_ == ModalResult::kNone) modal_result_ = ModalResult::kCancel;
  } else if (this == app.main_form()) {
    app.Terminate(app.exit_code());
  } else {
    Hide();
  }
}

// Clicks on hidden or disabled controls, or on a disabled form, are ignored. Radio and check boxes
// change before OnClick, so the handler sees the new state. A button with its own modal_result
// overrides any result the handler set.
void Form::HandleClick(std::string_view control) {
  Control* c = Find(control);
  if (c == nullptr || !c->visible || !c->enabled || !enabled_) return;
  const std::string name = c->name;
  if (c->kind == ControlKind::kRadio) SetChecked(name, true);
  if (c->kind == ControlKind::kCheckBox) SetChecked(name, !c->checked);
  focused_ = name;
  const ModalResult result = c->modal_result;
  OnClick(name);
  if (result != ModalResult::kNone && modal_) modal_result_ = result;
}

void Form::HandleDoubleClick(std::string_view control) {
  Control* c = Find(control);
  if (c == nullptr || !c->visible || !c->enabled || !enabled_) return;
  const std::string name = c->name;
  OnDoubleClick(name);
}

void Form::HandleKey(int vk) {
  if (!enabled_) return;
  // With key preview, the form's handlers see the key first; only Esc and Enter are also passed as
  // key presses. Default handling stops if a handler hid the form, set a result or ended the
  // application.
  if (key_preview_) {
    OnKeyDown(vk);
    if (vk == kVkEscape || vk == kVkReturn) OnKeyPress(static_cast<char>(vk));
    if (!shown_ || modal_result_ != ModalResult::kNone || Application::Get().terminated()) return;
  }
  if (vk == kVkAltF4) {
    Close();
    return;
  }
  // Esc presses the first visible, enabled cancel button in control order, or does nothing.
  if (vk == kVkEscape) {
    for (const Control& c : controls_) {
      if (c.kind == ControlKind::kButton && c.is_cancel && c.visible && c.enabled) {
        HandleClick(c.name);
        return;
      }
    }
    return;
  }
  // Enter goes to a multi-line memo that wants returns, then to a focused button, then to the
  // first default button.
  if (vk == kVkReturn) {
    const Control* focus = Find(focused_);
    if (focus != nullptr && focus->kind == ControlKind::kMemo && focus->want_return) return;
    if (focus != nullptr && focus->kind == ControlKind::kButton && focus->visible && focus->enabled) {
      HandleClick(focus->name);
      return;
    }
    for (const Control& c : controls_) {
      if (c.kind == ControlKind::kButton && c.is_default && c.visible && c.enabled) {
        HandleClick(c.name);
        return;
      }
    }
  }
}

// Input reported by the backend is stored first and then passed to the hook, so the hook reads the
// new value.
void Form::HandleTextChanged(std::string_view control, std::string_view text) {
  Control* c = Find(control);
  if (c == nullptr) return;
  c->text = std::string(text);
  Changed(*c);
  OnTextChanged(c->name);
}

void Form::HandleItemCheck(std::string_view control, int index, bool checked) {
  Control* c = Find(control);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size()) || !c->enabled) return;
  c->item_checked[index] = checked;
  Changed(*c);
  OnItemCheck(c->name, index);
}

void Form::HandleItemSelect(std::string_view control, int index) {
  Control* c = Find(control);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->item_index = index;
  Changed(*c);
  OnItemSelect(c->name, index);
}

// Only records what the backend measured; nothing is sent back to it.
void Form::HandleMeasured(int left, int top, int outer_width, int outer_height) {
  left_ = left;
  top_ = top;
  outer_width_ = outer_width;
  outer_height_ = outer_height;
}

void Form::HandleResized(int client_width, int client_height) {
  client_width_ = client_width;
  client_height_ = client_height;
  Realign();
  for (const Control& c : controls_) Changed(c);
}

// Each verb returns false when its target is missing, hidden, disabled or of the wrong kind, and
// true once the backend has been asked to act.
bool Form::ApplyAction(const Action& a) {
  UiBackend& backend = Application::Get().backend();
  auto control = [&](const std::string& name) -> const Control* {
    const Control* c = Find(name);
    return (c != nullptr && c->visible) ? c : nullptr;
  };
  if (a.verb == "click" || a.verb == "dblclick") {
    const Control* c = control(a.arg);
    if (c == nullptr || !c->enabled) return false;
    if (a.verb == "click")
      backend.Click(*this, *c);
    else
      backend.DoubleClick(*this, *c);
    return true;
  }
  if (a.verb == "type") {
    const Control* c = control(a.arg);
    if (c == nullptr || c->kind != ControlKind::kEdit || !c->enabled) return false;
    backend.TypeText(*this, *c, Utf8ToUiText(a.rest));
    return true;
  }
  if (a.verb == "key") {
    int vk = 0;
    if (a.arg == "Esc") vk = kVkEscape;
    else if (a.arg == "Enter") vk = kVkReturn;
    else if (a.arg == "F1") vk = kVkF1;
    else if (a.arg == "Alt+F4") vk = kVkAltF4;
    else return false;
    backend.PressKey(*this, vk);
    return true;
  }
  // "close" only counts when it has no argument.
  if (a.verb == "close" && a.arg.empty()) {
    backend.CloseForm(*this);
    return true;
  }
  // Only the first visible check list is used. "check 2 on" checks item index 1, and the state
  // must be exactly "on" or "off".
  if (a.verb == "check") {
    // check <n> on|off: item n (from 1) of the form's check list.
    for (const Control& c : controls_) {
      if (c.kind != ControlKind::kCheckList || !c.visible) continue;
      char* end = nullptr;
      long n = std::strtol(a.arg.c_str(), &end, 10);
      std::string state = a.rest.size() > a.arg.size() ? a.rest.substr(a.arg.size() + 1) : "";
      if (a.arg.empty() || *end != '\0' || n < 1 || n > static_cast<long>(c.items.size())) return false;
      if (state != "on" && state != "off") return false;
      backend.CheckItem(*this, c, static_cast<int>(n - 1), state == "on");
      return true;
    }
    return false;
  }
  // A button word (OK, Cancel...) presses the visible button of that caption
  // or name, else the one that closes the window with that result, whatever
  // language its caption is in ("Cancel" presses "Отмена").
  if (a.arg.empty()) {
    // The word as the answers file writes it ("Cancel", not "cancel").
    ModalResult wanted = ModalResult::kNone;
    // The word must be spelled exactly as ModalResultName writes it, so "cancel" can still match a
    // caption or name but never a result.
    if (ModalResult r; ModalResultFromName(a.verb, &r) && a.verb == ModalResultName(r)) wanted = r;
    const Control* by_result = nullptr;
    for (const Control& c : controls_) {
      if (c.kind != ControlKind::kButton || !c.visible) continue;
      std::string caption;
      // Ampersands are stripped, so a caption "&OK" matches the word "OK".
      for (char ch : c.text)
        if (ch != '&') caption += ch;
      if (caption == a.verb || c.name == a.verb) {
        if (!c.enabled) return false;
        backend.Click(*this, c);
        return true;
      }
      // The first button carrying the wanted result is kept as a fallback, used only when no
      // caption or name matched.
      if (wanted != ModalResult::kNone && c.modal_result == wanted && by_result == nullptr) by_result = &c;
    }
    if (by_result != nullptr) {
      if (!by_result->enabled) return false;
      backend.Click(*this, *by_result);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- Application

Application& Application::Get() {
  // Never destroyed: the backend goes in Reset, called by the program before it
  // returns, while everything it uses still exists (not in the static
  // destructors' order).
  static Application* app = new Application;
  return *app;
}

void Application::InitializeWith(std::unique_ptr<UiBackend> backend) { backend_ = std::move(backend); }

// Drops the backend and all per-run state; timer ids keep counting from where they were.
void Application::Reset() {
  backend_.reset();
  shown_.clear();
  main_ = nullptr;
  posted_.clear();
  timers_.clear();
  terminated_ = false;
  exit_code_ = 0;
  refuse_session_end_ = false;
  title_.clear();
}

void Application::SetTitle(std::string_view title) {
  title_ = std::string(title);
  if (backend_) backend_->SetTitle(title_);
}

// The predicate never finishes, so only Terminate ends this loop.
int Application::Run(Form& main) {
  main_ = &main;
  main.Show();
  RunUntil([] { return false; });
  return exit_code_;
}

// Wakes the backend so a blocked wait returns and the loop sees terminated_.
void Application::Terminate(int exit_code) {
  exit_code_ = exit_code;
  terminated_ = true;
  if (backend_) backend_->Wake();
}

void Application::ProcessMessages() {
  if (!backend_) return;
  backend_->Pump();
  RunPending();
}

void Application::Post(std::function<void()> task) {
  posted_.push_back(std::move(task));
  if (backend_) backend_->Wake();
}

int Application::SetTimer(int ms, std::function<void()> task) {
  const int id = next_timer_++;
  timers_.push_back(Timer{id, NowMs() + ms, std::move(task)});
  if (backend_) backend_->Wake();
  return id;
}

void Application::KillTimer(int id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
                timers_.end());
}

void Application::SetCursor(Cursor cursor) {
  if (backend_) backend_->SetCursor(cursor);
}

// Runs at most one task per call, with posted tasks ahead of timers and timers in list order. Each
// task is moved out and removed before it runs, so it can post or kill timers safely.
bool Application::RunPending() {
  if (!posted_.empty()) {
    std::function<void()> task = std::move(posted_.front());
    posted_.erase(posted_.begin());
    task();
    return true;
  }
  const int64_t now = NowMs();
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].due_ms <= now) {
      std::function<void()> task = std::move(timers_[i].task);
      timers_.erase(timers_.begin() + static_cast<long>(i));
      task();
      return true;
    }
  }
  return false;
}

// Returns -1 when there are no timers and 0 when one is already due.
int Application::NextTimerDelay() const {
  if (timers_.empty()) return -1;
  int64_t due = timers_.front().due_ms;
  for (const Timer& t : timers_) due = std::min(due, t.due_ms);
  return static_cast<int>(std::max<int64_t>(0, due - NowMs()));
}

// The condition is checked again after pending work, since a task may have finished it. Waiting
// with no window to wait on is fatal.
void Application::RunUntil(const std::function<bool()>& done) {
  while (!terminated_ && !done()) {
    if (RunPending()) continue;
    if (terminated_ || done()) break;
    Form* front = FrontForm();
    if (front == nullptr) ProgramFault("the program waits for input with no window shown");
    backend_->WaitInput(*front, NextTimerDelay());
  }
}

void Application::FormShown(Form& form) {
  // Re-showing a form moves it to the end of the shown list instead of adding a duplicate.
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
  shown_.push_back(&form);
  if (!form.Find(form.focused()) ) {
    // Initial focus: the first enabled tab stop, unless the program chose one.
    const Control* first = nullptr;
    // Picks the visible, enabled control with the lowest non-negative tab_order.
    for (const Control& c : form.controls())
      if (c.tab_order >= 0 && c.visible && c.enabled && (first == nullptr || c.tab_order < first->tab_order))
        first = &c;
    if (first != nullptr) form.HandleFocus(first->name);
  }
  // Message boxes are left out of the window transcript.
  if (form.name() != "TMessageForm") WriteWindowEvent(form);
  if (backend_) backend_->FormShown(form);
}

void Application::FormHidden(Form& form) {
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
  Transcript& t = Transcript::Get();
  if (t.active() && form.name() != "TMessageForm") {
    // Final progress bar states are logged before the hide line.
    for (const Control& c : form.controls())
      if (c.kind == ControlKind::kProgressBar)
        t.Line("progress " + form.name() + "." + c.name + " max=" + std::to_string(c.max) +
               " position=" + std::to_string(c.position));
    t.Line("hide " + form.name());
  }
  if (backend_) backend_->FormHidden(form);
}

void Application::FormDestroyed(Form& form) {
  shown_.erase(std::remove(shown_.begin(), shown_.end(), &form), shown_.end());
  if (main_ == &form) main_ = nullptr;
  if (backend_) backend_->FormDestroyed(form);
}

// Logs the exit code, closes the transcript and flushes every C stream. _Exit then ends the
// process without running destructors or atexit handlers.
void Application::Abandon(int exit_code, std::string_view why) {
  Transcript& t = Transcript::Get();
  if (!why.empty()) std::fprintf(stderr, "kvsetup: %.*s\n", static_cast<int>(why.size()), why.data());
  t.Line("exit " + std::to_string(exit_code));
  t.Close();
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace platform
