#include "app/Earthu.h"

#include "earth/DrawEarth.h"
#include "platform/FloatMath.h"

namespace zarn {

TForm1* Form1 = nullptr;
std::int32_t ViewLongitude = 0;
std::int32_t ViewLatitude = 0;
std::int32_t LongitudeStep = 0;
std::int32_t LatitudeStep = 0;

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  TPublished published;
  published.fields["DruxImage1"] = [this](TComponent* c) { DruxImage1 = dynamic_cast<TDruxImage*>(c); };
  published.fields["Timer1"] = [this](TComponent* c) { Timer1 = dynamic_cast<TTimer*>(c); };
  published.methods["Timer1Timer"] = TNotifyEvent([this](TObject* s) { Timer1Timer(s); });
  published.methods["FormCreate"] = TNotifyEvent([this](TObject* s) { FormCreate(s); });
  published.methods["FormKeyDown"] =
      TKeyEvent([this](TObject* s, std::uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); });
  published.methods["DruxImage1Click"] = TNotifyEvent([this](TObject* s) { DruxImage1Click(s); });
  Load(Form1Description, published);
}

void TForm1::FormCreate(TObject*) {
  SetFormStyle(TFormStyle::fsStayOnTop);
  KeyPreview = true;
  DruxImage1->SetScale(0.0009, 0.0009);
  LongitudeStep = 359;
  LatitudeStep = 0;
  ViewLongitude = 135;
  ViewLatitude = 37;
}

void TForm1::FormKeyDown(TObject*, std::uint16_t&, TShiftState) { Close(); }

void TForm1::DruxImage1Click(TObject*) {
  LongitudeStep = CheckedSub(359, LongitudeStep);
  LatitudeStep = CheckedSub(1, LatitudeStep);
}

TView ViewOf(std::int32_t longitude, std::int32_t latitude) {
  // Between the poles on the far side the viewer is upside down: reflect the angles and turn the
  // up vector over, so that the picture keeps tumbling the same way.
  double upZ = 1;
  if (latitude > 90 && latitude < 270) {
    longitude = CheckedAdd(longitude, 180);
    latitude = CheckedSub(180, latitude);
    upZ = -1;
  }
  // Radians as the double nearest n·π/180: the product is formed to a 64-bit significand.
  const double lambda = ToDouble(longitude * kDegToRad);
  const double theta = ToDouble(latitude * kDegToRad);
  const double c = ToDouble(Cos(theta));
  return {ToDouble(Cos(lambda) * c), ToDouble(Sin(lambda) * c), ToDouble(Sin(theta)), upZ};
}

void TForm1::Timer1Timer(TObject*) {
  const TView view = ViewOf(ViewLongitude, ViewLatitude);
  DruxImage1->SetUpVector(0, 0, view.UpZ);
  DrawEarth(view.X, view.Y, view.Z);
  ViewLongitude = CheckedAdd(ViewLongitude, LongitudeStep) % 360;
  ViewLatitude = CheckedAdd(ViewLatitude, LatitudeStep) % 360;
}

}  // namespace zarn
