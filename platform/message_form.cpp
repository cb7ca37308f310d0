/*
 * Builds and runs the program's message box as a form laid out in code. The MessageForm
 * constructor adds an optional icon and then the message, as a label or, past a line limit, as a
 * scrolling memo. It then adds a centred row of buttons and sizes the client area around them.
 * ShowMessageForm runs the box modally and, when the transcript is active, records the box and its
 * answer. ProgramUi routes the Ui interface's calls to this box, the application object and the
 * file and folder dialogs.
 */
#include <algorithm>

#include "platform/automation.h"
#include "platform/dialogs.h"
#include "platform/layout.h"
#include "platform/ui_texts.h"

namespace platform {
namespace {

constexpr int kMargin = 10;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 460;
constexpr int kMaxTextLines = 25;  // more lines scroll in a memo

// The buttons in the order they stand; each is named by its result.
struct ButtonInfo {
  MsgButtons flag;
  ModalResult result;
};
// The array order sets the left-to-right order of the buttons and picks the default, which is the
// first flag present. For example, Yes|No|Cancel places Yes, No and Cancel, with Yes as the
// default.
constexpr ButtonInfo kButtons[] = {
    {kBtnYes, ModalResult::kYes},       {kBtnNo, ModalResult::kNo},         {kBtnOk, ModalResult::kOk},
    {kBtnCancel, ModalResult::kCancel}, {kBtnAbort, ModalResult::kAbort},   {kBtnRetry, ModalResult::kRetry},
    {kBtnIgnore, ModalResult::kIgnore}, {kBtnAll, ModalResult::kAll},
};

const char* KindName(MsgKind kind) {
  switch (kind) {
    case MsgKind::kWarning: return "warning";
    case MsgKind::kError: return "error";
    case MsgKind::kInformation: return "information";
    case MsgKind::kConfirmation: return "confirmation";
    case MsgKind::kNone: break;
  }
  return "none";
}

// The "no" answer of a button set.
ModalResult NoAnswer(unsigned buttons) {
  // Picks the answer for closing the box without a button, which also marks the cancel button. The
  // priority is cancel, no, ignore, abort, then ok: Yes|No gives kNo, and Yes|No|Cancel gives
  // kCancel.
  if (buttons & kBtnCancel) return ModalResult::kCancel;
  if (buttons & kBtnNo) return ModalResult::kNo;
  if (buttons & kBtnIgnore) return ModalResult::kIgnore;
  if (buttons & kBtnAbort) return ModalResult::kAbort;
  return ModalResult::kOk;
}

class MessageForm final : public Form {
 public:
  MessageForm(std::string_view text, std::string_view caption, MsgKind kind, unsigned buttons)
      : Form("TMessageForm", std::string(caption), 0, 0), no_answer_(NoAnswer(buttons)) {
    // The probe only carries the form's font, so that WrapText measures the lines as the message
    // will be drawn.
    Control probe;
    probe.font = font();
    int text_left = kMargin;
    if (kind != MsgKind::kNone) {
      Control icon;
      icon.name = "Image1";
      icon.kind = ControlKind::kImage;
      icon.rect = Rect{kMargin, kMargin, kIconSize, kIconSize};
      icon.text = KindName(kind);
      controls().push_back(icon);
      text_left = kMargin + kIconSize + kMargin;
    }
    // Lines are wrapped at 460 px, but the widest wrapped line sets the text width, so a short
    // message gets a narrow box.
    std::vector<std::string> lines = WrapText(probe, text, kMaxTextWidth);
    int text_width = 0;
    for (const std::string& l : lines) text_width = std::max(text_width, TextWidthPixels(font(), l));
    const int line_height = LineHeightPixels(font());
    Control message;
    message.name = "Message";
    // Past 25 lines the message becomes a read-only scrolling memo, 25 lines tall, that takes the
    // first tab stop.
    if (static_cast<int>(lines.size()) > kMaxTextLines) {
      message.kind = ControlKind::kMemo;
      message.read_only = true;
      message.scroll_bar = true;
      message.word_wrap = true;
      message.lines = lines;
      message.tab_order = 0;
      message.rect = Rect{text_left, kMargin, text_width + 24, kMaxTextLines * line_height + 4};
    } else {
      message.kind = ControlKind::kLabel;
      message.text = std::string(text);
      message.word_wrap = true;
      message.rect = Rect{text_left, kMargin, text_width, static_cast<int>(lines.size()) * line_height};
    }
    controls().push_back(message);

    int count = 0;
    for (const ButtonInfo& b : kButtons)
      if (buttons & b.flag) ++count;
    // A set with no known button shows a single OK. no_answer_ was already computed from the empty
    // set as kOk, which matches it.
    if (count == 0) {
      buttons = kBtnOk;
      count = 1;
    }
    // Example: Yes and No give a row of 2 × 75 + 8 = 158 px. With a narrow text the box takes the
    // 200 px minimum, and the row starts at (200 − 158) / 2 = 21.
    const int row = count * kButtonWidth + (count - 1) * kButtonGap;
    // The buttons go 16 px below whichever is lower, the text or the icon.
    const int text_bottom = std::max(message.rect.top + message.rect.height,
                                     kind != MsgKind::kNone ? kMargin + kIconSize : 0);
    const int width = std::max({message.rect.left + message.rect.width + kMargin, row + 2 * kMargin, 200});
    const int top = text_bottom + 16;
    int left = (width - row) / 2;
    int tab = 1;
    bool first = true;
    for (const ButtonInfo& b : kButtons) {
      if (!(buttons & b.flag)) continue;
      Control button;
      button.name = ModalResultName(b.result);
      button.kind = ControlKind::kButton;
      button.text = MessageButtonText(b.flag);
      button.rect = Rect{left, top, kButtonWidth, kButtonHeight};
      button.modal_result = b.result;
      button.is_default = first;
      button.is_cancel = b.result == no_answer_;
      // Buttons get tab orders from 1 upward, after the memo's 0.
      button.tab_order = tab++;
      controls().push_back(button);
      left += kButtonWidth + kButtonGap;
      first = false;
    }
    SetClientSize(width, top + kButtonHeight + kMargin);
    // Focus goes to the default button, the first one placed.
    for (const Control& c : controls())
      if (c.is_default) HandleFocus(c.name);
  }

 protected:
  void OnClose() override {
    // Closing the box without pressing a button gives the same answer as the cancel button.
    if (modal_result() == ModalResult::kNone) SetModalResult(no_answer_);
  }

 private:
  ModalResult no_answer_;
};

class ProgramUi final : public Ui {
 public:
  ModalResult ShowMessage(std::string_view text, std::string_view caption, MsgKind kind,
                          unsigned buttons) override {
    return ShowMessageForm(text, caption, kind, buttons);
  }
  void ProcessMessages() override { Application::Get().ProcessMessages(); }
  void SetCursor(Cursor cursor) override { Application::Get().SetCursor(cursor); }
  bool OpenFileDialog(std::string_view title, std::string_view filter, std::string_view initial_dir,
                      std::string& chosen) override {
    return ShowOpenFileDialog(title, filter, initial_dir, chosen);
  }
  bool SelectFolderDialog(std::string_view caption, std::string& folder) override {
    return ShowFolderDialog(caption, folder);
  }
};

}  // namespace

std::unique_ptr<Form> MakeMessageForm(std::string_view text, std::string_view caption, MsgKind kind,
                                      unsigned buttons) {
  return std::make_unique<MessageForm>(text, caption, kind, buttons);
}

ModalResult ShowMessageForm(std::string_view text, std::string_view caption, MsgKind kind, unsigned buttons) {
  // An empty caption is replaced by MessageCaption for the kind.
  const std::string shown_caption = caption.empty() ? MessageCaption(kind) : std::string(caption);
  MessageForm form(text, shown_caption, kind, buttons);
  const ModalResult answer = form.ShowModal();
  Transcript& t = Transcript::Get();
  // The transcript line holds: message, the kind name, the quoted caption and text, the button
  // names joined by commas in brackets, then -> and the answer's name.
  if (t.active()) {
    std::string list;
    for (const Control& c : form.controls()) {
      if (c.kind != ControlKind::kButton) continue;
      if (!list.empty()) list += ",";
      list += c.name;
    }
    t.Line(std::string("message ") + KindName(kind) + " " + Transcript::Quote(shown_caption) + " " +
           Transcript::Quote(text) + " [" + list + "] -> " + ModalResultName(answer));
  }
  return answer;
}

Ui& FormsUi() {
  // One ProgramUi serves the whole process and is created on the first call.
  static ProgramUi ui;
  return ui;
}

}  // namespace platform
