/*
 * Exercises helpers that append to and remove from std::vector. Removal keeps the order of what
 * remains and treats a missing value or a bad index as a harmless no-op, while appending returns a
 * reference to the stored element.
 */
#include "engine/maths/vector_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

struct Slot {
  void* pointer;
  int32_t value;
};

}  // namespace

TEST(VectorHelpers, RemoveTheFirstMatchOnly) {
  std::vector<int> empty;
  EXPECT_FALSE(VectorRemoveValue(empty, 1));
  EXPECT_TRUE(empty.empty());

  const int a = 1, b = 2;
  std::vector<int> values = {a, b, a};
  EXPECT_TRUE(VectorRemoveValue(values, a));
  EXPECT_EQ(values, (std::vector<int>{b, a}));
  EXPECT_FALSE(VectorRemoveValue(values, 3));
  EXPECT_EQ(values, (std::vector<int>{b, a}));

  Derived d1, d2;
  std::vector<Base*> group = {&d1, &d2, &d1};
  EXPECT_TRUE(VectorRemovePointer(group, &d1)) << "a derived pointer finds its base entry";
  EXPECT_EQ(group, (std::vector<Base*>{&d2, &d1}));
  EXPECT_FALSE(VectorRemovePointer(group, static_cast<Base*>(nullptr)));
}

TEST(VectorHelpers, AppendAndRemoveAt) {
  Derived d;
  std::vector<Base*> list;
  // The reference points into the vector's storage, so it holds only until a later append
  // reallocates.
  Base*& added = PushBackPointer(list, &d);
  EXPECT_EQ(&added, &list.back());
  added = nullptr;
  EXPECT_EQ(list[0], nullptr) << "the reference is the new element itself";

  std::vector<Slot> slots;
  PushBack(slots, Slot{nullptr, 0});
  PushBack(slots, Slot{&d, 1}).value = 5;
  PushBack(slots, Slot{nullptr, 2});
  EXPECT_EQ(slots[1].value, 5);
  PairVectorRemoveAt(slots, 1);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[1].value, 2) << "the tail moves down";
  // Two elements remain, so 2 is the first index past the end. The negative index must be caught
  // before it turns into a huge unsigned one.
  for (int bad : {-1, 2, 100}) PairVectorRemoveAt(slots, bad);
  EXPECT_EQ(slots.size(), 2u) << "an index outside the vector removes nothing";
}
