// Fonts, colours and the controls a form paints itself: labels, bevels, the
// message box icon, panel frames and check list items.
#include <map>
#include <tuple>

#include "platform/codepage.h"
#include "platform/layout.h"
#include "platform/win32/ui_win32_internal.h"

namespace platform::win32ui {
namespace {

using FontKey = std::tuple<std::string, int, bool, bool>;

// Never destroyed, as the forms' list: ReleaseGdi may run during the
// program's exit.
std::map<FontKey, HFONT>& Fonts() {
  static auto* fonts = new std::map<FontKey, HFONT>;
  return *fonts;
}

std::map<uint32_t, HBRUSH>& Brushes() {
  static auto* brushes = new std::map<uint32_t, HBRUSH>;
  return *brushes;
}

// Draws one 1-pixel segment with a pen of its own. The previous pen is selected back before the
// new one is deleted, because a pen still selected into a DC must not be deleted. As with LineTo,
// the end point itself is not drawn.
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Raised or lowered frame of `width` pixels inside `r`.
void Frame3D(HDC dc, RECT r, int width, COLORREF top_left, COLORREF bottom_right) {
  // Each pass draws one ring, then shrinks the rectangle by a pixel on every side. With width 2
  // and r = {0,0,100,50}, the second ring runs from (1,1) to (98,48).
  for (int i = 0; i < width; ++i) {
    Line(dc, r.left, r.bottom - 1, r.left, r.top, top_left);
    Line(dc, r.left, r.top, r.right - 1, r.top, top_left);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottom_right);
    // This line ends at left - 1 because LineTo stops short of its end point, so the bottom-left
    // corner pixel is still drawn.
    Line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottom_right);
    InflateRect(&r, -1, -1);
  }
}

// The layer's rectangle holds left, top, width and height; the Win32 one has exclusive right and
// bottom. Left 10, top 20, width 30, height 40 becomes RECT{10,20,40,60}.
RECT ToRect(const Rect& r) { return RECT{r.left, r.top, r.left + r.width, r.top + r.height}; }

void PaintLabel(const Form& form, const Control& c, HDC dc) {
  const FontSpec& font = form.FontOf(c);
  RECT r = ToRect(c.rect);
  // A transparent label leaves the background that the form or panel has already painted.
  if (!c.transparent) FillRect(dc, &r, BrushFor(form.color()));
  HGDIOBJ old = SelectObject(dc, FontFor(font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorOf(font.color));
  // The layer's own line breaking, so that the lines are those the form
  // measured; each line is drawn in the label's rectangle.
  const std::vector<std::string> lines = form.WrapText(c, c.text, c.word_wrap ? c.rect.width : 0);
  // Lines are stacked at the font's line height rather than measured by DrawText. A 3-line label
  // with line height 16 draws at top, top+16 and top+32. DT_NOCLIP lets a line run past the
  // rectangle instead of being cut.
  const int line_height = LineHeightPixels(font);
  UINT format = DT_SINGLELINE | DT_NOCLIP | DT_TOP;
  format |= c.alignment == TextAlign::kRight ? DT_RIGHT : c.alignment == TextAlign::kCenter ? DT_CENTER : DT_LEFT;
  // A message box's text is shown as written; other labels underline their
  // accelerator letter ("&").
  if (form.name() == "TMessageForm") format |= DT_NOPREFIX;
  int top = r.top;
  for (const std::string& line : lines) {
    RECT lr{r.left, top, r.right, top + line_height};
    const std::wstring w = Wide(line);
    DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &lr, format);
    top += line_height;
  }
  // Only the font is restored; the background mode and text colour stay set on the DC.
  SelectObject(dc, old);
}

void PaintBevel(const Control& c, HDC dc) {
  RECT r = ToRect(c.rect);
  if (c.bevel == BevelShape::kBox) {
    DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
  } else {
    // An etched line along the bottom edge.
    Line(dc, r.left, r.bottom - 2, r.right, r.bottom - 2, GetSysColor(COLOR_BTNSHADOW));
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

void PaintImage(const Control& c, HDC dc) {
  LPCSTR id = nullptr;
  // The control's text picks the system icon; any other text draws nothing.
  if (c.text == "warning") id = IDI_WARNING;
  else if (c.text == "error") id = IDI_ERROR;
  else if (c.text == "information") id = IDI_INFORMATION;
  else if (c.text == "confirmation") id = IDI_QUESTION;
  if (id == nullptr) return;
  // A shared system icon is loaded by id and stretched to the control's rectangle.
  HICON icon = LoadIconW(nullptr, SystemResource(id));
  if (icon != nullptr) DrawIconEx(dc, c.rect.left, c.rect.top, icon, c.rect.width, c.rect.height, 0, nullptr, DI_NORMAL);
}

}  // namespace

// Returns the cached font for the spec and creates it on first use. Callers never delete the
// result; ReleaseGdi does.
HFONT FontFor(const FontSpec& font) {
  const FontKey key{font.name, font.height, font.bold, font.italic};
  auto it = Fonts().find(key);
  if (it != Fonts().end()) return it->second;
  const std::wstring face = Wide(font.name);
  // The height goes to CreateFontW unchanged, so its sign keeps the API's meaning (cell or
  // character height). The character set is fixed to RUSSIAN_CHARSET.
  HFONT f = CreateFontW(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, FALSE, FALSE,
                        RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  // On failure the stock GUI font is cached under this key, so later calls for the same spec do
  // not try again.
  if (f == nullptr) f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  Fonts()[key] = f;
  return f;
}

// Two marker values become system colours, read on every call. Any other value keeps its low 24
// bits as a COLORREF.
COLORREF ColorOf(uint32_t color) {
  if (color == kColorWindowText) return GetSysColor(COLOR_WINDOWTEXT);
  if (color == kColorButtonFace) return GetSysColor(COLOR_BTNFACE);
  return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

HBRUSH BrushFor(uint32_t color) {
  // The system brush is returned directly and kept out of the cache, so ReleaseGdi never deletes
  // it.
  if (color == kColorButtonFace) return GetSysColorBrush(COLOR_BTNFACE);
  auto it = Brushes().find(color);
  if (it != Brushes().end()) return it->second;
  HBRUSH b = CreateSolidBrush(ColorOf(color));
  Brushes()[color] = b;
  return b;
}

void ReleaseGdi() {
  for (auto& [key, font] : Fonts()) DeleteObject(font);
  Fonts().clear();
  for (auto& [key, brush] : Brushes()) DeleteObject(brush);
  Brushes().clear();
}

bool IsPaintedControl(ControlKind kind) {
  // These kinds have no window of their own: the form or panel paints them, and mouse hits on them
  // are found by position.
  return kind == ControlKind::kLabel || kind == ControlKind::kBevel || kind == ControlKind::kImage;
}

void PaintControls(const Form& form, const std::string& parent, HDC dc) {
  // Controls are painted in list order, so a later control draws over an earlier one where they
  // overlap.
  for (const Control& c : form.controls()) {
    if (c.parent != parent || !c.visible || !IsPaintedControl(c.kind)) continue;
    switch (c.kind) {
      case ControlKind::kLabel: PaintLabel(form, c, dc); break;
      case ControlKind::kBevel: PaintBevel(c, dc); break;
      case ControlKind::kImage: PaintImage(c, dc); break;
      default: break;
    }
  }
}

void PaintPanel(const Form& form, const Control& panel, HDC dc, const RECT& client) {
  FillRect(dc, &client, BrushFor(form.color()));
  // Highlight on the top and left, shadow on the bottom and right, makes the panel look raised. A
  // bevel width of 0 leaves only the filled face.
  if (panel.bevel_width > 0)
    Frame3D(dc, client, panel.bevel_width, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void DrawCheckListItem(const Form& form, const Control& list, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  // An itemID of -1 is sent for an empty list; only the cleared background is left.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const int index = static_cast<int>(item.itemID);
  // An index past item_checked counts as unchecked.
  const bool checked = index < static_cast<int>(list.item_checked.size()) && list.item_checked[index];
  // The box is a 13-pixel square one pixel in from the item's left. For an item at x 0, the text
  // area starts at 16 and the text itself at 18.
  RECT box{r.left + 1, r.top, r.left + 1 + kCheckBoxWidth, r.top + kCheckBoxWidth};
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
  RECT text{box.right + 2, r.top, r.right, r.bottom};
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  if (selected) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
  HGDIOBJ old = SelectObject(dc, FontFor(form.FontOf(list)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  if (index < static_cast<int>(list.items.size())) {
    const std::wstring w = Wide(list.items[index]);
    RECT tr = text;
    tr.left += 2;
    DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // The focus rectangle surrounds the text area only, not the check box.
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
  SelectObject(dc, old);
}

std::wstring Wide(std::string_view ui_text) {
  // Program text in the UI code page goes through UTF-8 to UTF-16. Its char16_t units are copied
  // into wchar_t, which is also 16-bit on Windows.
  const std::u16string u = Utf8ToUtf16(UiTextToUtf8(ui_text));
  return std::wstring(u.begin(), u.end());
}

std::string Narrow(std::wstring_view wide) {
  return Utf8ToUiText(Utf16ToUtf8(std::u16string(wide.begin(), wide.end())));
}

}  // namespace platform::win32ui
