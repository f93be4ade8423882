// qzNewCarSection: the car choice both car sections share.
#include "frontend/car_section.h"

#include <cmath>

#include "framework/core/engine.h"
#include "vehicles/car/car_type.h"

float PlaceCarNameCaption(qzNewImageLabel& caption, bool singlePlayer) {
  const float width = caption.text.Measure(caption.text.GetText());
  const float px = std::trunc(80.0f - width / 2.0f) + 190.0f;
  caption.SetPosition(px, singlePlayer ? 405.0f : 205.0f);
  return px;
}

qzNewCarSection::qzNewCarSection(qzNewSelectMenu* owner) : menu(owner) {}

qzNewCarSection::~qzNewCarSection() {
  colourRows.clear();
  preview.reset();
}

void qzNewCarSection::SelectCar(int32_t car, int32_t colour) {
  preview->SelectCar(car, colour);
  ShowCarName();
}

void qzNewCarSection::ShowCarName() {
  const qzCarType* type = preview->shown;
  carName.text.SetText(type ? EngineLanguageText(type->nameKey) : qzWideString());
  PlaceCarNameCaption(carName, singlePlayer);
}

void qzNewCarSection::GetCarSelection(int32_t& car, int32_t& colour) const {
  car = preview->currentCar;
  colour = preview->currentColour;
}

void qzNewCarSection::SelectNextCar() {
  const int32_t count = CarCount();
  if (count == 0) return;
  SelectCar(((preview->currentCar + 1) % count + count) % count, 0);
  previewWidth = previewHeight = 0.0f;
}

void qzNewCarSection::SelectPreviousCar() {
  const int32_t count = CarCount();
  if (count == 0) return;
  SelectCar(((preview->currentCar - 1) % count + count) % count, 0);
  previewWidth = previewHeight = 0.0f;
}

void qzNewCarSection::SelectCarByName(const qzWideString& name, int32_t colour) {
  for (size_t i = 0; i < preview->cars.size(); ++i) {
    if (preview->cars[i]->name != name) continue;
    SelectCar(static_cast<int32_t>(i), colour);
    return;
  }
  SelectCar(0, 0);
}

bool qzNewCarSection::GetCarName(qzWideString& name, int32_t& colour) const {
  int32_t car = 0;
  GetCarSelection(car, colour);
  if (car < 0 || car >= CarCount()) return false;
  name = preview->cars[static_cast<size_t>(car)]->name;
  return true;
}
