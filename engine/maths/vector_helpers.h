// Program-wide helpers over the standard vector for the two common list
// steps: append and return the new element, and remove a given value.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

// Appends an element built from args (none: a default element) and returns it.
// The game's appends of 12-byte, 20-byte and race-result records are this.
template <class T, class... Args>
T& PushBack(std::vector<T>& v, Args&&... args) {
  return v.emplace_back(std::forward<Args>(args)...);
}

template <class T>
T*& PushBackPointer(std::vector<T*>& v, typename std::vector<T*>::value_type p) {
  return v.emplace_back(p);
}

// Removes the first element equal to value, moving the rest down by one;
// false when there is none.
template <class T, class U>
bool VectorRemoveValue(std::vector<T>& v, const U& value) {
  const auto it = std::find(v.begin(), v.end(), value);
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

// The same for vectors of object pointers (entity groups, visibility lists).
template <class T, class U>
bool VectorRemovePointer(std::vector<T*>& v, const U* p) {
  return VectorRemoveValue(v, p);
}

// Removes the element at index, moving the tail down by one; an index outside
// the vector removes nothing.
template <class T>
void PairVectorRemoveAt(std::vector<T>& v, int index) {
  if (index < 0 || static_cast<size_t>(index) >= v.size()) return;
  v.erase(v.begin() + index);
}
