// The win32 backend: real windows through the W functions, the message loop
// with the keyboard rules of a dialog (Enter, Esc, Tab, arrows among radio
// buttons, Alt+letter, key preview), and the automation, which posts real
// messages to the real controls so that focus and default-button rules apply
// as they do for a person.
#include "platform/win32/ui_win32.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "platform/automation.h"
#include "platform/win32/ui_win32_internal.h"

namespace platform {
namespace win32ui {
namespace {

constexpr wchar_t kAppClass[] = L"KvSetupApplication";

std::exception_ptr g_pending;
bool g_busy = false;
HWND g_app = nullptr;
Win32IdleHook g_idle_hook;

void RethrowPending() {
  if (!g_pending) return;
  std::exception_ptr e = g_pending;
  g_pending = nullptr;
  std::rethrow_exception(e);
}

FormWindow* WindowOfForm(const Form& form) { return static_cast<FormWindow*>(form.backend_data); }

bool IsFocusable(const FormWindow& fw, const Control& c) {
  if (!c.visible || !c.enabled || IsPaintedControl(c.kind)) return false;
  if (!c.parent.empty()) {
    const Control* panel = fw.Find(c.parent);
    if (panel != nullptr && !panel->visible) return false;
  }
  return fw.WindowOf(c.name) != nullptr;
}

// Tab and Shift+Tab: the next control in tab order; of the radio buttons of
// one parent only the checked one is a stop.
void MoveFocus(FormWindow& fw, int direction) {
  const Form& form = *fw.form;
  std::vector<const Control*> stops;
  for (const Control& c : form.controls()) {
    if (c.tab_order < 0 || !IsFocusable(fw, c)) continue;
    if (c.kind == ControlKind::kRadio && !c.checked && c.name != form.focused()) {
      bool group_checked = false;
      for (const Control& other : form.controls())
        if (other.kind == ControlKind::kRadio && other.parent == c.parent && other.checked) group_checked = true;
      if (group_checked) continue;
    }
    stops.push_back(&c);
  }
  if (stops.empty()) return;
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Control* a, const Control* b) { return a->tab_order < b->tab_order; });
  int at = -1;
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i]->name == form.focused()) at = static_cast<int>(i);
  const int n = static_cast<int>(stops.size());
  const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : ((at + direction) % n + n) % n;
  FocusControl(fw, stops[next]->name);
}

// Arrow keys on a radio button: the next one of its parent gets the focus and
// is checked.
void MoveRadio(FormWindow& fw, const Control& focus, int direction) {
  std::vector<std::string> group;
  for (const Control& c : fw.form->controls())
    if (c.kind == ControlKind::kRadio && c.parent == focus.parent && IsFocusable(fw, c)) group.push_back(c.name);
  auto it = std::find(group.begin(), group.end(), focus.name);
  if (group.size() < 2 || it == group.end()) return;
  const int n = static_cast<int>(group.size());
  const int next = ((static_cast<int>(it - group.begin()) + direction) % n + n) % n;
  const std::string name = group[next];
  FocusControl(fw, name);
  if (fw.form != nullptr) fw.form->HandleClick(name);
}

// Alt+letter: the control whose caption underlines that letter. A button,
// radio button or check box is pressed; a label passes the focus to the
// control after it.
bool Mnemonic(FormWindow& fw, int vk) {
  const auto& controls = fw.form->controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (!c.visible || !c.enabled) continue;
    const size_t amp = c.text.find('&');
    if (amp == std::string::npos || amp + 1 >= c.text.size()) continue;
    const std::wstring letter = Wide(c.text.substr(amp + 1, 1));
    if (letter.empty() || std::towupper(letter[0]) != static_cast<wint_t>(vk)) continue;
    if (c.kind == ControlKind::kButton || c.kind == ControlKind::kRadio || c.kind == ControlKind::kCheckBox) {
      const std::string name = c.name;
      FocusControl(fw, name);
      if (fw.form != nullptr) fw.form->HandleClick(name);
      return true;
    }
    if (c.kind == ControlKind::kLabel) {
      for (size_t j = i + 1; j < controls.size(); ++j) {
        if (controls[j].tab_order >= 0 && IsFocusable(fw, controls[j])) {
          FocusControl(fw, controls[j].name);
          return true;
        }
      }
    }
  }
  return false;
}

// Keys the form handles before the control with the focus sees them.
bool PreTranslate(const MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  FormWindow* fw = FormWindowOf(m.hwnd);
  if (fw == nullptr || fw->form == nullptr) return false;
  Form& form = *fw->form;
  const int vk = static_cast<int>(m.wParam);
  if (m.message == WM_SYSKEYDOWN) {
    const bool alt = (m.lParam & (1 << 29)) != 0;
    if (alt && vk == VK_F4) {
      form.HandleKey(kVkAltF4);
      return true;
    }
    if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return Mnemonic(*fw, vk);
    return false;
  }
  const Control* focus = form.Find(form.focused());
  if (vk == VK_RETURN || vk == VK_ESCAPE) {
    if (focus != nullptr && focus->kind == ControlKind::kComboBox) {
      // An open drop-down list takes Enter and Esc itself.
      ControlWindow* cw = fw->WindowOf(focus->name);
      if (cw != nullptr && SendMessageW(cw->hwnd, CB_GETDROPPEDSTATE, 0, 0)) return false;
    }
    if (vk == VK_RETURN && focus != nullptr && focus->kind == ControlKind::kMemo && focus->want_return) return false;
    form.HandleKey(vk);
    return true;
  }
  if (vk == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000)) {
    MoveFocus(*fw, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
    return true;
  }
  if (focus != nullptr && focus->kind == ControlKind::kRadio &&
      (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)) {
    MoveRadio(*fw, *focus, (vk == VK_DOWN || vk == VK_RIGHT) ? 1 : -1);
    return true;
  }
  if (form.key_preview()) {
    form.HandleKey(vk);
    // The handler may have closed the form: the key is spent then.
    if (fw->form == nullptr || !form.shown() || form.modal_result() != ModalResult::kNone) return true;
  }
  return false;
}

// Handles every pending message; returns how many there were.
int PumpMessages() {
  int count = 0;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ++count;
    if (m.message == WM_QUIT) continue;
    if (!PreTranslate(m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    RethrowPending();
    if (Application::Get().terminated()) break;
  }
  return count;
}

LRESULT AppProcBody(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsgDestroyLater: {
      HWND target = reinterpret_cast<HWND>(wp);
      if (IsWindow(target)) DestroyWindow(target);
      return 0;
    }
    case kMsgActivateFront:
      ActivateFront();
      return 0;
    case WM_ACTIVATE:
      // The task bar button activates the application: its front form takes over.
      if (LOWORD(wp) != WA_INACTIVE) PostMessageW(hwnd, kMsgActivateFront, 0, 0);
      return 0;
    case WM_CLOSE: {
      Form* front = Application::Get().FrontForm();
      if (front != nullptr) front->Close();
      return 0;
    }
    case WM_QUERYENDSESSION:
      return Application::Get().refuse_session_end() ? FALSE : TRUE;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK AppProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return Guarded([&] { return AppProcBody(hwnd, msg, wp, lp); });
}

// The application's own window: never seen itself (no size), it carries the
// application title on the task bar and owns every form.
HWND CreateAppWindow(const std::string& title) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &AppProc;
  wc.hInstance = Instance();
  wc.hIcon = LoadIconW(nullptr, SystemResource(IDI_APPLICATION));
  wc.lpszClassName = kAppClass;
  RegisterClassExW(&wc);
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
  HWND hwnd = CreateWindowExW(0, kAppClass, Wide(title).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                              nullptr, nullptr, Instance(), nullptr);
  if (hwnd != nullptr) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

POINT Center(const Rect& r) { return POINT{r.width / 2, r.height / 2}; }
LPARAM Point(POINT p) { return MAKELPARAM(p.x, p.y); }

void PostClick(HWND hwnd, POINT p, bool twice) {
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(p));
  PostMessageW(hwnd, WM_LBUTTONUP, 0, Point(p));
  if (!twice) return;
  PostMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(p));
  PostMessageW(hwnd, WM_LBUTTONUP, 0, Point(p));
}

// A painted control is clicked through its parent window.
void PostPaintedClick(FormWindow& fw, const Control& c, bool twice) {
  HWND parent = fw.hwnd;
  if (!c.parent.empty()) {
    ControlWindow* panel = fw.WindowOf(c.parent);
    if (panel != nullptr) parent = panel->hwnd;
  }
  PostClick(parent, POINT{c.rect.left + c.rect.width / 2, c.rect.top + c.rect.height / 2}, twice);
}

class Win32Backend final : public UiBackend {
 public:
  Win32Backend() {
    RegisterClasses();
    g_app = CreateAppWindow(Application::Get().title());
  }
  ~Win32Backend() override {
    for (HWND hwnd : AllFormWindows()) DestroyWindow(hwnd);
    if (g_app != nullptr) DestroyWindow(g_app);
    g_app = nullptr;
    g_busy = false;
    ReleaseGdi();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  const char* Name() const override { return "win32"; }

  void FormShown(Form& form) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) fw = CreateFormWindow(form, g_app);
    if (fw == nullptr) return;
    fw->activated_once = false;
    UpdateForm(*fw);
    if (form.minimized()) {
      // Straight to the task bar: the window never shows in its normal state.
      ShowWindow(fw->hwnd, SW_SHOWMINNOACTIVE);
    } else {
      ShowWindow(fw->hwnd, SW_SHOW);
      SetForegroundWindow(fw->hwnd);
    }
    if (!form.focused().empty()) FocusControl(*fw, form.focused());
    UpdateDefaultButton(*fw, form.focused());
    UpdateWindow(fw->hwnd);
    RECT r;
    GetWindowRect(fw->hwnd, &r);
    form.HandleMeasured(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  void FormHidden(Form& form) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) return;
    ShowWindow(fw->hwnd, SW_HIDE);
    fw->activated_once = false;
    ActivateFront();
  }

  void FormDestroyed(Form& form) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) return;
    // The window may be the one whose handler runs now: it is hidden at
    // once and destroyed from the loop.
    fw->form = nullptr;
    form.backend_data = nullptr;
    ShowWindow(fw->hwnd, SW_HIDE);
    PostMessageW(g_app, kMsgDestroyLater, reinterpret_cast<WPARAM>(fw->hwnd), 0);
    ActivateFront();
  }

  // A form that was never shown has no window yet, and gets none here (the
  // main window minimized before it is ever shown must not flash up): its
  // window takes the form's state when it is shown.
  void FormChanged(Form& form) override {
    if (FormWindow* fw = WindowOfForm(form)) UpdateForm(*fw);
  }

  void ControlChanged(Form& form, const Control& control) override {
    if (FormWindow* fw = WindowOfForm(form)) UpdateControl(*fw, control);
  }

  void SetTitle(std::string_view title) override {
    if (g_app != nullptr) SetWindowTextW(g_app, Wide(title).c_str());
  }

  void SetCursor(Cursor cursor) override {
    g_busy = cursor == Cursor::kHourGlass;
    ::SetCursor(LoadCursorW(nullptr, g_busy ? SystemResource(IDC_WAIT) : SystemResource(IDC_ARROW)));
  }

  void Pump() override { PumpMessages(); }

  void WaitInput(Form& front, int timeout_ms) override {
    if (PumpMessages() > 0) return;
    if (timeout_ms < 0 && ProgramAnswers().active()) {
      // Nothing pending and the windows drawn: the next action is the input.
      if (g_idle_hook)
        g_idle_hook(front);
      else
        SyncBeforeAction(front);
      if (Application::Get().FrontForm() != &front || Application::Get().terminated()) return;
      TakeNextAction(front);
      return;
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    PumpMessages();
  }

  void Wake() override {
    if (g_app != nullptr) PostMessageW(g_app, WM_NULL, 0, 0);
  }

  // ----- automation: real messages to the real controls

  void Click(Form& form, const Control& c) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) return UiBackend::Click(form, c);
    ControlWindow* cw = fw->WindowOf(c.name);
    if (cw == nullptr) return PostPaintedClick(*fw, c, false);
    if (c.kind == ControlKind::kButton || c.kind == ControlKind::kRadio || c.kind == ControlKind::kCheckBox)
      PostMessageW(cw->hwnd, BM_CLICK, 0, 0);
    else
      PostMessageW(fw->hwnd, kMsgClick, static_cast<WPARAM>(cw->id), 0);
  }

  void DoubleClick(Form& form, const Control& c) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) return UiBackend::DoubleClick(form, c);
    ControlWindow* cw = fw->WindowOf(c.name);
    if (cw == nullptr) return PostPaintedClick(*fw, c, true);
    POINT p = Center(c.rect);
    if (c.kind == ControlKind::kListBox || c.kind == ControlKind::kCheckList) {
      RECT item;
      const WPARAM index = static_cast<WPARAM>(std::max(0, c.item_index));
      if (SendMessageW(cw->hwnd, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) != LB_ERR)
        p = POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    }
    PostClick(cw->hwnd, p, true);
  }

  void TypeText(Form& form, const Control& c, std::string_view text) override {
    FormWindow* fw = WindowOfForm(form);
    ControlWindow* cw = fw != nullptr ? fw->WindowOf(c.name) : nullptr;
    if (cw == nullptr) return UiBackend::TypeText(form, c, text);
    fw->typed.emplace_back(cw->id, Wide(text));
    PostMessageW(fw->hwnd, kMsgType, 0, 0);
  }

  void PressKey(Form& form, int vk) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) return UiBackend::PressKey(form, vk);
    // The key goes where a person's would: the control with the focus.
    HWND target = GetFocus();
    if (FormWindowOf(target) != fw) {
      ControlWindow* cw = fw->WindowOf(form.focused());
      target = cw != nullptr ? cw->hwnd : fw->hwnd;
    }
    if (vk == kVkAltF4) {
      PostMessageW(target, WM_SYSKEYDOWN, VK_F4, 0x20000001);
      PostMessageW(target, WM_SYSKEYUP, VK_F4, static_cast<LPARAM>(0xE0000001u));
      return;
    }
    PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(vk), 0x00000001);
    PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
  }

  void CheckItem(Form& form, const Control& c, int index, bool on) override {
    FormWindow* fw = WindowOfForm(form);
    ControlWindow* cw = fw != nullptr ? fw->WindowOf(c.name) : nullptr;
    if (cw == nullptr) return UiBackend::CheckItem(form, c, index, on);
    const bool checked = index < static_cast<int>(c.item_checked.size()) && c.item_checked[index];
    if (checked == on) return;  // a person leaves a box alone that already shows the mark
    RECT client, item;
    GetClientRect(cw->hwnd, &client);
    SendMessageW(cw->hwnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    if (item.top < client.top || item.bottom > client.bottom) {
      SendMessageW(cw->hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
      SendMessageW(cw->hwnd, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    PostClick(cw->hwnd, POINT{item.left + 1 + kCheckBoxWidth / 2, item.top + kCheckBoxWidth / 2}, false);
  }

  void SelectItem(Form& form, const Control& c, int index) override {
    FormWindow* fw = WindowOfForm(form);
    ControlWindow* cw = fw != nullptr ? fw->WindowOf(c.name) : nullptr;
    if (cw == nullptr) return UiBackend::SelectItem(form, c, index);
    PostMessageW(fw->hwnd, kMsgSelect, static_cast<WPARAM>(cw->id), index);
  }

  void CloseForm(Form& form) override {
    FormWindow* fw = WindowOfForm(form);
    if (fw == nullptr) return UiBackend::CloseForm(form);
    PostMessageW(fw->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
};

// The setup program and the uninstaller are built for the GUI subsystem, so
// that no console window appears for a person who starts them. Started from
// a console ("kvsetup --print-config"), they have no output handles unless
// they were redirected: then they write to that console, which they attach
// to before main runs. Handles given by the caller (a pipe, a file) are kept.
bool HasHandle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

const bool g_parent_console = [] {
  const bool out = HasHandle(STD_OUTPUT_HANDLE), err = HasHandle(STD_ERROR_HANDLE);
  if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  if (!out) std::freopen("CONOUT$", "w", stdout);
  if (!err) std::freopen("CONOUT$", "w", stderr);
  return true;
}();

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

void KeepException(std::exception_ptr e) {
  if (!g_pending) g_pending = e;
}

bool BusyCursor() { return g_busy; }
HWND AppWindow() { return g_app; }

void ActivateFront() {
  Form* front = Application::Get().FrontForm();
  FormWindow* fw = front != nullptr ? WindowOfForm(*front) : nullptr;
  if (fw == nullptr || !IsWindowVisible(fw->hwnd) || !IsWindowEnabled(fw->hwnd)) return;
  if (GetActiveWindow() != fw->hwnd) {
    SetActiveWindow(fw->hwnd);
    SetForegroundWindow(fw->hwnd);
  }
}

}  // namespace win32ui

std::unique_ptr<UiBackend> MakeWin32Backend() { return std::make_unique<win32ui::Win32Backend>(); }

bool Win32DisplayAvailable() {
  if (win32ui::UnderWine()) {
    // Wine without an X display (or Wayland) runs on its null driver: windows
    // exist but nobody can see them.
    wchar_t value[8];
    return GetEnvironmentVariableW(L"DISPLAY", value, 8) > 0 || GetEnvironmentVariableW(L"WAYLAND_DISPLAY", value, 8) > 0;
  }
  USEROBJECTFLAGS flags{};
  if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr))
    return (flags.dwFlags & WSF_VISIBLE) != 0;
  return true;
}

void SetWin32IdleHook(Win32IdleHook hook) { win32ui::g_idle_hook = std::move(hook); }

HWND Win32FormWindow(const Form& form) {
  if (Application::Get().initialized() && std::string_view(Application::Get().backend().Name()) != "win32")
    return nullptr;
  auto* fw = static_cast<win32ui::FormWindow*>(form.backend_data);
  return fw != nullptr ? fw->hwnd : nullptr;
}

HWND Win32ControlWindow(const Form& form, std::string_view control) {
  if (Win32FormWindow(form) == nullptr) return nullptr;
  auto* fw = static_cast<win32ui::FormWindow*>(form.backend_data);
  win32ui::ControlWindow* cw = fw->WindowOf(control);
  return cw != nullptr ? cw->hwnd : nullptr;
}

}  // namespace platform
