// Type records and message dispatch: every class and message name has a
// hashed 32-bit ID; classes keep a static table from message ID to handler,
// filled when their first object is built, and fall back to their base class.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/lock.h"
#include "engine/core/wide_string.h"

// The static record of a class or message name.
struct qzTypeRecord {
  const char16_t* name;
  int32_t id;
  qzWideString Name() const { return name; }
};

// Declares the record of a message name as a compile-time constant:
// QZ_MESSAGE(qzUpdate) gives `qzUpdateMessage`, named u"qzUpdate"; the name
// itself stays free for the message's payload record.
#define QZ_MESSAGE(ident) \
  inline constexpr qzTypeRecord ident##Message { u"" #ident, HashTypeName(#ident) }

// Taken by every handler registration.
qzLock& qzRegistrationLock();

// One class's table from message ID to handler, with a one-entry cache shared
// by all objects of the class.
template <class T>
class qzMessageTable {
 public:
  using Handler = int32_t (*)(T& object, void* data, int32_t size, int32_t extra);

  // Adds {id, handler} once. The flag belongs to the call site; it is tested
  // before the lock for speed and again under it so racing constructors
  // cannot both append.
  void Register(std::atomic<bool>& registered, int32_t id, Handler handler) {
    if (registered.load(std::memory_order_acquire)) return;
    qzLockGuard hold(qzRegistrationLock());
    if (registered.load(std::memory_order_relaxed)) return;
    // Growing the table may move its entries: point the cache back at the
    // empty entry first.
    cache_.store(&kEmpty, std::memory_order_relaxed);
    entries_.push_back(Entry{id, handler});
    registered.store(true, std::memory_order_release);
  }

  // The handler for id, or null; a hit moves the cache to it.
  Handler Find(int32_t id) {
    const Entry* cached = cache_.load(std::memory_order_relaxed);
    if (cached->id == id) return cached->handler;
    for (const Entry& entry : entries_) {
      if (entry.id == id) {
        cache_.store(&entry, std::memory_order_relaxed);
        return entry.handler;
      }
    }
    return nullptr;
  }

  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    int32_t id;
    Handler handler;
  };
  // ID 0 matches no message: IDs are never 0.
  static inline const Entry kEmpty{0, nullptr};
  std::vector<Entry> entries_;
  std::atomic<const Entry*> cache_{&kEmpty};
};

// Registers a handler in a class's table from its constructor.
#define QZ_REGISTER_HANDLER(table, id, handler)              \
  do {                                                       \
    static std::atomic<bool> qzHandlerRegistered_{false};    \
    (table).Register(qzHandlerRegistered_, (id), (handler)); \
  } while (0)

// A handler that passes only the payload pointer to one virtual operation of
// the object, so the handling code stays overridable.
template <class T, int32_t (T::*Operation)(void*)>
int32_t qzForward(T& object, void* data, int32_t, int32_t) {
  return (object.*Operation)(data);
}

// Declares a class's type record accessors.
#define QZ_DECLARE_TYPE(Class)                                             \
 public:                                                                   \
  static constexpr qzTypeRecord kType{u"" #Class, HashTypeName(#Class)};   \
  void GetTypeName(qzWideString& out) const override { out = kType.name; } \
  int32_t GetTypeId() const override { return kType.id; }

// Declares the type record of a class that stands for another class: named
// as itself, it answers with the other class's ID, so what it saves reads
// back as the other class (the mission editor's nodes stand for the game's
// script nodes).
#define QZ_DECLARE_EDITOR_TYPE(Class, StoredClass)                             \
 public:                                                                       \
  static constexpr qzTypeRecord kType{u"" #Class, HashTypeName(#StoredClass)}; \
  void GetTypeName(qzWideString& out) const override { out = kType.name; }     \
  int32_t GetTypeId() const override { return kType.id; }

// Defines CanHandle and HandleMessage over the class's table `s_messages`,
// falling back to Base.
#define QZ_DECLARE_DISPATCH(Class, Base)                                                                \
 public:                                                                                                \
  bool CanHandle(int32_t id) override { return s_messages.Find(id) != nullptr || Base::CanHandle(id); } \
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override {                 \
    if (auto handler = s_messages.Find(id)) {                                                           \
      handler(*this, data, size, extra);                                                                \
      return 1;                                                                                         \
    }                                                                                                   \
    return Base::HandleMessage(id, data, size, extra);                                                  \
  }                                                                                                     \
                                                                                                        \
 protected:                                                                                             \
  static inline qzMessageTable<Class> s_messages;                                                       \
                                                                                                        \
 public:

// The process-wide map from message (and language key) ID to name.
class qzIdNameMap {
 public:
  // Inserts {id, name} unless the ID is already present.
  void Add(int32_t id, const qzWideString& name);
  const qzWideString* Find(int32_t id) const;
  size_t Size() const { return names_.size(); }
  void Clear() { names_.clear(); }

 private:
  std::map<int32_t, qzWideString> names_;
};

qzIdNameMap& qzMessageNames();
