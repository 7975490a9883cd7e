// The main window's form description.
#include "app/Earthu.h"

namespace zarn {
namespace {

// Built in a function rather than as a static aggregate: g++ 12 then sees every string initialised.
TFormDescription Describe() {
  return {
      .Name = "Form1",
      .ClassName = "TForm1",
      .Left = 363,
      .Top = 107,
      .Width = 694,
      .Height = 533,
      .ClientWidth = 678,
      .ClientHeight = 495,
      // Ten ideographic spaces indent the title; the rest asks the user to click the picture to
      // change the direction of rotation.
      .Caption =
          "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000Zarn\u3000"
          "\uFF08\u753B\u9762\u3092\u30AF\u30EA\u30C3\u30AF\u3059\u308B\u3068\u56DE\u8EE2\u65B9\u5411\u3092"
          "\u5909\u66F4\u3057\u307E\u3059\uFF09",
      .Color = clBtnFace,
      .Font = {.Charset = TFontCharset::SHIFTJIS_CHARSET,
               .Color = clWindowText,
               .Height = -12,
               .Name = "\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
               .Style = 0},
      .OldCreateOrder = true,
      .OnCreate = "FormCreate",
      .OnKeyDown = "FormKeyDown",
      .PixelsPerInch = 96,
      .TextHeight = 12,
      .Controls = {{.Name = "DruxImage1",
                    .ClassName = "TDruxImage",
                    .Left = 0,
                    .Top = 0,
                    .Width = 678,
                    .Height = 495,
                    .Align = TAlign::alClient,
                    .OnClick = "DruxImage1Click"}},
      .Timers = {{.Name = "Timer1", .Interval = 50, .Enabled = true, .OnTimer = "Timer1Timer"}},
  };
}

}  // namespace

const TFormDescription Form1Description = Describe();

}  // namespace zarn
