// The main window: a turning globe on the plotting component, a 50 ms timer, a click that switches
// between turning and tumbling, and any key to close.
#pragma once

#include <cstdint>

#include "platform/Form.h"
#include "platform/Timer.h"
#include "plot/TDruxImage.h"

namespace zarn {

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);

  TDruxImage* DruxImage1 = nullptr;
  TTimer* Timer1 = nullptr;
  void Timer1Timer(TObject* Sender);
  void FormCreate(TObject* Sender);
  void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void DruxImage1Click(TObject* Sender);
};

extern TForm1* Form1;
extern const TFormDescription Form1Description;

// The view state, in whole degrees: the viewer's longitude and its angle along the great circle
// through the poles, and what each tick adds to them (turning: 359, 0; tumbling: 0, 1).
extern std::int32_t ViewLongitude;
extern std::int32_t ViewLatitude;
extern std::int32_t LongitudeStep;
extern std::int32_t LatitudeStep;

// The unit vector from the globe's centre towards the viewer at (longitude, latitude), and the z of
// the up vector: (0, 0, -1) while the viewer is upside down on the far side of the poles.
struct TView {
  double X, Y, Z, UpZ;
};
TView ViewOf(std::int32_t longitude, std::int32_t latitude);

}  // namespace zarn
