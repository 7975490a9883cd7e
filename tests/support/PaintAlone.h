// Paints a control that sits on no form, as a repaint of a form would: into a client area of its
// own extent, all of it repainted. Returns that client area.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Control.h"
#include "platform/headless/BitmapPaintSession.h"

namespace zarn {

inline TBitmap PaintAlone(TControl& control) {
  TBitmap client(control.Left() + control.Width(), control.Top() + control.Height());
  {
    TBitmapPaintSession session(client);
    control.Paint(session);
  }
  return client;
}

}  // namespace zarn
