// Forms, controls and the application object: the small stand-in for the
// window toolkit that the program's windows are built on.
//
// A form is a class of the program (the main window, the progress window, the
// language dialog...) derived from Form. It holds its controls as plain data,
// laid out from the program's layout tables (resources/layouts.txt), and
// overrides the event methods to run its handlers (`Button4Click`,
// `FormCloseQuery`). The backend in force (win32, script or terminal) only
// renders the forms and pumps their input: every change a handler makes goes
// through Form's setters, which tell the backend.
//
// Automation and transcript (both builds, every backend): with
// KVSETUP_ANSWERS=FILE the input comes from the file, one action a line; with
// KVSETUP_TRANSCRIPT=FILE every window shown, message box, status text,
// action and the exit code are written there, one event a line (automation.h).
// The events are written here, in the common layer, so that every backend
// writes the same events in the same order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace platform {

class UiBackend;
struct Action;

enum class ControlKind {
  kLabel,        // static text
  kEdit,         // one-line edit
  kMemo,         // multi-line text, read-only in this program
  kButton,       // push button
  kRadio,        // radio button; the checked one of a parent's radios
  kCheckBox,     // check box
  kBevel,        // a line or a framed box
  kPanel,        // a container; may be docked
  kCheckList,    // list of items with check marks
  kListBox,      // list of items (the folder dialog's lists)
  kComboBox,     // drop-down list (the folder dialog's drives)
  kProgressBar,  // progress bar
  kImage,        // a message box's icon (text: "warning", "error", "information", "confirmation")
};
const char* ControlKindName(ControlKind kind);

// The names of modal results as the answers file and the transcript write
// them: "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", "All"
// ("None" for kNone). ModalResultFromName takes them in any letter case.
const char* ModalResultName(ModalResult result);
bool ModalResultFromName(std::string_view name, ModalResult* result);

enum class BorderStyle { kDialog, kSizeable, kNone };
enum class FormPosition { kScreenCenter, kDesigned };
enum class TextAlign { kLeft, kRight, kCenter };
enum class BevelShape { kBottomLine, kBox };
enum class Dock { kNone, kTop, kBottom, kClient };

// Colours as 0x00BBGGRR, as Windows keeps them; the two system colours the
// program uses are marked by their own values.
inline constexpr uint32_t kColorWindowText = 0x80000008u;
inline constexpr uint32_t kColorButtonFace = 0x8000000Fu;
inline constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

struct FontSpec {
  std::string name = "Arial";
  int height = -11;  // pixels; negative: the character height without leading
  bool bold = false;
  bool italic = false;
  uint32_t color = kColorWindowText;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct Control {
  std::string name;
  ControlKind kind = ControlKind::kLabel;
  std::string parent;  // "" for the form itself, else the name of a panel
  Rect rect;           // relative to the parent's client area
  std::string text;    // caption or edit text (ANSI)
  std::vector<std::string> lines;         // memo lines
  std::vector<std::string> items;         // check list, list box, combo box
  std::vector<bool> item_checked;         // check list
  int item_index = -1;                    // selected item (list box, combo box)
  FontSpec font;
  bool parent_font = true;  // false: `font` is the control's own
  bool visible = true;
  bool enabled = true;
  bool checked = false;  // radio, check box
  bool transparent = false;
  bool auto_size = false;  // label: sized to its text
  bool word_wrap = false;
  bool read_only = false;
  bool scroll_bar = false;  // memo: vertical scroll bar
  bool want_return = false; // memo: takes the Enter key (false: Enter reaches the default button)
  TextAlign alignment = TextAlign::kLeft;
  BevelShape bevel = BevelShape::kBottomLine;
  Dock dock = Dock::kNone;
  bool anchor_right = false;  // keeps its distance to the parent's right edge
  int anchor_distance = -1;   // that distance, taken at the first layout
  int tab_order = -1;         // -1: not a tab stop
  bool is_default = false;    // Enter presses it
  bool is_cancel = false;     // Esc presses it
  ModalResult modal_result = ModalResult::kNone;  // a button that closes its modal form
  int tag = 0;
  int min = 0, max = 100, position = 0;  // progress bar
  int item_height = 13;                  // check list
  int bevel_width = 1;                   // panel
  bool status = false;  // its text changes are status-line events of the transcript
};

// One form. Derived classes are the program's windows.
class Form {
 public:
  // Loads form `layout_name` from the layout tables (aborts the program with a
  // message when the tables lack it: a build fault, not an input).
  explicit Form(std::string_view layout_name);
  // An empty form that its creator fills (message boxes, the folder dialog).
  Form(std::string name, std::string caption, int client_width, int client_height);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // ----- what the form is
  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  BorderStyle border() const { return border_; }
  int client_width() const { return client_width_; }
  int client_height() const { return client_height_; }
  int min_width() const { return min_width_; }
  int min_height() const { return min_height_; }
  FormPosition position() const { return position_; }
  int left() const { return left_; }
  int top() const { return top_; }
  bool key_preview() const { return key_preview_; }
  bool system_menu() const { return system_menu_; }
  bool minimize_box() const { return minimize_box_; }
  bool maximize_box() const { return maximize_box_; }
  const FontSpec& font() const { return font_; }
  uint32_t color() const { return color_; }
  bool shown() const { return shown_; }
  bool modal() const { return modal_; }
  bool enabled() const { return enabled_; }
  bool minimized() const { return minimized_; }
  ModalResult modal_result() const { return modal_result_; }
  const std::string& focused() const { return focused_; }
  // Lines of `text` wrapped to `width` pixels in the control's font.
  std::vector<std::string> WrapText(const Control& control, std::string_view text, int width) const;
  const FontSpec& FontOf(const Control& control) const { return control.parent_font ? font_ : control.font; }
  std::vector<Control>& controls() { return controls_; }
  const std::vector<Control>& controls() const { return controls_; }
  // Window size with its frame, as the backend measured it (0 until shown).
  int outer_width() const { return outer_width_; }
  int outer_height() const { return outer_height_; }

  // The control of that name, or nullptr.
  Control* Find(std::string_view control);
  const Control* Find(std::string_view control) const;
  // The control of that name; aborts on a name the form lacks (a program fault).
  Control& operator[](std::string_view control);

  // ----- changes (each tells the backend)
  void SetCaption(std::string_view caption);
  void SetClientSize(int width, int height);
  void SetBounds(int left, int top);  // outer position; the position becomes kDesigned
  void SetPosition(FormPosition position) { position_ = position; }
  void SetMinimized(bool minimized);
  void SetText(std::string_view control, std::string_view text);
  void SetLines(std::string_view control, std::vector<std::string> lines);
  void SetVisible(std::string_view control, bool visible);
  void SetEnabled(std::string_view control, bool enabled);
  void SetChecked(std::string_view control, bool checked);
  void SetRect(std::string_view control, Rect rect);
  void SetFontColor(std::string_view control, uint32_t color);
  void SetItems(std::string_view control, std::vector<std::string> items);
  void SetItemChecked(std::string_view control, int index, bool checked);
  void SetItemIndex(std::string_view control, int index);
  void SetProgress(std::string_view control, int min, int max, int position);
  void SetFocus(std::string_view control);
  void ClearKeyPreview() { key_preview_ = false; }
  // Width of a text in this form's font (or the control's own), in pixels, by
  // the layer's font metrics (the same in every backend).
  int TextWidth(std::string_view control, std::string_view text) const;

  // ----- showing
  // Shows the form modally: the other shown forms are disabled, the form's
  // first activation fires OnActivate, and the call returns when a button
  // with a modal result, Close or Esc/Enter has set the result, or when the
  // application terminates (kCancel then).
  ModalResult ShowModal();
  void Show();  // modeless (the main window)
  void Hide();
  // Sets the modal result (a modal form then closes) without a close request.
  void SetModalResult(ModalResult result);
  // A close request (title bar, Alt+F4, Close()): asks OnCloseQuery; when it
  // allows, a modal form ends with kCancel (unless a result is set) and the
  // main form ends the application.
  void Close();

  // ----- input, as the backends deliver it
  // A button pressed (mouse, Space, BM_CLICK, automation). A disabled or
  // hidden control is ignored. Radio buttons become checked first. Buttons
  // with a modal result set the form's result after OnClick.
  void HandleClick(std::string_view control);
  void HandleDoubleClick(std::string_view control);
  // A key on the form: key preview first (OnKeyDown for F1 etc., OnKeyPress for
  // Esc and Enter), then Esc presses the cancel button and Enter the default
  // button (or a focused button). `vk` is a Windows virtual-key code.
  void HandleKey(int vk);
  void HandleTextChanged(std::string_view control, std::string_view text);  // an edit typed into
  void HandleItemCheck(std::string_view control, int index, bool checked);  // a check list item clicked
  void HandleItemSelect(std::string_view control, int index);               // a list or combo item chosen
  void HandleFocus(std::string_view control) { focused_ = std::string(control); }
  // The backend measured the window: outer size with the frame, position.
  void HandleMeasured(int left, int top, int outer_width, int outer_height);
  // The user resized the window (sizeable frame): docked and anchored
  // controls follow.
  void HandleResized(int client_width, int client_height);
  // The window was activated again (the user came back to it).
  void HandleActivate() { OnActivate(); }

  // Applies one automation action to this form (it is the window in front).
  // False when the action does not fit the form (no such control, no such
  // answer): the program then ends with exit code 5. The default handles
  // click, dblclick, type, key, check and close; message boxes and dialogs add
  // their answer words.
  virtual bool ApplyAction(const Action& action);

  // Backend's data for this form (a window handle, for instance).
  void* backend_data = nullptr;

 protected:
  // ----- events (the program's handlers)
  virtual void OnCreate() {}
  virtual void OnActivate() {}  // every activation; the first one of a modal show too
  virtual void OnShow() {}
  virtual void OnClick(const std::string& /*control*/) {}
  virtual void OnDoubleClick(const std::string& /*control*/) {}
  virtual void OnKeyPress(char /*key*/) {}  // key preview: Esc (27), Enter (13)
  virtual void OnKeyDown(int /*vk*/) {}     // key preview: F1 (112) and others
  virtual bool OnCloseQuery() { return true; }
  virtual void OnClose() {}
  virtual void OnItemCheck(const std::string& /*control*/, int /*index*/) {}
  virtual void OnTextChanged(const std::string& /*control*/) {}
  virtual void OnItemSelect(const std::string& /*control*/, int /*index*/) {}

 private:
  friend class Application;
  void Changed(const Control& control);
  void FormChanged();
  // Lays out docked, anchored and auto-sized controls for the client size.
  void Realign();

  std::string name_;
  std::string caption_;
  BorderStyle border_ = BorderStyle::kDialog;
  int client_width_ = 0, client_height_ = 0;
  int min_width_ = 0, min_height_ = 0;
  FormPosition position_ = FormPosition::kScreenCenter;
  int left_ = 0, top_ = 0;
  int outer_width_ = 0, outer_height_ = 0;
  bool key_preview_ = false;
  bool system_menu_ = true, minimize_box_ = false, maximize_box_ = false;
  FontSpec font_;
  uint32_t color_ = kColorButtonFace;
  std::vector<Control> controls_;
  std::string focused_;
  bool shown_ = false;
  bool modal_ = false;
  bool enabled_ = true;
  bool minimized_ = false;
  ModalResult modal_result_ = ModalResult::kNone;
};

// The application object: owns the loop, the posted tasks, the one-shot timers,
// the cursor and the backend. One per program.
class Application {
 public:
  static Application& Get();

  // Chooses the backend: KVSETUP_UI=script|terminal|win32, else win32 in the
  // Windows build when a display is there (script without one, or when an
  // answers file is given without a display), and in the Linux build terminal
  // when stdin is a terminal and no answers file is given, else script. Opens
  // the answers and transcript files. Installs the forms' message boxes and
  // dialogs as the program's Ui (SetUi).
  void Initialize();
  // A backend of the caller's (tests).
  void InitializeWith(std::unique_ptr<UiBackend> backend);
  // Back to the state before Initialize: no backend, no forms, no tasks (tests).
  void Reset();
  bool initialized() const { return backend_ != nullptr; }
  UiBackend& backend() { return *backend_; }

  void SetTitle(std::string_view title);  // the task bar's text
  const std::string& title() const { return title_; }

  // Shows `main` and runs the loop until Terminate. Returns the exit code.
  int Run(Form& main);
  // Ends the program: sets the flag and wakes the loop. Every modal loop ends;
  // no window is destroyed from inside its own handler.
  void Terminate(int exit_code);
  bool terminated() const { return terminated_; }
  int exit_code() const { return exit_code_; }
  // The code Run returns when the main form is closed by the user.
  void SetExitCode(int exit_code) { exit_code_ = exit_code; }
  // Ends the program at once (automation out of answers or a misfit: code 5).
  [[noreturn]] void Abandon(int exit_code, std::string_view why);

  // Handles pending input and tasks without waiting.
  void ProcessMessages();
  // Runs `task` from the loop, after the current handler has returned.
  void Post(std::function<void()> task);
  // A one-shot timer: `task` runs once, `ms` milliseconds from now, from the
  // loop. Returns its id; KillTimer(id) cancels it.
  int SetTimer(int ms, std::function<void()> task);
  void KillTimer(int id);
  void SetCursor(Cursor cursor);
  // While set, a request to end the Windows session (WM_QUERYENDSESSION) is
  // refused: the installation runs and must not be cut off half-way.
  void SetRefuseSessionEnd(bool refuse) { refuse_session_end_ = refuse; }
  bool refuse_session_end() const { return refuse_session_end_; }

  // The forms shown, in the order they were shown; the last is in front.
  const std::vector<Form*>& shown_forms() const { return shown_; }
  Form* FrontForm() const { return shown_.empty() ? nullptr : shown_.back(); }
  Form* main_form() const { return main_; }

  // Runs the loop until `done` holds or the application terminates. Used by
  // ShowModal.
  void RunUntil(const std::function<bool()>& done);

  // Runs due timers and posted tasks; true when one ran.
  bool RunPending();
  // Milliseconds until the next timer is due, or -1 when none is pending.
  int NextTimerDelay() const;

  // Called by Form.
  void FormShown(Form& form);
  void FormHidden(Form& form);
  void FormDestroyed(Form& form);

 private:
  Application() = default;
  struct Timer {
    int id;
    int64_t due_ms;
    std::function<void()> task;
  };
  std::unique_ptr<UiBackend> backend_;
  std::string title_;
  std::vector<Form*> shown_;
  Form* main_ = nullptr;
  std::vector<std::function<void()>> posted_;
  std::vector<Timer> timers_;
  int next_timer_ = 1;
  bool terminated_ = false;
  int exit_code_ = 0;
  bool refuse_session_end_ = false;
};

// What a backend does. The layer calls it; it calls back into Form's Handle*
// methods and Application's RunPending.
class UiBackend {
 public:
  virtual ~UiBackend() = default;
  virtual const char* Name() const = 0;  // "win32", "script", "terminal"

  virtual void FormShown(Form& form) = 0;  // create its window when needed, show it
  virtual void FormHidden(Form& form) = 0;
  virtual void FormDestroyed(Form& /*form*/) {}
  virtual void FormChanged(Form& form) = 0;  // caption, size, position, enabled, minimized
  virtual void ControlChanged(Form& form, const Control& control) = 0;
  virtual void SetTitle(std::string_view /*title*/) {}
  virtual void SetCursor(Cursor /*cursor*/) {}

  // Handles pending input without waiting.
  virtual void Pump() = 0;
  // Waits for input to `front` (the window in front) and handles it: a real
  // message, or the next automation action. Returns early when a timer falls
  // due (`timeout_ms` >= 0) or a task is posted.
  virtual void WaitInput(Form& front, int timeout_ms) = 0;
  // A task was posted or the application terminates: end a wait.
  virtual void Wake() {}

  // Automation primitives on the window in front, as a person would do them.
  // The script backend calls the Form's Handle* methods; the win32 backend
  // posts the matching messages to the real controls.
  virtual void Click(Form& form, const Control& control) { form.HandleClick(control.name); }
  // The first click of a double click is a click.
  virtual void DoubleClick(Form& form, const Control& control) {
    const std::string name = control.name;
    form.HandleClick(name);
    form.HandleDoubleClick(name);
  }
  virtual void TypeText(Form& form, const Control& control, std::string_view text) {
    form.HandleTextChanged(control.name, text);
  }
  virtual void PressKey(Form& form, int vk) { form.HandleKey(vk); }
  virtual void CheckItem(Form& form, const Control& control, int index, bool on) {
    form.HandleItemCheck(control.name, index, on);
  }
  virtual void SelectItem(Form& form, const Control& control, int index) {
    form.HandleItemSelect(control.name, index);
  }
  virtual void CloseForm(Form& form) { form.Close(); }  // the title bar's close button
};

// Windows virtual-key codes the layer uses.
inline constexpr int kVkReturn = 13;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkF1 = 112;
inline constexpr int kVkF4 = 115;
inline constexpr int kVkAltF4 = 0x10000 | kVkF4;  // Alt+F4, as the layer names it

// Backends.
std::unique_ptr<UiBackend> MakeScriptBackend();    // answers from KVSETUP_ANSWERS, headless
std::unique_ptr<UiBackend> MakeTerminalBackend();  // a person types the actions at the terminal
std::unique_ptr<UiBackend> MakeWin32Backend();     // real windows (Windows build; nullptr elsewhere)
bool Win32DisplayAvailable();                       // a desktop to show windows on

}  // namespace platform
