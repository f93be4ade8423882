// The fire messages' bytes against their layouts written apart with
// python3-construct (tests/multiplayer/net/net_formats.py), and the records
// a decoder must refuse: wrong sizes and numbers that are not finite.
#include "vehicles/weapons/weapon_records.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/multiplayer/net/net_fixture.h"

namespace {

// Values exact in binary, so the description prints them as we wrote them.
qzLaunchRecord SampleLaunch() {
  // Every component is a sum of a few powers of two, such as 300.25 or -0.0078125, which is minus
  // 1/128. The rotation has unit length, since its four squares of 0.25 add up to 1.
  qzLaunchRecord r;
  r.position = qzVector3(1.5f, -2.0f, 300.25f);
  r.rotation = qzQuaternion(0.5f, -0.5f, 0.5f, 0.5f);
  r.speed = 42.0f;
  r.aimOrigin = qzVector3(4.0f, 5.0f, 6.0f);
  r.aimDirection = qzVector3(0.0f, -0.0078125f, -1.0f);
  // A negative target shows that the field is read back as signed.
  r.target = -123456;
  return r;
}

TEST(WeaponRecords, LaunchAndMineRecordsMatchTheirDescriptionBothWays) {
  const auto launch = EncodeLaunchRecord(SampleLaunch());
  auto fields = ConstructParse("launch", Bytes(launch.begin(), launch.end()));
  EXPECT_EQ(fields["position"], "1.5,-2.0,300.25");
  EXPECT_EQ(fields["rotation"], "0.5,-0.5,0.5,0.5") << "x, y, z, w";
  EXPECT_EQ(fields["speed"], "42.0");
  EXPECT_EQ(fields["aimOrigin"], "4.0,5.0,6.0");
  EXPECT_EQ(fields["aimDirection"], "0.0,-0.0078125,-1.0");
  EXPECT_EQ(fields["target"], "-123456");

  // The other direction starts from bytes our encoder never touched, so a mistake shared by
  // encoder and decoder cannot cancel itself out.
  const Bytes built = ConstructBuild(
      "launch", "position=7,8,9 rotation=0,0,0,1 speed=2.5 aimOrigin=1,2,3 aimDirection=0,0,-1 target=99");
  qzLaunchRecord read;
  qzRefusal why;
  ASSERT_TRUE(DecodeLaunchRecord(built.data(), static_cast<int32_t>(built.size()), read, why))
      << qzWideToUtf8(why.Tail());
  EXPECT_EQ(read.position.z, 9.0f);
  EXPECT_EQ(read.rotation.w, 1.0f);
  EXPECT_EQ(read.speed, 2.5f);
  EXPECT_EQ(read.aimDirection.z, -1.0f);
  EXPECT_EQ(read.target, 99);

  const auto mine = EncodeMineRecord({qzVector3(1, 2, 3), qzVector3(0, 26, 150), 1.125f});
  fields = ConstructParse("minefire", Bytes(mine.begin(), mine.end()));
  EXPECT_EQ(fields["velocity"], "0.0,26.0,150.0");
  EXPECT_EQ(fields["fuse"], "1.125");  // and the parse checked the 32 zero bytes
  const Bytes peerMine = ConstructBuild("minefire", "start=0,1,0 velocity=0,30,-150 fuse=1.25");
  qzMineRecord m;
  // The 60 bytes are two vectors of 12, the fuse's 4 and the 32 zero bytes.
  ASSERT_TRUE(DecodeMineRecord(peerMine.data(), 60, m, why));
  EXPECT_EQ(m.fuse, 1.25f);
  EXPECT_EQ(m.velocity.z, -150.0f);

  const auto aim = EncodeMiniGunAim({qzVector3(1, 2, 3), qzVector3(0, 0, -1)});
  fields = ConstructParse("minigundata", Bytes(aim.begin(), aim.end()));
  EXPECT_EQ(fields["aimOrigin"], "1.0,2.0,3.0");
  EXPECT_EQ(fields["aimDirection"], "0.0,0.0,-1.0");
}

TEST(WeaponRecords, ShortLongAndNonFiniteRecordsAreRefusedWithTheirPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto good = EncodeLaunchRecord(SampleLaunch());
  struct Case {
    const char* what;
    int32_t size;
    // Offsets follow from the field order: position at 0, rotation at 12, speed at 28, aimOrigin
    // at 32, aimDirection at 44, target at 56. So rotation w is at 12 + 3 * 4 = 24, and aim
    // direction y at 44 + 4 = 48.
    int32_t poisonAt;  // a float written over these bytes, -1 none
    float poison;
    // Where the refusal must point: the start of the bad float, or 0 when the size itself is
    // wrong.
    int32_t offset;
  } const cases[] = {
      {"empty", 0, -1, 0.0f, 0},
      {"one byte short", 59, -1, 0.0f, 0},
      {"one byte long", 61, -1, 0.0f, 0},
      {"NaN position", 60, 0, nan, 0},
      {"infinite rotation w", 60, 24, inf, 24},
      {"NaN speed", 60, 28, nan, 28},
      {"-inf aim direction y", 60, 48, -inf, 48},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(good.begin(), good.end());
    // The spare byte gives even the empty case real storage, so it is refused for its size and not
    // for a null pointer. The decoder is told c.size, not the buffer's length.
    bytes.resize(static_cast<size_t>(c.size) + 1);
    if (c.poisonAt >= 0) std::memcpy(&bytes[static_cast<size_t>(c.poisonAt)], &c.poison, 4);
    qzLaunchRecord out = SampleLaunch();
    // The encoded target is -123456, so a decoder that filled the record before refusing it would
    // overwrite this 5.
    out.target = 5;
    qzRefusal why;
    EXPECT_FALSE(DecodeLaunchRecord(bytes.data(), c.size, out, why)) << c.what;
    EXPECT_EQ(why.offset, c.offset) << c.what;
    EXPECT_EQ(out.target, 5) << c.what << ": the record is left alone";
  }
  // The small records: only their exact size passes, a null payload never.
  uint8_t bytes[64] = {};
  qzRefusal why;
  int32_t value = 0;
  uint8_t on = 0;
  qzMineRecord mine;
  qzMiniGunAim aim;
  EXPECT_FALSE(DecodeInt32Record(bytes, 3, value, why));
  EXPECT_FALSE(DecodeInt32Record(nullptr, 4, value, why));
  EXPECT_FALSE(DecodeSwitchRecord(bytes, 0, on, why));
  EXPECT_FALSE(DecodeSwitchRecord(bytes, 2, on, why));
  EXPECT_FALSE(DecodeMiniGunAim(bytes, 23, aim, why));
  EXPECT_FALSE(DecodeMineRecord(bytes, 24, mine, why));
  // The fuse follows the two vectors, at 2 * 12 = 24. All other bytes stay zero, which is finite,
  // so only the fuse can cause the refusal.
  std::memcpy(bytes + 24, &nan, 4);
  // A fresh refusal, so the offset checked below cannot be left over from the calls above.
  qzRefusal fuse;
  EXPECT_FALSE(DecodeMineRecord(bytes, 60, mine, fuse));
  EXPECT_EQ(fuse.offset, 24) << "a fuse that is not a number";
  qzRefusal fine;
  // The NaN lies beyond the first four bytes, so the same buffer still serves as a valid small
  // record.
  EXPECT_TRUE(DecodeInt32Record(bytes, 4, value, fine));
  EXPECT_TRUE(DecodeSwitchRecord(bytes, 1, on, fine));
}

}  // namespace
