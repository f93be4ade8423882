/*
 * Checks the plain functions that turn profile numbers, race times and typed command arguments
 * into what the hub shows or adds. They need no engine or hub, so each test walks a table of
 * inputs and prints the failing one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontend/car_section.h"
#include "frontend/mission_select.h"
#include "frontend/select_screen.h"

namespace {

// Seconds are cut, not rounded: 59.9 stays 0:59, and 75.4 is 1 * 60 + 15. Too large a time stops
// at the highest int32 minute.
TEST(HubValues, RaceTimesReadAsMinutesAndTwoDigitSecondsWhateverTheFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {65.0f, "1:05"},
      {59.9f, "0:59"},
      {-3.0f, "0:00"},
      {75.4f, "1:15"},
      {5.0f, "0:05"},
      {600.0f, "10:00"},
      // A record file can hold any float: none of these may print a
      // negative or overflowing minute count or seconds beyond 59.
      {std::nanf(""), "0:00"},
      {-1e30f, "0:00"},
      {inf, "2147483647:59"},
      {1e30f, "2147483647:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(qzWideToUtf8(FormatMinutesSeconds(c.seconds)), c.text) << c.seconds;
}

// Each band includes its upper end: 50, 100 and 250. The shortfall is 64 bits wide; cut to 32,
// 2^33 would become 0 and miss the last band.
TEST(HubValues, TheRespectLineFollowsHowFarThePlayerIsShort) {
  const struct {
    int64_t shortBy;
    int32_t key;
  } cases[] = {{1, 50201},   {50, 50201},  {51, 50202},  {100, 50202},
               {101, 50203}, {250, 50203}, {251, 50204}, {int64_t{1} << 33, 50204}};
  for (const auto& c : cases) EXPECT_EQ(RespectShortKey(c.shortBy), c.key) << c.shortBy;
}

// 2999 / 300 gives 9, and 3000 / 300 would give 10, which is held at 9.
TEST(HubValues, TheRankIsRespectByThreeHundredWithinTheTenRankTexts) {
  const struct {
    int32_t respect;
    int32_t rank;
  } cases[] = {{-1, 0}, {-300000, 0}, {0, 0}, {299, 0}, {300, 1}, {2999, 9}, {3000, 9}, {2147483647, 9}};
  for (const auto& c : cases) EXPECT_EQ(qzNewCarSPSection::RankOf(c.respect), c.rank) << c.respect;
}

// Leading spaces and one sign are accepted and reading stops at the first other character, so "12
// 34" is 12; without digits the value is 0.
TEST(HubValues, ACommandArgumentCountsByItsLeadingIntegerSaturatedAtTheInt32Ends) {
  const struct {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"", 0},
      {u"ABC", 0},
      {u"250", 250},
      {u"  -100", -100},
      {u"+7X", 7},
      {u"12 34", 12},
      {u"-", 0},
      {u"2147483647", 2147483647},
      {u"2147483648", 2147483647},
      {u"99999999999999999999", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << qzWideToUtf8(c.text);
}

}  // namespace
