// Form windows and their controls: creation from the Form's data, the window
// procedures that turn input into the Form's Handle* calls, and the updates
// that follow the program's changes.
#include "platform/win32/ui_win32_internal.h"

#include <commctrl.h>

#include <algorithm>
#include <set>

namespace platform::win32ui {
namespace {

// IsFormWindow compares window class names against this one, so it tells form windows apart from
// every other top-level window.
constexpr wchar_t kFormClass[] = L"KvSetupForm";
constexpr wchar_t kPanelClass[] = L"KvSetupPanel";
// A combo box's window height is its field plus this much, because the drop-down list is part of
// the window's size.
constexpr int kComboDropHeight = 200;  // the drop-down list below a combo box's field

// Never destroyed: the backend, which the application object holds, closes
// its windows during the program's exit, after the statics of this file may
// be gone.
std::set<FormWindow*>& LiveForms() {
  // Holds every FormWindow that still has a window. Entries are added in CreateFormWindow and
  // removed in WM_NCDESTROY. FormWindowOf only trusts a pointer read from a window if it is found
  // here.
  static auto* forms = new std::set<FormWindow*>;
  return *forms;
}

// Set at WM_NCCREATE and reset to 0 at WM_NCDESTROY, so it reads nullptr before creation and after
// destruction.
FormWindow* FormData(HWND hwnd) { return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }
ControlWindow* ControlData(HWND hwnd) {
  return reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool IsFormWindow(HWND hwnd) {
  wchar_t name[32] = {};
  return GetClassNameW(hwnd, name, 32) > 0 && lstrcmpW(name, kFormClass) == 0;
}

// The buffer holds the text plus its terminator. It is then cut to the count that GetWindowTextW
// actually copied, which may be smaller than the length it reported.
std::wstring WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), n + 1)));
  return text;
}

// A memo's lines are joined with CRLF, as a multi-line edit expects. {"a","b"} gives "a\r\nb",
// with no trailing break; no lines gives "".
std::string ShownText(const Control& c) {
  if (c.kind != ControlKind::kMemo) return c.text;
  std::string text;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += c.lines[i];
  }
  return text;
}

// The painted control under a point of `parent` ("" or a panel), topmost first.
const Control* PaintedAt(const Form& form, const std::string& parent, int x, int y) {
  const auto& controls = form.controls();
  // The list is walked from the end, because later controls are painted on top and should take the
  // click. Disabled controls are skipped, so clicks fall through to whatever lies below them.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    const Control& c = *it;
    if (c.parent != parent || !c.visible || !c.enabled || !IsPaintedControl(c.kind)) continue;
    if (x >= c.rect.left && x < c.rect.left + c.rect.width && y >= c.rect.top && y < c.rect.top + c.rect.height)
      return &c;
  }
  return nullptr;
}

// Mouse input on a form or panel reaches the painted control under it.
bool PaintedMouse(FormWindow& fw, const std::string& parent, UINT msg, LPARAM lp) {
  if (fw.form == nullptr) return false;
  // The coordinates are signed client coordinates of the form or panel that got the message. They
  // match the rectangles of controls whose parent is that window.
  const Control* c = PaintedAt(*fw.form, parent, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
  if (c == nullptr) return false;
  // The name is copied before the handler runs, since the handler may change the form's controls
  // and leave `c` dangling.
  const std::string name = c->name;
  if (msg == WM_LBUTTONUP) fw.form->HandleClick(name);
  else if (msg == WM_LBUTTONDBLCLK) fw.form->HandleDoubleClick(name);
  // Returning true for any hit keeps DefWindowProc from seeing input that landed on a painted
  // control.
  return true;
}

// Messages that controls send to their parent; a panel passes them on.
bool IsParentNotification(UINT msg) {
  // Panels send these on to the form window, so controls on a panel are handled by the same code
  // as controls on the form.
  return msg == WM_COMMAND || msg == WM_DRAWITEM || msg == WM_MEASUREITEM || msg == WM_CTLCOLORSTATIC ||
         msg == WM_CTLCOLORBTN || msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
}

LRESULT OnCommand(FormWindow& fw, WPARAM wp, LPARAM lp) {
  // lParam is the sending control's window. Menu and accelerator commands carry no control window,
  // so they find nothing here.
  ControlWindow* cw = fw.WindowByHandle(reinterpret_cast<HWND>(lp));
  if (cw == nullptr || fw.form == nullptr) return 0;
  Form& form = *fw.form;
  const std::string name = cw->name;
  const int code = HIWORD(wp);
  // The flag is set while UpdateControl, UpdateForm or kMsgSelect change windows themselves, so
  // the notifications those changes cause do not come back as input.
  if (fw.updating) {
    // The program's own change: remember what the window shows, no event.
    return 0;
  }
  switch (code) {
    case BN_CLICKED: {
      const Control* c = form.Find(name);
      // Radio buttons and check boxes are created without the automatic styles, so the click does
      // not toggle them. The form decides the new state, and UpdateControl then sets the check.
      if (c != nullptr && (c->kind == ControlKind::kButton || c->kind == ControlKind::kRadio ||
                           c->kind == ControlKind::kCheckBox))
        form.HandleClick(name);
      break;
    }
    case BN_DOUBLECLICKED:
    case LBN_DBLCLK: {
      const Control* c = form.Find(name);
      if (c == nullptr) break;
      const bool list = c->kind == ControlKind::kListBox || c->kind == ControlKind::kCheckList;
      // Notification codes of buttons and list boxes overlap, so the control's kind decides.
      // LBN_DBLCLK counts only from a list, and BN_DOUBLECLICKED only from a non-list.
      if ((code == LBN_DBLCLK) == list) form.HandleDoubleClick(name);
      break;
    }
    case EN_CHANGE: {
      const Control* c = form.Find(name);
      if (c == nullptr || c->kind != ControlKind::kEdit) break;
      // This tells kMsgType whether the typed text produced EN_CHANGE. shown_text takes the new
      // text, so the next UpdateControl with the same text leaves the caret where it is.
      cw->edit_changed = true;
      const std::string text = Narrow(WindowText(cw->hwnd));
      cw->shown_text = text;
      form.HandleTextChanged(name, text);
      break;
    }
    case LBN_SELCHANGE: {  // also CBN_SELCHANGE
      const Control* c = form.Find(name);
      if (c == nullptr) break;
      const bool combo = c->kind == ControlKind::kComboBox;
      if (!combo && c->kind != ControlKind::kListBox && c->kind != ControlKind::kCheckList) break;
      const int index = static_cast<int>(SendMessageW(cw->hwnd, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
      // A negative index means no selection (the list's error value), and no event is raised for
      // it.
      if (index >= 0) form.HandleItemSelect(name, index);
      break;
    }
    default:
      break;
  }
  return 0;
}

LRESULT OnCtlColor(FormWindow& fw, UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
  *handled = false;
  if (fw.form == nullptr) return 0;
  ControlWindow* cw = fw.WindowByHandle(reinterpret_cast<HWND>(lp));
  const Control* c = cw != nullptr ? fw.form->Find(cw->name) : nullptr;
  if (c == nullptr) return 0;
  HDC dc = reinterpret_cast<HDC>(wp);
  if (c->kind == ControlKind::kMemo || c->kind == ControlKind::kEdit) {
    // A read-only edit asks as a static; it keeps the window colour.
    if (msg != WM_CTLCOLORSTATIC) return 0;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, ColorOf(fw.form->FontOf(*c).color));
    *handled = true;
    // System colour brushes belong to the system, and cached brushes to BrushFor, so the caller
    // deletes neither.
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  if (c->kind == ControlKind::kRadio || c->kind == ControlKind::kCheckBox || c->kind == ControlKind::kButton) {
    SetTextColor(dc, ColorOf(fw.form->FontOf(*c).color));
    SetBkColor(dc, ColorOf(fw.form->color()));
    *handled = true;
    // Buttons, radios and check boxes take the form's colour behind their text, so they blend with
    // the form's own background.
    return reinterpret_cast<LRESULT>(BrushFor(fw.form->color()));
  }
  return 0;
}

LRESULT FormProcBody(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  FormWindow* fw = FormData(hwnd);
  // CreateFormWindow passes its FormWindow as the creation parameter. Storing it here makes it
  // available to every later message of this window.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    fw = static_cast<FormWindow*>(cs->lpCreateParams);
    fw->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fw));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Messages that come before WM_NCCREATE (WM_GETMINMAXINFO is sent first) or after WM_NCDESTROY
  // have no data and get default handling.
  if (fw == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    // This is the last message of the window. The FormWindow leaves the live set and the Form
    // loses its pointer before the object and its ControlWindows are freed.
    LiveForms().erase(fw);
    if (fw->form != nullptr) fw->form->backend_data = nullptr;
    delete fw;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  Form* form = fw->form;
  switch (msg) {
    case WM_ERASEBKGND: {
      if (form == nullptr) break;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, BrushFor(form->color()));
      // Returning 1 tells Windows the background is erased, so the class brush is not used.
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // WS_CLIPCHILDREN keeps this painting off the controls that have windows; those paint
      // themselves.
      if (form != nullptr) PaintControls(*form, "", dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      return OnCommand(*fw, wp, lp);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      bool handled = false;
      LRESULT r = OnCtlColor(*fw, msg, wp, lp, &handled);
      if (handled) return r;
      break;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // Found by id, not by window handle. For an owner-drawn list this is sent while
      // CreateWindowExW is still running, before the ControlWindow's handle is stored.
      ControlWindow* cw = fw->WindowById(static_cast<int>(mi->CtlID));
      const Control* c = (cw != nullptr && form != nullptr) ? form->Find(cw->name) : nullptr;
      if (c == nullptr) break;
      // Every item of an owner-drawn fixed list gets this height, for example 16 for 16-pixel
      // rows.
      mi->itemHeight = static_cast<UINT>(c->item_height);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      ControlWindow* cw = fw->WindowById(static_cast<int>(di->CtlID));
      const Control* c = (cw != nullptr && form != nullptr) ? form->Find(cw->name) : nullptr;
      // Only check lists are owner-drawn, so any other sender is left to the default handling.
      if (c == nullptr || c->kind != ControlKind::kCheckList) break;
      DrawCheckListItem(*form, *c, *di);
      return TRUE;
    }
    case WM_GETMINMAXINFO: {
      if (form == nullptr || form->border() != BorderStyle::kSizeable) break;
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      // These minimums are outer window sizes, because the track size covers the frame. A value of
      // 0 keeps the system's minimum.
      if (form->min_width() > 0) mmi->ptMinTrackSize.x = form->min_width();
      if (form->min_height() > 0) mmi->ptMinTrackSize.y = form->min_height();
      return 0;
    }
    case WM_SIZE:
      // UpdateForm sets `updating` while it resizes, so the program's own size change is not
      // reported back as a user resize. The form also hears only of sizes that differ from its
      // own.
      if (form != nullptr && form->border() == BorderStyle::kSizeable && wp != SIZE_MINIMIZED && !fw->updating) {
        const int w = LOWORD(lp), h = HIWORD(lp);
        if (w != form->client_width() || h != form->client_height()) form->HandleResized(w, h);
      }
      return 0;
    case WM_ACTIVATE:
      // Only a real activation counts: not a deactivation, and not one of a minimized window (high
      // word nonzero).
      if (form != nullptr && LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
        // Back to the control that had the focus, as a dialog does.
        if (!form->focused().empty()) FocusControl(*fw, form->focused());
        // The first activation after creation is only marked here. Later ones call HandleActivate.
        if (fw->activated_once) {
          form->HandleActivate();
        } else {
          fw->activated_once = true;
        }
        return 0;
      }
      break;
    case WM_CLOSE:
      // Returning without DefWindowProc keeps the window from being destroyed here; Form::Close
      // decides what happens.
      if (form != nullptr) form->Close();
      return 0;
    case WM_QUERYENDSESSION:
      // The installation must not be cut off half-way.
      return Application::Get().refuse_session_end() ? FALSE : TRUE;
    case WM_SETCURSOR:
      // DefWindowProc of a child asks its parent first, so this busy cursor covers the form's
      // controls too.
      if (BusyCursor()) {
        SetCursor(LoadCursorW(nullptr, SystemResource(IDC_WAIT)));
        return TRUE;
      }
      break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (PaintedMouse(*fw, "", msg, lp)) return 0;
      break;
    case kMsgType: {
      if (fw->typed.empty() || form == nullptr) return 0;
      // The entry is copied out before pop_front destroys it. One kMsgType message consumes one
      // queued text.
      auto [id, text] = fw->typed.front();
      fw->typed.pop_front();
      ControlWindow* cw = fw->WindowById(id);
      if (cw == nullptr) return 0;
      // As a person does it: into the field, select everything, type.
      SetFocus(cw->hwnd);
      SendMessageW(cw->hwnd, EM_SETSEL, 0, -1);
      cw->edit_changed = false;
      // EM_REPLACESEL sends EN_CHANGE through WM_COMMAND before it returns, so edit_changed shows
      // whether the edit reported the change. TRUE makes the change undoable.
      SendMessageW(cw->hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
      // Typing what the field already holds changes nothing the control
      // reports; the form still hears of the typing.
      if (!cw->edit_changed && fw->form != nullptr) fw->form->HandleTextChanged(cw->name, Narrow(text));
      return 0;
    }
    case kMsgSelect: {
      ControlWindow* cw = fw->WindowById(static_cast<int>(wp));
      if (cw == nullptr || form == nullptr) return 0;
      const Control* c = form->Find(cw->name);
      if (c == nullptr) return 0;
      SetFocus(cw->hwnd);
      // The flag is set around the selection call. HandleItemSelect then runs exactly once, below,
      // with the requested index; a negative one clears the selection.
      fw->updating = true;
      SendMessageW(cw->hwnd, c->kind == ControlKind::kComboBox ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(lp), 0);
      fw->updating = false;
      // fw->form is read again because SetFocus above already ran HandleFocus through the
      // control's WM_SETFOCUS.
      if (fw->form != nullptr) fw->form->HandleItemSelect(cw->name, static_cast<int>(lp));
      return 0;
    }
    case kMsgClick: {
      ControlWindow* cw = fw->WindowById(static_cast<int>(wp));
      if (cw == nullptr || form == nullptr) return 0;
      const std::string name = cw->name;
      SetFocus(cw->hwnd);
      if (fw->form != nullptr) fw->form->HandleClick(name);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Any exception from a handler is kept for the message loop, and the message returns 0.
  return Guarded([&] { return FormProcBody(hwnd, msg, wp, lp); });
}

LRESULT PanelProcBody(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlWindow* cw = ControlData(hwnd);
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    // Only panels get their ControlWindow through the creation parameter; CreateControl passes
    // nullptr for other kinds.
    cw = static_cast<ControlWindow*>(cs->lpCreateParams);
    cw->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cw));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (cw == nullptr || cw->owner == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  FormWindow& fw = *cw->owner;
  if (IsParentNotification(msg) && fw.hwnd != nullptr) return SendMessageW(fw.hwnd, msg, wp, lp);
  switch (msg) {
    // WM_PAINT fills the whole client area, so skipping the erase avoids painting it twice.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const Control* panel = fw.form != nullptr ? fw.form->Find(cw->name) : nullptr;
      if (panel != nullptr) {
        RECT r;
        GetClientRect(hwnd, &r);
        PaintPanel(*fw.form, *panel, dc, r);
        // The painted controls whose parent is this panel are drawn in its coordinates, after its
        // face and frame.
        PaintControls(*fw.form, cw->name, dc);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (BusyCursor()) {
        SetCursor(LoadCursorW(nullptr, SystemResource(IDC_WAIT)));
        return TRUE;
      }
      break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (PaintedMouse(fw, cw->name, msg, lp)) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Guarded([&] { return PanelProcBody(hwnd, msg, wp, lp); });
}

// The standard controls, subclassed: focus changes reach the form, and a
// click on a check list item's box checks it.
LRESULT ControlProcBody(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlWindow* cw = ControlData(hwnd);
  // A window that is not subclassed, or whose subclassing was undone at WM_NCDESTROY, gets only
  // default handling.
  if (cw == nullptr || cw->base_proc == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  const WNDPROC base = cw->base_proc;
  FormWindow* fw = cw->owner;
  Form* form = fw != nullptr ? fw->form : nullptr;
  const Control* c = form != nullptr ? form->Find(cw->name) : nullptr;
  if (c == nullptr) return CallWindowProcW(base, hwnd, msg, wp, lp);
  const std::string name = cw->name;
  switch (msg) {
    case WM_SETFOCUS: {
      // The class procedure runs first so the control has the focus before the form hears of it.
      // Then Enter's default button follows the focus.
      LRESULT r = CallWindowProcW(base, hwnd, msg, wp, lp);
      form->HandleFocus(name);
      UpdateDefaultButton(*fw, name);
      return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (c->kind == ControlKind::kCheckList) {
        // The hit test happens before the class handles the click, so it sees the item under the
        // pointer. The low word is the index; a nonzero high word means the point is outside the
        // items.
        const LRESULT hit = SendMessageW(hwnd, LB_ITEMFROMPOINT, 0, lp);
        const int index = LOWORD(hit);
        const bool outside = HIWORD(hit) != 0;
        LRESULT r = CallWindowProcW(base, hwnd, msg, wp, lp);
        // The box spans x 1 to 13, so an x below 15 counts as a hit on it. The control is looked
        // up again because the base click may already have raised a selection event that changed
        // the form.
        if (!outside && static_cast<short>(LOWORD(lp)) < kCheckBoxWidth + 2 && fw->form != nullptr) {
          const Control* now = fw->form->Find(name);
          if (now != nullptr && index < static_cast<int>(now->item_checked.size()))
            fw->form->HandleItemCheck(name, index, !now->item_checked[index]);
          // The list is repainted so DrawCheckListItem shows the new check state.
          InvalidateRect(hwnd, nullptr, FALSE);
        }
        return r;
      }
      break;
    case WM_CHAR:
      // Space toggles the check of the current item. The character is swallowed whether or not an
      // item is current.
      if (c->kind == ControlKind::kCheckList && wp == L' ') {
        const int index = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
        if (index >= 0 && index < static_cast<int>(c->item_checked.size())) {
          form->HandleItemCheck(name, index, !c->item_checked[index]);
          InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      // The original procedure and empty user data are put back before the final message, so
      // nothing reaches the ControlWindow after its FormWindow is freed.
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return CallWindowProcW(base, hwnd, msg, wp, lp);
    }
    default:
      break;
  }
  return CallWindowProcW(base, hwnd, msg, wp, lp);
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Guarded([&] { return ControlProcBody(hwnd, msg, wp, lp); });
}

HWND ParentWindow(FormWindow& fw, const Control& c) {
  if (c.parent.empty()) return fw.hwnd;
  ControlWindow* panel = fw.WindowOf(c.parent);
  // If the parent panel has no window, the control goes on the form itself.
  return panel != nullptr ? panel->hwnd : fw.hwnd;
}

void CreateControl(FormWindow& fw, const Control& c, int index) {
  if (IsPaintedControl(c.kind)) return;
  auto cw = std::make_unique<ControlWindow>();
  cw->owner = &fw;
  cw->name = c.name;
  // The id comes from the control's index in the form's list, so WindowById can find it again,
  // including during creation.
  cw->id = kFirstControlId + index;
  const wchar_t* cls = L"BUTTON";
  // WS_CLIPSIBLINGS keeps overlapping control windows from drawing over each other.
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD ex = 0;
  int height = c.rect.height;
  switch (c.kind) {
    case ControlKind::kEdit:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL | (c.read_only ? ES_READONLY : 0);
      ex = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kMemo:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | (c.read_only ? ES_READONLY : 0) |
               (c.scroll_bar ? WS_VSCROLL : 0) | (c.word_wrap ? 0 : WS_HSCROLL | ES_AUTOHSCROLL) |
               (c.want_return ? ES_WANTRETURN : 0);
      ex = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kButton:
      style |= WS_TABSTOP | (c.is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      break;
    case ControlKind::kRadio:
      style |= WS_TABSTOP | BS_RADIOBUTTON | BS_NOTIFY;
      break;
    case ControlKind::kCheckBox:
      style |= WS_TABSTOP | BS_CHECKBOX | BS_NOTIFY;
      break;
    case ControlKind::kPanel:
      cls = kPanelClass;
      style |= WS_CLIPCHILDREN;
      ex = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::kCheckList:
      // Without LBS_NOINTEGRALHEIGHT: only whole items show.
      cls = L"LISTBOX";
      style |= WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL;
      ex = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kListBox:
      cls = L"LISTBOX";
      style |= WS_TABSTOP | LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
      ex = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kComboBox:
      cls = L"COMBOBOX";
      style |= WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL;
      // The window's height includes the drop-down list; CB_SETITEMHEIGHT below sets the field's
      // own height.
      height = c.rect.height + kComboDropHeight;
      break;
    case ControlKind::kProgressBar:
      // The progress bar has no WS_TABSTOP, so keyboard focus skips it.
      cls = PROGRESS_CLASSW;
      break;
    default:
      // An unknown kind returns before anything is added, so no ControlWindow is left behind.
      return;
  }
  if (c.visible) style |= WS_VISIBLE;
  if (!c.enabled) style |= WS_DISABLED;
  ControlWindow* raw = cw.get();
  // The ControlWindow is added before CreateWindowExW, because WM_MEASUREITEM arrives during
  // creation and looks the control up by id.
  fw.controls.push_back(std::move(cw));
  HWND hwnd = CreateWindowExW(ex, cls, L"", style, c.rect.left, c.rect.top, c.rect.width, height,
                              ParentWindow(fw, c), reinterpret_cast<HMENU>(static_cast<INT_PTR>(raw->id)),
                              Instance(), c.kind == ControlKind::kPanel ? raw : nullptr);
  if (hwnd == nullptr) {
    // On failure the ControlWindow just added is removed, so the form keeps no entry without a
    // window.
    fw.controls.pop_back();
    return;
  }
  raw->hwnd = hwnd;
  // Recording the creation rectangle keeps UpdateControl from moving a window that is already in
  // place.
  raw->placed = c.rect;
  if (c.kind != ControlKind::kPanel) {
    // Standard controls are subclassed after creation, so their creation messages go to the class
    // procedure alone.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(raw));
    raw->base_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
  }
  // FALSE asks for no redraw, because the form window is still hidden at this point.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(fw.form->FontOf(c))), FALSE);
  if (c.kind == ControlKind::kMemo) {
    // Narrow inner margins: the lines the form measured fit beside the scroll bar.
    SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
  }
  if (c.kind == ControlKind::kComboBox) {
    // The field's height: the item height plus the 3-pixel frames.
    SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), c.rect.height - 6);
  }
}

}  // namespace

const Control* FormWindow::Find(std::string_view name) const { return form != nullptr ? form->Find(name) : nullptr; }

// A linear search that returns the first match; a name used twice always finds the earlier
// control.
ControlWindow* FormWindow::WindowOf(std::string_view name) const {
  for (const auto& c : controls)
    if (c->name == name) return c.get();
  return nullptr;
}

ControlWindow* FormWindow::WindowById(int id) const {
  for (const auto& c : controls)
    if (c->id == id) return c.get();
  return nullptr;
}

ControlWindow* FormWindow::WindowByHandle(HWND hwnd) const {
  for (const auto& c : controls)
    if (c->hwnd == hwnd) return c.get();
  return nullptr;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void RegisterClasses() {
  // Registration runs once per process. Both classes use CS_DBLCLKS so that double clicks arrive
  // as WM_LBUTTONDBLCLK; the panel class has no icon.
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &FormProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, SystemResource(IDC_ARROW));
  wc.hIcon = LoadIconW(nullptr, SystemResource(IDI_APPLICATION));
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = &PanelProc;
  wc.hIcon = nullptr;
  wc.lpszClassName = kPanelClass;
  RegisterClassExW(&wc);
}

DWORD FormStyle(const Form& form) {
  DWORD style = WS_CLIPCHILDREN;
  switch (form.border()) {
    case BorderStyle::kDialog: style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME; break;
    case BorderStyle::kSizeable: style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME; break;
    case BorderStyle::kNone: style |= WS_POPUP; break;
  }
  // A borderless form has no caption, so the system menu and the caption buttons are only added to
  // the other styles.
  if (form.border() != BorderStyle::kNone) {
    if (form.system_menu()) style |= WS_SYSMENU;
    if (form.minimize_box()) style |= WS_MINIMIZEBOX;
    if (form.maximize_box()) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD FormExStyle(const Form& form) {
  switch (form.border()) {
    case BorderStyle::kDialog: return WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
    case BorderStyle::kSizeable: return WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
    case BorderStyle::kNone: return WS_EX_CONTROLPARENT;
  }
  return 0;
}

RECT OuterRect(const Form& form) {
  RECT r{0, 0, form.client_width(), form.client_height()};
  // The client size is grown by the frame and caption of the same styles the window is created
  // with.
  AdjustWindowRectEx(&r, FormStyle(form), FALSE, FormExStyle(form));
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = form.left(), y = form.top();
  if (form.position() == FormPosition::kScreenCenter) {
    // For example, a 410x330 outer window on a 1920x1080 screen is placed at (755, 375).
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  }
  return RECT{x, y, x + w, y + h};
}

FormWindow* CreateFormWindow(Form& form, HWND owner) {
  RegisterClasses();
  auto* fw = new FormWindow;
  fw->form = &form;
  const RECT r = OuterRect(form);
  HWND hwnd = CreateWindowExW(FormExStyle(form), kFormClass, Wide(form.caption()).c_str(), FormStyle(form), r.left,
                              r.top, r.right - r.left, r.bottom - r.top, owner, nullptr, Instance(), fw);
  if (hwnd == nullptr) {
    // The FormWindow is freed only on failure. On success it is freed at WM_NCDESTROY.
    delete fw;
    return nullptr;
  }
  LiveForms().insert(fw);
  form.backend_data = fw;
  // Panels first: the controls on them are their children.
  const auto& controls = form.controls();
  // The index i counts over all controls in both passes, so each control's id matches its place in
  // the form's list.
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].kind == ControlKind::kPanel) CreateControl(*fw, controls[i], static_cast<int>(i));
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].kind != ControlKind::kPanel) CreateControl(*fw, controls[i], static_cast<int>(i));
  // Each control's text, items, checks and state are set before the form is first shown.
  for (const Control& c : controls) UpdateControl(*fw, c);
  UpdateDefaultButton(*fw, form.focused());
  return fw;
}

void UpdateControl(FormWindow& fw, const Control& c) {
  if (fw.form == nullptr || fw.hwnd == nullptr) return;
  ControlWindow* cw = fw.WindowOf(c.name);
  if (cw == nullptr) {
    // Painted controls have no window, so their parent is invalidated and erased to redraw them.
    if (IsPaintedControl(c.kind)) {
      ControlWindow* panel = c.parent.empty() ? nullptr : fw.WindowOf(c.parent);
      InvalidateRect(panel != nullptr ? panel->hwnd : fw.hwnd, nullptr, TRUE);
    }
    return;
  }
  HWND hwnd = cw->hwnd;
  // The previous value is restored rather than cleared, because this can run inside kMsgSelect or
  // UpdateForm, which set the flag themselves.
  const bool was_updating = fw.updating;
  fw.updating = true;
  // Place.
  if (!(c.rect == cw->placed)) {
    const int h = c.kind == ControlKind::kComboBox ? c.rect.height + kComboDropHeight : c.rect.height;
    SetWindowPos(hwnd, nullptr, c.rect.left, c.rect.top, c.rect.width, h, SWP_NOZORDER | SWP_NOACTIVATE);
    cw->placed = c.rect;
  }
  // Font.
  HFONT font = FontFor(fw.form->FontOf(c));
  // The font is only replaced when it differs, because WM_SETFONT with TRUE repaints the control.
  if (reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)) != font)
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // Content.
  switch (c.kind) {
    case ControlKind::kEdit:
    case ControlKind::kMemo:
    case ControlKind::kButton:
    case ControlKind::kRadio:
    case ControlKind::kCheckBox: {
      const std::string text = ShownText(c);
      // Both the cached text and the window's actual text are checked. Text the user changed
      // without EN_CHANGE being recorded is still put back to the form's value.
      if (text != cw->shown_text || Narrow(WindowText(hwnd)) != text) {
        cw->shown_text = text;
        SetWindowTextW(hwnd, Wide(text).c_str());
        if (c.kind == ControlKind::kMemo) {
          // New lines are read from the first: caret and scroll position at the start.
          SendMessageW(hwnd, EM_SETSEL, 0, 0);
          SendMessageW(hwnd, WM_VSCROLL, SB_TOP, 0);
          SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
        }
      }
      if (c.kind == ControlKind::kRadio || c.kind == ControlKind::kCheckBox) {
        const WPARAM state = c.checked ? BST_CHECKED : BST_UNCHECKED;
        if (static_cast<WPARAM>(SendMessageW(hwnd, BM_GETCHECK, 0, 0)) != state)
          SendMessageW(hwnd, BM_SETCHECK, state, 0);
      }
      break;
    }
    case ControlKind::kCheckList:
    case ControlKind::kListBox:
    case ControlKind::kComboBox: {
      const bool combo = c.kind == ControlKind::kComboBox;
      if (c.items != cw->shown_items) {
        // Redrawing is switched off while the list is rebuilt, so adding many items does not
        // repaint after each one.
        SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
        SendMessageW(hwnd, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
        for (const std::string& item : c.items) {
          const std::wstring w = Wide(item);
          SendMessageW(hwnd, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
        }
        SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
        cw->shown_items = c.items;
      }
      const LRESULT sel = SendMessageW(hwnd, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
      // A check list's selection is left as the user set it. List and combo boxes follow
      // item_index, where -1 clears the selection.
      if (c.kind != ControlKind::kCheckList && sel != c.item_index)
        SendMessageW(hwnd, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(c.item_index), 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    }
    case ControlKind::kProgressBar:
      // The range's low end goes in wParam and its high end in lParam.
      SendMessageW(hwnd, PBM_SETRANGE32, static_cast<WPARAM>(c.min), c.max);
      SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(c.position), 0);
      break;
    case ControlKind::kPanel:
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    default:
      break;
  }
  // State.
  const bool visible = (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  // SW_SHOWNA shows the control without activating it.
  if (visible != c.visible) ShowWindow(hwnd, c.visible ? SW_SHOWNA : SW_HIDE);
  if ((IsWindowEnabled(hwnd) != FALSE) != c.enabled) EnableWindow(hwnd, c.enabled);
  fw.updating = was_updating;
  // The program moved the focus.
  if (fw.form->focused() == c.name && GetActiveWindow() == fw.hwnd && GetFocus() != hwnd && c.visible && c.enabled)
    SetFocus(hwnd);
}

void UpdateForm(FormWindow& fw) {
  if (fw.form == nullptr || fw.hwnd == nullptr) return;
  Form& form = *fw.form;
  const std::wstring caption = Wide(form.caption());
  if (WindowText(fw.hwnd) != caption) SetWindowTextW(fw.hwnd, caption.c_str());
  RECT client;
  GetClientRect(fw.hwnd, &client);
  const bool resize = client.right != form.client_width() || client.bottom != form.client_height();
  RECT now;
  GetWindowRect(fw.hwnd, &now);
  // Only forms with a designed position are moved back to their coordinates. Centred forms keep
  // wherever they are.
  const bool move = form.position() == FormPosition::kDesigned && (now.left != form.left() || now.top != form.top());
  // A minimized window is left alone; its rectangle is not its normal one.
  if ((resize || move) && !IsIconic(fw.hwnd)) {
    const RECT r = OuterRect(form);
    const bool was_updating = fw.updating;
    // The flag keeps the WM_SIZE caused by SetWindowPos from calling HandleResized with sizes the
    // program set itself.
    fw.updating = true;
    SetWindowPos(fw.hwnd, nullptr, move ? form.left() : now.left, move ? form.top() : now.top, r.right - r.left,
                 r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE) | (resize ? 0 : SWP_NOSIZE));
    fw.updating = was_updating;
  }
  if ((IsWindowEnabled(fw.hwnd) != FALSE) != form.enabled()) {
    EnableWindow(fw.hwnd, form.enabled());
    // When a form is enabled again, the front form is activated, which has the same effect as
    // re-enabling an owner after a modal window closes.
    if (form.enabled()) ActivateFront();
  }
  if (IsWindowVisible(fw.hwnd) && (IsIconic(fw.hwnd) != FALSE) != form.minimized())
    ShowWindow(fw.hwnd, form.minimized() ? SW_MINIMIZE : SW_RESTORE);
  GetWindowRect(fw.hwnd, &now);
  // The form always learns the window's actual outer rectangle, including any change the system
  // made to the requested size.
  form.HandleMeasured(now.left, now.top, now.right - now.left, now.bottom - now.top);
}

FormWindow* FormWindowOf(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  // The class name is checked before the user data is read, because other windows keep unrelated
  // values there.
  if (top == nullptr || !IsFormWindow(top)) return nullptr;
  FormWindow* fw = FormData(top);
  return LiveForms().count(fw) != 0 ? fw : nullptr;
}

void FocusControl(FormWindow& fw, const std::string& name) {
  ControlWindow* cw = fw.WindowOf(name);
  // Hidden or disabled windows cannot take the focus, so the call does nothing for them.
  if (cw == nullptr || !IsWindowVisible(cw->hwnd) || !IsWindowEnabled(cw->hwnd)) return;
  if (GetFocus() != cw->hwnd) SetFocus(cw->hwnd);
}

void UpdateDefaultButton(FormWindow& fw, const std::string& focused) {
  if (fw.form == nullptr) return;
  const Control* focus = fw.form->Find(focused);
  const bool button_focused = focus != nullptr && focus->kind == ControlKind::kButton;
  for (const Control& c : fw.form->controls()) {
    if (c.kind != ControlKind::kButton) continue;
    ControlWindow* cw = fw.WindowOf(c.name);
    if (cw == nullptr) continue;
    // Example: with OK as the default button, focus on Cancel makes Cancel the default and OK
    // plain; focus in an edit makes OK the default again.
    const bool wanted = button_focused ? c.name == focused : c.is_default;
    // The low four bits of a button's style hold its type.
    const bool is = (GetWindowLongW(cw->hwnd, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
    if (wanted != is) SendMessageW(cw->hwnd, BM_SETSTYLE, wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

std::vector<HWND> AllFormWindows() {
  std::vector<HWND> out;
  // The set is ordered by object address, so the windows do not come back in creation order.
  for (FormWindow* fw : LiveForms()) out.push_back(fw->hwnd);
  return out;
}

}  // namespace platform::win32ui
