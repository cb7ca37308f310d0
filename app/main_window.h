// The main setup window (TInstF1, unit mainstu1): the program's main form. Its
// creation prepares all program data and the secondary windows; its Install
// command checks the destination and opens the progress window, whose run
// ends the program.
//
// Exit codes of the program (the application's exit code when Run returns):
// 3 when the user leaves before installing (set at creation), 4 when an
// archive volume is missing at start (the window is never shown); the install
// run sets 0, 1 or 2.
#pragma once

#include <memory>
#include <string>

#include "app/env_dialog.h"
#include "app/install_window.h"
#include "app/text_viewer.h"
#include "platform/forms.h"

namespace app {

inline constexpr int kExitInstalled = 0;
inline constexpr int kExitInstalledWithProblems = 1;
inline constexpr int kExitRolledBack = 2;
inline constexpr int kExitUserLeft = 3;
inline constexpr int kExitCannotStart = 4;

// Called once the product definition is filled (creation step 8), before
// anything reads it: the test build changes the product there. nullptr in
// the product.
extern void (*AfterProductDefinition)();

class TInstF1 final : public platform::Form {
 public:
  // Runs the creation sequence for the setup program `program_path`. When an
  // archive volume is missing it reports it, asks the application to
  // terminate with exit code 4 and stops: the window must not be shown.
  explicit TInstF1(std::string program_path);
  ~TInstF1() override;

  TInstF2& InstF2() { return *inst_f2_; }
  TInstF3& InstF3() { return *inst_f3_; }
  TInstF4& InstF4() { return *inst_f4_; }
  bool timer_armed() const { return timer_id_ != 0; }

  // The handlers, by their design names.
  void Button1Click();  // Browse
  void ShowText(int tag);  // Button2Click, Button3Click
  void Button4Click();  // Install
  void Timer1Timer();

 protected:
  void OnShow() override;
  void OnClick(const std::string& control) override;
  void OnKeyPress(char key) override;
  void OnKeyDown(int vk) override;
  bool OnCloseQuery() override;
  void OnClose() override;

 private:
  void FormCreate();
  bool Install();  // the Install command; false when a check stopped it
  bool CheckOldComponents();

  std::string program_path_;
  std::unique_ptr<TInstF2> inst_f2_;
  std::unique_ptr<TInstF3> inst_f3_;
  std::unique_ptr<TInstF4> inst_f4_;
  int timer_id_ = 0;
  bool in_install_ = false;        // the Install command is running (nested loops re-enter)
  bool install_started_ = false;   // the progress window was opened: never a second run
};

}  // namespace app
