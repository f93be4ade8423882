// Parameter blocks and the program-wide table of interned variable names.
#include "render/shaders/shader_params.h"

#include <atomic>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

// Keeps a two-way, program-wide table of interned names and the parameter blocks that hold
// variables under those IDs. AddVariable interns a name, counts a reference and creates the
// variable in its own block; the setters all pass through Store, which writes to whatever
// FindWritable picks along the parent chain. Reads go through Find, which walks the same chain but
// does not skip sealed variables. Removing a variable, also from the destructor, gives its
// reference back to the table.
struct NameEntry {
  int32_t id;
  int32_t references;
};

// Main thread only. IDs only grow, so a removed name's ID is never reused.
// Hashed both ways: every skinned figure interns its hundred bone matrix
// names twice, and a scan of the whole table per name made spawning a crowd
// of pedestrians cost more than walking it.
struct NameTable {
  std::unordered_map<qzWideString, NameEntry> byName;
  std::unordered_map<int32_t, qzWideString> nameOf;
  int32_t nextId = 0;
};

// Never destroyed: objects that statics free at exit (shared models, pools)
// still take their names out of it after the other statics are gone.
NameTable& Names() {
  static NameTable* table = new NameTable;
  return *table;
}

qzWideString WithoutZeroSuffix(const qzWideString& name) {
  static const qzWideString kSuffix = u"[0]";
  // The size test must come first: for a shorter name, size() - 3 would wrap around. Only one
  // suffix is cut, so "a[0][0]" becomes "a[0]".
  if (name.size() >= kSuffix.size() && name.compare(name.size() - 3, 3, kSuffix) == 0) {
    return name.substr(0, name.size() - 3);
  }
  return name;
}

NameEntry& Intern(const qzWideString& name) {
  qzWideString key = WithoutZeroSuffix(name);
  NameTable& table = Names();
  auto found = table.byName.find(key);
  if (found != table.byName.end()) return found->second;
  const int32_t id = table.nextId++;
  // The key is copied here before the next line moves it away. The returned reference stays valid
  // while other names are added, since unordered_map does not move its elements on a rehash.
  table.nameOf.emplace(id, key);
  return table.byName.emplace(std::move(key), NameEntry{id, 1}).first->second;
}

}  // namespace

uint64_t NextShaderVariableSerial() {
  static std::atomic<uint64_t> next{1};  // 0 stands for no variable
  return next.fetch_add(1, std::memory_order_relaxed);
}

int32_t InternShaderVariable(const qzWideString& name) {
  if (name.empty()) return -1;
  return Intern(name).id;
}

qzWideString ShaderVariableName(int32_t id) {
  const NameTable& table = Names();
  auto found = table.nameOf.find(id);
  return found == table.nameOf.end() ? qzWideString() : found->second;
}

int32_t ShaderVariableReferences(int32_t id) {
  const NameTable& table = Names();
  auto found = table.nameOf.find(id);
  // Both maps gain and lose a name together; at() would throw if one were changed alone.
  return found == table.nameOf.end() ? 0 : table.byName.at(found->second).references;
}

qzShaderParams::qzShaderParams() = default;

// Goes through RemoveVariable instead of letting the vector clear itself, so that the name table's
// counts drop too.
qzShaderParams::~qzShaderParams() {
  while (!variables_.empty()) RemoveVariable(variables_.front()->id);
}

// The parent is not owned and must outlive its use here. A loop in the chain would make a lookup
// of an absent ID run forever.
qzShaderParams* qzShaderParams::SetParent(qzShaderParams* parent) {
  parent_ = parent;
  return parent;
}

int32_t qzShaderParams::AddVariable(const qzWideString& name, int32_t kind, bool sealed) {
  NameEntry& entry = Intern(name);
  // A new name starts at 1 in Intern, so its first AddVariable leaves the count at 2.
  entry.references += 1;
  const int32_t id = entry.id;
  // A variable already present keeps its kind, sealed bit and value; the arguments are ignored.
  if (FindIndex(id) < 0) {
    auto variable = std::make_unique<qzShaderVariable>();
    variable->name = name;
    variable->id = id;
    variable->kind = kind;
    variable->sizeAndFlags = qzShaderSizeFlag | (sealed ? qzShaderSealed : 0u);
    variable->owner = this;
    variables_.push_back(std::move(variable));
  }
  return id;
}

void qzShaderParams::RemoveVariable(int32_t id) {
  const int32_t index = FindIndex(id);
  if (index < 0) return;
  NameTable& table = Names();
  auto name = table.nameOf.find(id);
  if (name != table.nameOf.end()) {
    auto entry = table.byName.find(name->second);
    if (--entry->second.references <= 0) {
      table.byName.erase(entry);
      table.nameOf.erase(name);
    }
  }
  // Destroys the variable, so pointers from Find dangle, and later variables move down one index.
  variables_.erase(variables_.begin() + index);
}

int32_t qzShaderParams::FindIndex(int32_t id) const {
  for (size_t i = 0; i < variables_.size(); ++i) {
    if (variables_[i]->id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

qzShaderVariable* qzShaderParams::Find(int32_t id) const {
  if (id == -1) return nullptr;
  for (const qzShaderParams* block = this; block; block = block->parent_) {
    const int32_t index = block->FindIndex(id);
    if (index >= 0) return block->variables_[index].get();
  }
  return nullptr;
}

qzShaderVariable* qzShaderParams::FindWritable(int32_t id) const {
  if (id == -1) return nullptr;
  for (const qzShaderParams* block = this; block; block = block->parent_) {
    const int32_t index = block->FindIndex(id);
    if (index < 0) continue;
    qzShaderVariable* variable = block->variables_[index].get();
    // With a sealed variable in the parent and an unsealed one in the grandparent, a set through
    // the child lands in the grandparent, while Find from the child still returns the parent's.
    if (block == this || !variable->Sealed()) return variable;
  }
  return nullptr;
}

void qzShaderParams::Store(int32_t id, bool isInline, uint32_t scalar, const void* pointer, uint32_t size) {
  qzShaderVariable* variable = FindWritable(id);
  if (!variable) return;
  variable->scalar = scalar;
  variable->pointer = pointer;
  variable->inlineValue = isInline;
  // Replaces the low 30 bits and keeps the two flags: a sealed variable given a matrix goes from
  // 0xC0000000 to 0xC0000040.
  variable->sizeAndFlags = (variable->sizeAndFlags & ~qzShaderSizeMask) | (size & qzShaderSizeMask);
  // Counts sets, not differences: storing an equal value still raises it.
  variable->version += 1;
}

void qzShaderParams::SetValue(int32_t id, uint32_t bits) { Store(id, true, bits, nullptr, 4); }

void qzShaderParams::SetValue(int32_t id, float value) {
  uint32_t bits = 0;
  // Copies the bit pattern, so 1.0f is stored as 0x3F800000, not as the integer 1.
  std::memcpy(&bits, &value, sizeof bits);
  Store(id, true, bits, nullptr, 4);
}

// Keeps the address, not a copy: the sixteen floats must stay alive, and changing them in place
// does not raise the version.
void qzShaderParams::SetMatrix(int32_t id, const float* matrix) { Store(id, false, 0, matrix, 64); }

void qzShaderParams::SetTexture(int32_t id, qzTexture* texture) { Store(id, false, 0, texture, 24); }

void qzShaderParams::SetData(int32_t id, const void* data, uint32_t byteSize) { Store(id, false, 0, data, byteSize); }
