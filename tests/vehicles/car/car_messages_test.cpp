/*
 * Checks the car's network records byte by byte and value by value. Car state in natural units is
 * scaled and packed by MakeCarData and laid out by EncodeCarData; DecodeCarData and ReadCarData
 * undo the two steps. Controls have no scaling step: EncodeCarInput writes them, DecodeCarInput
 * reads them, and ReceiveCarInput also holds them to the car's ranges. The sample records and
 * their golden strings are shared by several tests, so a changed sample needs its string and the
 * field lists of the format description changed with it.
 */
#include "vehicles/car/car_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/vehicles/car_test_support.h"

using namespace cartest;

namespace {

// Two lower-case digits a byte, high half first, so 0x0A gives "0a". The length is a template
// parameter, so records of different sizes can be passed as they are.
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Reads two digits at a time, so "87d6" gives 0x87 and 0xD6. The loop bound drops a lone last
// digit, and an empty string gives an empty vector.
std::vector<uint8_t> Unhex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// These floats are exact in binary and can be compared with EXPECT_EQ after a round trip. The
// target 4099 is 0x1003 and stands in the golden string as 03100000.
qzCarInput SampleInput() {
  qzCarInput in;
  in.throttle = 1.0f;
  in.brake = 0.25f;
  in.steering = -1.0f;
  in.handbrake = 0.5f;
  in.gear = -1;
  in.buttons = 0xA5;
  in.aim.origin = qzVector3(1, 2, 3);
  in.aim.direction = qzVector3(0, 0, -1);
  in.aim.target = 4099;
  return in;
}

// Flags share bytes with other fields, so they change the golden bytes too: health 63 with the
// lights bit 0x80 is 0xBF, and boost 63 shifted up by one with the active bit is 0x7F.
qzCarDataValues SampleState() {
  qzCarDataValues v;
  v.position = qzVector3(10, 20.5f, -30);
  v.rotation = qzQuaternion(0, 0.5f, 0, 0.75f);
  v.velocity = qzVector3(1, 2, 3);
  v.angularVelocity = qzVector3(-1, 0, 0.25f);
  v.throttle = 1.0f;
  v.brake = 0.2519f;  // 64.2: truncated to 64
  v.handbrake = 0.0f;
  v.steering = -1.0f;
  v.gear = -1;
  v.rpm = 40000.0f;  // beyond 15 bits: 7232 is sent
  v.directSteering = true;
  v.health = 250.0f;  // half of 500: 63
  v.lights = true;
  v.boostActive = true;
  v.boostCharge = 0.5f;  // 63
  v.driveable = true;
  v.reset = true;
  return v;
}

// The wire bytes of these records, as tests/vehicles/car_formats.py builds
// them from the same values.
const char* kInputGolden =
    "0000803f0000803e000080bf0000003fffffffffa50000000000803f00000040000040400000000000000000000080bf0310000000000000";
// Thirteen floats fill bytes 0 to 51, then come throttle, brake, handbrake, steering and gear as
// ff 40 00 81 ff and an unused zero. The rpm word is 0x9C40 in little-endian order: 7232 is
// 0x1C40, and direct steering adds the top bit. The literals are joined before use, so a split
// inside a byte does no harm.
const char* kDataGolden =
    "000020410000a4410000f0c1000000000000003f000000000000403f0000803f0000004000004040000080bf000000000000803eff400081ff"
    "0"
    "0409cbf7f0300";

}  // namespace

TEST(CarMessages, RecordsEncodeToTheirGoldenBytes) {
  EXPECT_EQ(Hex(EncodeCarInput(SampleInput())), kInputGolden);
  EXPECT_EQ(Hex(EncodeCarData(MakeCarData(SampleState(), 500.0f))), kDataGolden);
  EXPECT_EQ(Hex(EncodeCarInit(qzCarInit{1234567})), "87d61200");
  EXPECT_EQ(Hex(EncodeCarSetWeapon(qzCarSetWeapon{0x1A2B3C4D, 77})), "4d3c2b1a4d000000");
  // Without a weapon the ID is unset and written 0: equal records, equal bytes.
  EXPECT_EQ(Hex(EncodeCarSetWeapon(qzCarSetWeapon{-1, 9999})), "ffffffff00000000");
  for (const qzTypeRecord* record :
       {&qzCarInputMessage, &qzCarDataMessage, &qzCarInitMessage, &qzCarSetWeaponMessage}) {
    // The pointer is asserted because the next check reads through it. Two records sharing an ID
    // under different names would fail that check.
    const qzWideString* name = qzMessageNames().Find(record->id);
    ASSERT_NE(name, nullptr) << "named before anything is sent";
    EXPECT_EQ(*name, record->name);
  }
}

// The data case names stored values, not the car's natural ones: brake is 64 and steering -127, as
// MakeCarData leaves them. ConstructBuild writes a record from the fields to a file, whose bytes
// must equal the encoder's.
TEST(CarMessages, TheFormatDescriptionBuildsWhatTheEncodersWriteAndTheDecodersReadIt) {
  TempDir dir;
  struct Case {
    const char* kind;
    std::vector<std::string> fields;
    std::string ours;
  };
  const Case cases[] = {
      {"input",
       {"throttle=1", "brake=0.25", "steering=-1", "handbrake=0.5", "gear=-1", "buttons=0xA5", "aimOrigin=1,2,3",
        "aimDirection=0,0,-1", "aimTarget=4099", "unused=0"},
       Hex(EncodeCarInput(SampleInput()))},
      {"data",
       {"position=10,20.5,-30", "rotation=0,0.5,0,0.75", "velocity=1,2,3", "angularVelocity=-1,0,0.25", "throttle=255",
        "brake=64", "handbrake=0", "steering=-127", "gear=-1", "unused1=0", "rpmWord=0x9C40", "healthLights=0xBF",
        "boost=0x7F", "flags=3", "unused2=0"},
       Hex(EncodeCarData(MakeCarData(SampleState(), 500.0f)))},
      {"init", {"specialId=1234567"}, Hex(EncodeCarInit(qzCarInit{1234567}))},
      {"weapon", {"weaponType=-1", "weaponId=0"}, Hex(EncodeCarSetWeapon(qzCarSetWeapon{-1, 5}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string path = dir.File(c.kind);
    ConstructBuild(c.kind, path, c.fields);
    const std::string built = ReadFileBytes(path);
    std::string hex;
    // Unsigned, so that a byte such as 0x81 prints as 81. As a negative char it would widen to
    // ffffff81, and the buffer would keep only ff.
    for (unsigned char b : built) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    EXPECT_EQ(hex, c.ours);
  }

  // And what the description built decodes to the values it was built from.
  const std::vector<uint8_t> input = Unhex(kInputGolden);
  qzCarInput in;
  ASSERT_TRUE(DecodeCarInput(input.data(), static_cast<int32_t>(input.size()), in));
  EXPECT_EQ(in.steering, -1.0f);
  EXPECT_EQ(in.gear, -1);
  EXPECT_EQ(in.buttons, 0xA5u);
  EXPECT_EQ(in.aim.target, 4099);
  EXPECT_EQ(in.aim.direction, qzVector3(0, 0, -1));
  const std::vector<uint8_t> data = Unhex(kDataGolden);
  qzCarData state;
  ASSERT_TRUE(DecodeCarData(data.data(), static_cast<int32_t>(data.size()), state));
  EXPECT_EQ(state.position, qzVector3(10, 20.5f, -30));
  EXPECT_EQ(state.steering, -127);
  EXPECT_EQ(state.gear, -1);
  EXPECT_EQ(state.rpmWord, 0x9C40);
}

// Each value is clamped to its field before it is scaled and cut to an integer.
TEST(CarMessages, StateValuesFitTheirFields) {
  struct Case {
    const char* what;
    void (*set)(qzCarDataValues&);
    float maxHealth;
    int offset;  // the byte looked at
    int expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The setters are plain function pointers, which take no lambda with captures, so the NaN
  // reaches its setter through a static.
  static float s_nan;
  s_nan = nan;
  // Steering -3 is held at -1, and -1 times 127 is stored as 0x81. An rpm of 40000 less 32768 is
  // 7232, or 0x1C40, so byte 58 is 0x40 and byte 59 is 0x1C. A boost charge of 1 is 127 in the
  // upper seven bits, which gives 0xFE while the active bit is clear.
  const Case cases[] = {
      {"steering -1 is byte -127", [](qzCarDataValues& v) { v.steering = -1.0f; }, 500, 55, 0x81},
      {"steering -3 is held at -1", [](qzCarDataValues& v) { v.steering = -3.0f; }, 500, 55, 0x81},
      {"gear -1 is 0xFF", [](qzCarDataValues& v) { v.gear = -1; }, 500, 56, 0xFF},
      {"gear 300 is held at 127", [](qzCarDataValues& v) { v.gear = 300; }, 500, 56, 0x7F},
      {"throttle 1 is 255", [](qzCarDataValues& v) { v.throttle = 1.0f; }, 500, 52, 255},
      {"throttle 2 is held at 255", [](qzCarDataValues& v) { v.throttle = 2.0f; }, 500, 52, 255},
      {"brake below 0 is 0", [](qzCarDataValues& v) { v.brake = -0.5f; }, 500, 53, 0},
      {"handbrake NaN is 0", [](qzCarDataValues& v) { v.handbrake = s_nan; }, 500, 54, 0},
      {"rpm 40000 keeps 15 bits: 7232", [](qzCarDataValues& v) { v.rpm = 40000.0f; }, 500, 58, 7232 & 0xFF},
      {"rpm 40000 high byte", [](qzCarDataValues& v) { v.rpm = 40000.0f; }, 500, 59, 7232 >> 8},
      {"rpm below 0 is 0", [](qzCarDataValues& v) { v.rpm = -10.0f; }, 500, 58, 0},
      {"health above the maximum stays out of the lights bit", [](qzCarDataValues& v) { v.health = 900.0f; }, 500, 60,
       127},
      {"health with maximum 0 is 0", [](qzCarDataValues& v) { v.health = 100.0f; }, 0, 60, 0},
      {"health below 0 is 0", [](qzCarDataValues& v) { v.health = -50.0f; }, 500, 60, 0},
      {"full health and lights",
       [](qzCarDataValues& v) {
         v.health = 500.0f;
         v.lights = true;
       },
       500, 60, 0xFF},
      {"boost charge 2 is held at 1", [](qzCarDataValues& v) { v.boostCharge = 2.0f; }, 500, 61, 0xFE},
      {"driveable and reset",
       [](qzCarDataValues& v) {
         v.driveable = true;
         v.reset = true;
       },
       500, 62, 3},
  };
  for (const Case& c : cases) {
    // Fresh values for each row, so the byte looked at shows that row's setter alone. Bytes 57 and
    // 63 are the unused ones and must stay 0.
    qzCarDataValues values;
    c.set(values);
    const qzCarDataBytes bytes = EncodeCarData(MakeCarData(values, c.maxHealth));
    EXPECT_EQ(bytes[static_cast<size_t>(c.offset)], c.expected) << c.what;
    EXPECT_EQ(bytes[57], 0) << c.what;
    EXPECT_EQ(bytes[63], 0) << c.what;
  }
}

// The factors are 1/255 for the pedals and 1/127 for steering. The comparisons are exact, so a
// reader that divides instead may differ in the last bit and fail. A health of 250 returns as
// about 248.
TEST(CarMessages, ClientsReadTheStateBackAsTheCarAssignsIt) {
  const qzCarData data = MakeCarData(SampleState(), 500.0f);
  const qzCarDataValues v = ReadCarData(data, 500.0f, 4);
  EXPECT_EQ(v.throttle, 255 * 0.003921569f);
  EXPECT_EQ(v.brake, 64 * 0.003921569f);
  EXPECT_EQ(v.steering, -127 * 0.007874016f);
  EXPECT_EQ(v.gear, -1);
  EXPECT_EQ(v.rpm, 7232.0f);
  EXPECT_TRUE(v.directSteering);
  EXPECT_EQ(v.health, 63.0f / 127.0f * 500.0f);
  EXPECT_TRUE(v.lights);
  EXPECT_TRUE(v.boostActive);
  EXPECT_EQ(v.boostCharge, 63.0f / 127.0f);
  EXPECT_TRUE(v.driveable);
  EXPECT_FALSE(v.reset) << "a client does not read the reset flag";
  EXPECT_EQ(v.position, SampleState().position);
  EXPECT_EQ(v.angularVelocity, SampleState().angularVelocity);
}

// A client's controls arrive from the network and drive its car on the host:
// a faulty or modified client gets no more than full throttle, brake and lock.
TEST(CarMessages, ReceivedControlsAreHeldToTheirRanges) {
  struct Case {
    float sent, pedal, steering;  // the value sent in every control; the pedals and steering taken
  };
  // The value -0.5 tells the two ranges apart: a pedal takes 0, steering keeps it. 1.0000001f is
  // the first float above 1.
  const Case cases[] = {{10.0f, 1.0f, 1.0f},   {1e6f, 1.0f, 1.0f},       {-0.5f, 0.0f, -0.5f},
                        {-1e30f, 0.0f, -1.0f}, {0.75f, 0.75f, 0.75f},    {1.0f, 1.0f, 1.0f},
                        {-1.0f, 0.0f, -1.0f},  {1.0000001f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    qzCarInput input = SampleInput();
    input.throttle = input.brake = input.handbrake = input.steering = c.sent;
    const qzCarInputBytes bytes = EncodeCarInput(input);
    qzCarInput taken;
    ASSERT_TRUE(ReceiveCarInput(bytes.data(), kCarInputSize, 4, taken));
    EXPECT_EQ(taken.throttle, c.pedal);
    EXPECT_EQ(taken.brake, c.pedal);
    EXPECT_EQ(taken.handbrake, c.pedal);
    EXPECT_EQ(taken.steering, c.steering);
    EXPECT_EQ(taken.aim.target, input.aim.target) << "the rest is as sent";
  }
}

// Gears arrive from the network and index the gear ratios: a car never takes
// one it does not have.
TEST(CarMessages, ReceivedGearsAreHeldToTheCarsGears) {
  struct Case {
    int32_t sent, forwardGears, taken;
  };
  // Reverse is -1 and the top is the number of forward gears, so a car with none turns 3 into 0.
  // The gear must be held before it is cut to fewer bits: 0x7FFFFFFF cut to a signed byte would be
  // -1, not 6.
  const Case cases[] = {{4, 4, 4},   {5, 4, 4},     {127, 4, 4},        {-1, 4, -1},
                        {-2, 4, -1}, {-128, 4, -1}, {0x7FFFFFFF, 6, 6}, {static_cast<int32_t>(0x80000000), 6, -1},
                        {3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sent) + " of " + std::to_string(c.forwardGears));
    qzCarInput input = SampleInput();
    input.gear = c.sent;
    const qzCarInputBytes bytes = EncodeCarInput(input);
    qzCarInput taken;
    ASSERT_TRUE(ReceiveCarInput(bytes.data(), kCarInputSize, c.forwardGears, taken));
    EXPECT_EQ(taken.gear, c.taken);
    EXPECT_EQ(taken.throttle, input.throttle) << "the rest is as sent";

    qzCarData data;
    // The state record keeps the gear in one signed byte, so the value is held to that range
    // before the cast; 0x7FFFFFFF would otherwise arrive as -1 and leave the upper bound untested.
    data.gear = static_cast<int8_t>(std::max(-128, std::min(127, c.sent)));
    const qzCarDataBytes state = EncodeCarData(data);
    qzCarDataValues values;
    ASSERT_TRUE(ReceiveCarData(state.data(), kCarDataSize, 500.0f, c.forwardGears, values));
    EXPECT_GE(values.gear, -1);
    EXPECT_LE(values.gear, std::max(c.forwardGears, 0));
  }
}

TEST(CarMessages, DecodersRefuseOtherSizesAndNonFiniteFloats) {
  const qzCarInputBytes input = EncodeCarInput(SampleInput());
  const qzCarDataBytes data = EncodeCarData(MakeCarData(SampleState(), 500.0f));
  qzCarInput in;
  qzCarData state;
  qzCarInit init;
  qzCarSetWeapon weapon;
  // Room for the largest record, so only the size given can be wrong.
  std::vector<uint8_t> room(128, 0);
  // With a real state record in front, the contents give no cause for refusal. Read as an input
  // record, its float words are finite too.
  std::memcpy(room.data(), data.data(), data.size());
  for (int32_t delta : {-1, 1}) {
    EXPECT_FALSE(DecodeCarInput(room.data(), kCarInputSize + delta, in)) << delta;
    EXPECT_FALSE(DecodeCarData(room.data(), kCarDataSize + delta, state)) << delta;
    EXPECT_FALSE(DecodeCarInit(room.data(), kCarInitSize + delta, init)) << delta;
    EXPECT_FALSE(DecodeCarSetWeapon(room.data(), kCarSetWeaponSize + delta, weapon)) << delta;
  }
  EXPECT_FALSE(DecodeCarInit(room.data(), 0, init));
  EXPECT_FALSE(DecodeCarData(room.data(), -kCarDataSize, state));
  EXPECT_FALSE(DecodeCarInput(nullptr, kCarInputSize, in));

  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float f : bad) {
    // Every float word of the input record, then of the state record.
    for (int word : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}) {
      // Each pass spoils one word of a good copy, so a refusal points to that word. Words 4, 5, 12
      // and 13 are integers and are left out.
      qzCarInputBytes b = input;
      std::memcpy(b.data() + 4 * word, &f, 4);
      in.gear = 99;
      EXPECT_FALSE(DecodeCarInput(b.data(), kCarInputSize, in)) << word;
      EXPECT_EQ(in.gear, 99) << "a refused record changes nothing";
    }
    // Position, rotation, velocity and angular velocity make 3 + 4 + 3 + 3 = 13 float words.
    for (int word = 0; word < 13; ++word) {
      qzCarDataBytes b = data;
      std::memcpy(b.data() + 4 * word, &f, 4);
      EXPECT_FALSE(DecodeCarData(b.data(), kCarDataSize, state)) << word;
    }
  }
  const qzCarSetWeaponBytes none = EncodeCarSetWeapon(qzCarSetWeapon{-1, 0});
  // A leftover ID, which the decoder must overwrite with the 0 that was sent.
  weapon.weaponId = 5;
  ASSERT_TRUE(DecodeCarSetWeapon(none.data(), kCarSetWeaponSize, weapon));
  EXPECT_EQ(weapon.weaponType, -1);
  EXPECT_EQ(weapon.weaponId, 0);
}
