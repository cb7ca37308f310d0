// KVSETUP_SYNC_DIR: a tool that photographs the windows (kv screenshots)
// runs the program with an answers file and this folder. Before each action
// the backend writes <dir>\ready-<n>.txt, which describes the window in front
// as the Form holds it and as the real windows show it, then, after a line
// "behind <Form>", each other visible form of the program the same way (the
// progress window under a question, the main window under both), and waits,
// handling messages, until the tool creates <dir>\go-<n> (at most 120 s).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation.h"
#include "platform/codepage.h"
#include "platform/win32/ui_win32_internal.h"

namespace platform::win32ui {
namespace {

std::wstring SyncDir() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"KVSETUP_SYNC_DIR", buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::string RectText(int l, int t, int w, int h) {
  return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "x" + std::to_string(h);
}

std::string Describe(const Form& front) {
  auto* fw = static_cast<FormWindow*>(front.backend_data);
  std::string out = "form " + front.name() + "\n";
  out += "caption " + UiTextToUtf8(front.caption()) + "\n";
  if (fw == nullptr) return out;
  RECT outer, client;
  GetWindowRect(fw->hwnd, &outer);
  GetClientRect(fw->hwnd, &client);
  out += "window " + RectText(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top) + "\n";
  out += "client " + std::to_string(front.client_width()) + "x" + std::to_string(front.client_height()) + " real " +
         std::to_string(client.right) + "x" + std::to_string(client.bottom) + "\n";
  for (const Control& c : front.controls()) {
    const Rect& r = c.rect;
    out += "control " + c.name + " " + ControlKindName(c.kind) + " " + RectText(r.left, r.top, r.width, r.height) +
           (c.visible ? "" : " hidden");
    ControlWindow* cw = fw->WindowOf(c.name);
    if (cw == nullptr) {
      out += " real painted\n";
      continue;
    }
    RECT w;
    GetWindowRect(cw->hwnd, &w);
    MapWindowPoints(nullptr, GetParent(cw->hwnd), reinterpret_cast<POINT*>(&w), 2);
    out += " real " + RectText(w.left, w.top, w.right - w.left, w.bottom - w.top) + "\n";
  }
  return out;
}

// The forms shown behind `front` whose windows are visible, front to back.
std::string DescribeBehind(const Form& front) {
  std::string out;
  const std::vector<Form*>& shown = Application::Get().shown_forms();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    const Form* f = *it;
    if (f == &front) continue;
    auto* fw = static_cast<FormWindow*>(f->backend_data);
    if (fw == nullptr || !IsWindowVisible(fw->hwnd)) continue;
    out += "behind " + f->name() + "\n" + Describe(*f);
  }
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void SyncBeforeAction(Form& front) {
  static const std::wstring dir = SyncDir();
  static int step = 0;
  if (dir.empty()) return;
  ++step;
  const std::wstring n = std::to_wstring(step);
  const std::wstring tmp = dir + L"\\ready-" + n + L".tmp";
  const std::wstring ready = dir + L"\\ready-" + n + L".txt";
  const std::string text = Describe(front) + DescribeBehind(front);
  if (FILE* f = _wfopen(tmp.c_str(), L"wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MoveFileExW(tmp.c_str(), ready.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const std::wstring go = dir + L"\\go-" + n;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!Exists(go) && std::chrono::steady_clock::now() < until) {
    Application::Get().ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace platform::win32ui
