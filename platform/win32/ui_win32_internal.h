// Shared between the files of the win32 backend: the data kept per window,
// the painting helpers and the window procedures' entry points.
#pragma once

#include <windows.h>

#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"

namespace platform::win32ui {

// Private messages.
inline constexpr UINT kMsgDestroyLater = WM_APP + 1;  // app window: wParam = HWND to destroy
inline constexpr UINT kMsgType = WM_APP + 2;          // form: replace the text of an edit (queued text)
inline constexpr UINT kMsgSelect = WM_APP + 3;        // form: wParam = control id, lParam = item
inline constexpr UINT kMsgActivateFront = WM_APP + 4; // app window: activate the form in front
inline constexpr UINT kMsgClick = WM_APP + 5;         // form: wParam = control id, a click on it

inline constexpr int kFirstControlId = 1000;  // control i of the form has id 1000 + i

struct FormWindow;

// One control that has a window of its own (not labels, bevels and icons).
struct ControlWindow {
  FormWindow* owner = nullptr;
  std::string name;
  int id = 0;
  HWND hwnd = nullptr;
  WNDPROC base_proc = nullptr;  // the class's procedure (subclassed controls)
  // What the window shows, so that an update that changes nothing leaves it
  // alone (the caret of an edit, the scroll position of a list).
  std::vector<std::string> shown_items;
  std::string shown_text;
  // The rectangle last given to the window (a check list shortens itself to
  // whole items, a combo box's window is its field).
  Rect placed;
  bool edit_changed = false;  // EN_CHANGE seen while an automation text is typed
};

// One form's window and its controls.
struct FormWindow {
  Form* form = nullptr;  // nullptr once the form object is gone
  HWND hwnd = nullptr;
  std::vector<std::unique_ptr<ControlWindow>> controls;
  bool updating = false;       // the program changes a control: no input events from it
  bool activated_once = false; // the first activation of a show belongs to ShowModal
  std::deque<std::pair<int, std::wstring>> typed;  // texts queued by TypeText
  const Control* Find(std::string_view name) const;
  ControlWindow* WindowOf(std::string_view name) const;
  ControlWindow* WindowById(int id) const;
  ControlWindow* WindowByHandle(HWND hwnd) const;
};

// A system cursor or icon id (IDC_*, IDI_*: defined for the A functions).
inline LPCWSTR SystemResource(LPCSTR id) { return reinterpret_cast<LPCWSTR>(id); }

// ----- text
std::wstring Wide(std::string_view ui_text);   // program text (UI code page) -> UTF-16
std::string Narrow(std::wstring_view wide);    // UTF-16 -> program text

// ----- GDI (ui_win32_gdi.cpp)
HFONT FontFor(const FontSpec& font);
COLORREF ColorOf(uint32_t color);
HBRUSH BrushFor(uint32_t color);
void ReleaseGdi();
bool IsPaintedControl(ControlKind kind);
// Paints the background and the painted controls whose parent is `parent`
// ("" for the form itself) into `dc`.
void PaintControls(const Form& form, const std::string& parent, HDC dc);
// A panel's face and frame.
void PaintPanel(const Form& form, const Control& panel, HDC dc, const RECT& client);
// One item of a check list.
void DrawCheckListItem(const Form& form, const Control& list, const DRAWITEMSTRUCT& item);
inline constexpr int kCheckBoxWidth = 13;  // the check mark's box at the left of a check list item

// ----- windows (ui_win32_window.cpp)
void RegisterClasses();
HINSTANCE Instance();
// Creates the form's window and its controls (hidden), with `owner` as owner.
FormWindow* CreateFormWindow(Form& form, HWND owner);
void UpdateForm(FormWindow& fw);
void UpdateControl(FormWindow& fw, const Control& control);
// The form window a window belongs to (the window itself, or a control or
// panel on it), or nullptr.
FormWindow* FormWindowOf(HWND hwnd);
// Every form window that exists.
std::vector<HWND> AllFormWindows();
// The outer rectangle of a form's window for its client size.
RECT OuterRect(const Form& form);
DWORD FormStyle(const Form& form);
DWORD FormExStyle(const Form& form);
// Moves the focus to the control (and remembers it in the form).
void FocusControl(FormWindow& fw, const std::string& name);
// Marks the push button that Enter presses now: the focused button, else the
// form's default button.
void UpdateDefaultButton(FormWindow& fw, const std::string& focused);

// ----- the boundary of every window procedure: no exception crosses it.
// The first exception is kept and thrown again by the message loop.
void KeepException(std::exception_ptr e);
template <class F>
LRESULT Guarded(F&& f, LRESULT fallback = 0) {
  try {
    return f();
  } catch (...) {
    KeepException(std::current_exception());
    return fallback;
  }
}

// ----- the backend's state that the window procedures need (ui_win32.cpp)
bool BusyCursor();
// The screenshot tool's handshake before each action (KVSETUP_SYNC_DIR).
void SyncBeforeAction(Form& front);
HWND AppWindow();
void ActivateFront();

}  // namespace platform::win32ui
