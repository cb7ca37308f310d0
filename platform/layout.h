// The program's window layouts: every form's geometry, fonts, colours and
// design-time texts, read from the layout tables (resources/layouts.txt, a
// resource of the program), and the font metrics that size texts the same way
// in every backend.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"

namespace platform {

struct FormLayout {
  std::string name;
  std::string caption;
  BorderStyle border = BorderStyle::kDialog;
  int client_width = 0, client_height = 0;
  int min_width = 0, min_height = 0;  // outer size limits of a sizeable form
  FormPosition position = FormPosition::kScreenCenter;
  bool key_preview = false;
  bool system_menu = true, minimize_box = false, maximize_box = false;
  FontSpec font;
  uint32_t color = kColorButtonFace;
  std::vector<Control> controls;  // in creation order (later ones drawn above)
};

// Parses layout tables. On a fault, `error` names the line.
bool ParseLayouts(std::string_view text, std::vector<FormLayout>* out, std::string* error);

// The program's layout of form `name`, or nullptr.
const FormLayout* FindLayout(std::string_view name);
// Every layout of the program.
const std::vector<FormLayout>& AllLayouts();

// Font metrics: the advance width of `text` (ANSI, code page 1251 letters
// counted as Cyrillic) in pixels for a font of that height, by Arial's
// character widths, and the line height. The same numbers in every backend,
// so that the transcript's rectangles do not depend on the renderer.
int TextWidthPixels(const FontSpec& font, std::string_view text);
int LineHeightPixels(const FontSpec& font);

}  // namespace platform
