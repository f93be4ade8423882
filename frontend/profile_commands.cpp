// The career hub's console commands: money and respect up or down, every
// catalogue car owned, and the race results listed.
#include <cstdint>
#include <limits>

#include "engine/log/log_hub.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "vehicles/car/car_catalogue.h"

namespace {

// Adds with the wrap of 32-bit arithmetic, as the stored value has no room beyond.
int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Adds the number typed after the command to one profile field. The field is a member pointer, so
// the same class serves money and respect.
class AddToFieldCommand : public qzConsoleCommand {
 public:
  AddToFieldCommand(const char16_t* name, int32_t qzSettings::*field) : qzConsoleCommand(name), field_(field) {}
  void Execute(const qzWideString& arguments) override {
    // "-500" on a field of 2000 leaves 1500; an argument without a number adds 0, and the save
    // still runs.
    g_settings.*field_ = WrappingAdd(g_settings.*field_, LeadingInteger(arguments));
    g_settings.Save();
  }

 private:
  int32_t qzSettings::*field_;
};

class CarCommand : public qzConsoleCommand {
 public:
  CarCommand() : qzConsoleCommand(u"CAR") {}
  void Execute(const qzWideString&) override {
    // Emptied first, so that running the command again does not append the catalogue a second
    // time.
    g_settings.ownedCars.clear();
    for (int32_t i = 0; i < CarTypeCount(); ++i) g_settings.ownedCars.push_back(GetCarType(i)->name);
    g_settings.Save();
  }
};

class ShowRacesCommand : public qzConsoleCommand {
 public:
  ShowRacesCommand() : qzConsoleCommand(u"SHOWRACES") {}
  void Execute(const qzWideString&) override {
    for (const qzRaceResult& result : g_settings.raceResults)
      ConsolePrintf(g_logHub, result.won != 0 ? "%s: Won" : "%s: Lost", result.name);
  }
};

}  // namespace

// Skips blanks, takes one optional sign, then reads digits up to the first other character: "
// -12abc" gives -12, and text without digits gives 0.
int32_t LeadingInteger(const qzWideString& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  // The negative end lies one further from zero, 2147483648 against 2147483647, so the limit
  // depends on the sign; 64 bits hold either.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > limit) value = limit;  // a longer number stays at its nearer end
  }
  return static_cast<int32_t>(negative ? -value : value);
}

qzConsoleCommand* const* ProfileCommands() {
  // Built on the first call and kept until the program ends, so the pointers stay valid between
  // calls. Callers walk the list up to its closing null.
  static AddToFieldCommand quid(u"QUID", &qzSettings::money);
  static AddToFieldCommand respeck(u"RESPECK", &qzSettings::respect);
  static CarCommand car;
  static ShowRacesCommand races;
  static qzConsoleCommand* const commands[] = {&quid, &respeck, &car, &races, nullptr};
  return commands;
}
