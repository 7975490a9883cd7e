// A form description: the settings of a form and of the components on it, with event bindings by
// handler name. The form reads it while it is constructed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/Types.h"

namespace zarn {

enum class TFontCharset : std::uint8_t { DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128 };

// The form's font as the description gives it. Nothing of the program is drawn in text, so the
// platform keeps the font as data and uses none of it (nor the charset).
struct TFontDescription {
  TFontCharset Charset = TFontCharset::DEFAULT_CHARSET;
  TColor Color = clWindowText;
  std::int32_t Height = -11;
  std::string Name;  // UTF-8
  std::uint8_t Style = 0;
};

struct TControlDescription {
  std::string Name;
  std::string ClassName;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  TAlign Align = TAlign::alNone;
  std::string OnClick;
};

struct TTimerDescription {
  std::string Name;
  std::uint32_t Interval = 1000;
  bool Enabled = true;
  std::string OnTimer;
};

struct TFormDescription {
  std::string Name;
  std::string ClassName;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // outer frame
  std::int32_t ClientWidth = 0, ClientHeight = 0;         // the client area it was laid out with
  std::string Caption;                                    // UTF-8
  TColor Color = clBtnFace;
  TFontDescription Font;
  // True: OnCreate runs as the last step of the form's construction, inside Load. False: it runs
  // once the whole constructor has returned (TApplication::CreateForm runs it then).
  bool OldCreateOrder = true;
  std::string OnCreate;
  std::string OnKeyDown;
  // The screen resolution and text height the description was laid out with. The platform does
  // not scale forms, so it accepts both and uses neither.
  std::int32_t PixelsPerInch = 96;
  std::int32_t TextHeight = 13;
  std::vector<TControlDescription> Controls;
  std::vector<TTimerDescription> Timers;
};

}  // namespace zarn
