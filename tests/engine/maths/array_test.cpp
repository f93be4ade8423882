/*
 * Checks the sizes, copies and ownership of qzArray, its pointer and pair variants, and qzBuffer.
 * Plain values and records are compared after each resize, assignment or copy, with block
 * addresses showing whether storage is shared. For owning arrays, Tracked objects write their ids
 * to a list as they die, so a test can tell what was deleted and in which order. That list is
 * declared before the arrays in each test, because their destructors may still write to it.
 */
#include "engine/maths/array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies into a std::vector so that gtest can compare the whole content and print it on failure.
template <class T>
std::vector<T> Elements(const qzArray<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

std::vector<uint8_t> Bytes(const qzBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.size); }

// An owned object that records its own deletion.
struct Tracked {
  explicit Tracked(int id_, std::vector<int>* deleted_) : id(id_), deleted(deleted_) {}
  // Runs once per deletion, so an object deleted twice or leaked shows up as a wrong list.
  virtual ~Tracked() { deleted->push_back(id); }
  int id;
  std::vector<int>* deleted;
};

// A record owning a block, like a material parameter: the array must copy it deeply.
struct BlockRecord {
  qzWideString name;
  int32_t kind = 0;
  qzBuffer block;
};

// A record owning objects, like a mesh buffer set: it moves over whole.
struct OwningSet {
  // Members are destroyed in reverse order of declaration: last, then objects, then first. The
  // BufferSetsMoveOverWhole test relies on this order.
  std::unique_ptr<Tracked> first;
  qzPtrArray<Tracked> objects;
  std::unique_ptr<Tracked> last;
};

}  // namespace

TEST(Array, ResizeAndAssignKeepExactSizes) {
  struct Case {
    int32_t n;
    std::vector<int32_t> expected;
  };
  // From {1, 2, 3}, 5 appends the fill value twice, 2 cuts the tail, and -4 counts as 0.
  for (const Case& c : {Case{5, {1, 2, 3, 9, 9}}, Case{2, {1, 2}}, Case{3, {1, 2, 3}}, Case{0, {}}, Case{-4, {}}}) {
    qzIntArray a(3, 0);
    a[0] = 1;
    a[1] = 2;
    a[2] = 3;
    // The address is sure to differ only if the new block is allocated while the old one is still
    // held.
    const int32_t* before = a.data;
    a.Resize(c.n, 9);
    EXPECT_EQ(Elements(a), c.expected) << "n = " << c.n;
    EXPECT_EQ(a.count, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(a.data == nullptr, a.count == 0) << "data is null exactly when count is 0";
    if (c.n == 3) {
      EXPECT_NE(a.data, before) << "always a new block, even for the same count";
    }
  }

  qzIntArray a(4, 7);
  EXPECT_EQ(Elements(a), (std::vector<int32_t>{7, 7, 7, 7}));
  a.Assign(0, 5);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(qzIntArray(0, 1).data, nullptr);

  // The fill value may be one of the array's own elements.
  qzIntArray own(2, 0);
  own[1] = 6;
  // The fill value lies in the block being replaced, so it must be read before that block is
  // freed. {0, 6} grows to {0, 6, 6, 6}.
  own.Resize(4, own[1]);
  EXPECT_EQ(Elements(own), (std::vector<int32_t>{0, 6, 6, 6}));
  own.Assign(3, own[1]);
  EXPECT_EQ(Elements(own), (std::vector<int32_t>{6, 6, 6}));

  qzPairArray<> slots(3, {nullptr, -1});
  // Only the new slot 3 takes the fill pair. The pointer refers to a stack array, so the pair
  // array must not delete it.
  slots.Resize(4, {&own, 2});
  EXPECT_EQ(slots[2].pointer, nullptr);
  EXPECT_EQ(slots[2].value, -1);
  EXPECT_EQ(slots[3].pointer, &own);
}

TEST(Array, StringsAndOwningRecordsCopyDeeply) {
  qzStringArray names(2, u"A.QZT");
  // Text held inside the string object would survive a bytewise copy of the array; text on the
  // heap would be shared, and the write to copy below would show in names.
  names[1] = u"a name long enough to live outside the string object";
  qzStringArray copy(names);
  copy[1][0] = u'X';
  EXPECT_EQ(names[1][0], u'a') << "the copy owns its own text";
  names.Resize(3, u"C.QZT");
  EXPECT_EQ(Elements(names),
            (std::vector<qzWideString>{u"A.QZT", u"a name long enough to live outside the string object", u"C.QZT"}));
  names.Resize(1, u"");
  copy = names;
  EXPECT_EQ(Elements(copy), std::vector<qzWideString>{u"A.QZT"});

  BlockRecord record;
  record.name = u"Diffuse";
  record.kind = 3;
  record.block = qzBuffer(4, 0xAB);
  qzArray<BlockRecord> params(2, record);
  EXPECT_NE(params[0].block.data, params[1].block.data) << "every element gets its own block";
  qzArray<BlockRecord> again(params);
  again[0].block.data[0] = 1;
  EXPECT_EQ(params[0].block.data[0], 0xAB);
  EXPECT_EQ(again[1].name, u"Diffuse");
  params.Resize(3, BlockRecord{});
  EXPECT_EQ(Bytes(params[1].block), std::vector<uint8_t>(4, 0xAB)) << "kept records survive the reallocation";
  EXPECT_EQ(params[2].block.size, 0);
}

TEST(Array, OwningPointersMoveAndDelete) {
  std::vector<int> deleted;
  qzPtrArray<Tracked> objects;
  // The object goes into slot 0 only, since one pointer cannot be owned by several slots; the
  // others start null.
  objects.AssignOwnedPointers(3, std::make_unique<Tracked>(1, &deleted));
  EXPECT_EQ(objects.count, 3);
  EXPECT_EQ(objects[0]->id, 1);
  EXPECT_EQ(objects[1], nullptr);
  objects[1] = std::make_unique<Tracked>(2, &deleted);
  objects[2] = std::make_unique<Tracked>(3, &deleted);

  Tracked* first = objects[0].get();
  objects.ResizeOwnedPointers(1, nullptr);
  EXPECT_EQ(deleted, (std::vector<int>{2, 3})) << "the second and third objects are deleted";
  EXPECT_EQ(objects[0].get(), first) << "the first is kept";

  // Slot 0 is already taken, so object 4 is deleted and the two new slots stay null.
  objects.ResizeOwnedPointers(3, std::make_unique<Tracked>(4, &deleted));
  EXPECT_EQ(deleted, (std::vector<int>{2, 3, 4})) << "a fill pointer survives only in an empty array";
  EXPECT_EQ(objects[0].get(), first);
  EXPECT_EQ(objects[2], nullptr);

  // The source must end up empty, or both arrays would delete object 1.
  qzPtrArray<Tracked> moved(std::move(objects));
  EXPECT_EQ(objects.count, 0);
  moved.DeleteAll();
  EXPECT_EQ(deleted, (std::vector<int>{2, 3, 4, 1}));
  EXPECT_EQ(moved.data, nullptr);

  moved.AssignOwnedPointers(0, std::make_unique<Tracked>(5, &deleted));
  EXPECT_EQ(deleted.back(), 5) << "with no slots the pointer is deleted";
  // The array is empty here, so this time the fill pointer survives, in slot 0.
  moved.ResizeOwnedPointers(2, std::make_unique<Tracked>(6, &deleted));
  EXPECT_EQ(moved[0]->id, 6);
  moved.AssignOwnedPointers(1, nullptr);
  EXPECT_EQ(deleted.back(), 6) << "assigning deletes the held objects";
}

TEST(Array, BufferSetsMoveOverWhole) {
  std::vector<int> deleted;
  qzArray<OwningSet> sets;
  sets.ResizeBufferSets(2, OwningSet{});
  for (int i = 0; i < 2; ++i) {
    // The tens digit of an id names the set and the units digit the member: set 0 holds 1, 2, 3
    // and set 1 holds 11, 12, 13.
    sets[i].first = std::make_unique<Tracked>(10 * i + 1, &deleted);
    sets[i].objects.AssignOwnedPointers(2, std::make_unique<Tracked>(10 * i + 2, &deleted));
    sets[i].last = std::make_unique<Tracked>(10 * i + 3, &deleted);
  }
  Tracked* kept = sets[0].objects[0].get();
  // OwningSet holds unique_ptrs and cannot be copied, so the kept set has to be moved into the new
  // block, its inner object staying at the same address.
  sets.ResizeBufferSets(1, OwningSet{});
  EXPECT_EQ(deleted, (std::vector<int>{13, 12, 11})) << "the dropped set goes with everything it owns";
  EXPECT_EQ(sets[0].objects[0].get(), kept);
  sets.ResizeBufferSets(0, OwningSet{});
  // Three ids from the set dropped earlier plus three from set 0.
  EXPECT_EQ(deleted.size(), 6u);
}

TEST(Buffer, BytesFollowTheSameRules) {
  qzBuffer b(3, 0);
  b.data[0] = 1;
  b.data[1] = 2;
  b.data[2] = 3;
  b.Resize(6, 0xFF);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3, 0xFF, 0xFF, 0xFF}));
  b.Resize(2, 0);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2}));

  qzBuffer copy(b);
  copy.data[0] = 9;
  EXPECT_EQ(b.data[0], 1);
  copy = b;
  EXPECT_EQ(Bytes(copy), Bytes(b));

  b.Assign(5, 0x5A);
  EXPECT_EQ(Bytes(b), std::vector<uint8_t>(5, 0x5A));
  b.Free();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.size, 0);
  b.Resize(0, 1);
  EXPECT_EQ(b.data, nullptr);
  // A negative size is treated as 0, as in the arrays.
  b.Assign(-3, 1);
  EXPECT_EQ(b.size, 0);
}
