// The fuzzer's bytes served as the one file there is, under one name, so a
// reader that opens files by name through the file system reads the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/file_system.h"
#include "engine/files/read_stream.h"

class FuzzInputFile : public qzFileSource {
 public:
  explicit FuzzInputFile(const char16_t* name) : name_(name) {}

  // The run's one input file: made and added to the file system on the first
  // call, under that call's name, and kept for the whole run.
  static FuzzInputFile& Registered(const char16_t* name) {
    static FuzzInputFile* file = [name] {
      auto* made = new FuzzInputFile(name);
      qzFileSystem::AddSource(made);
      return made;
    }();
    return *file;
  }

  // The bytes the next open reads; they must outlive the reading.
  void Serve(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
  }
  const char16_t* Name() const { return name_; }

  bool Exists(const qzWideString& path) const override { return path == name_; }
  bool CanRead(const qzWideString& path) const override { return Exists(path); }
  bool CanWrite(const qzWideString&) const override { return false; }
  qzReadStream* Open(const qzWideString& path) const override {
    return Exists(path) ? new qzMemoryReadStream(path, data_, static_cast<int32_t>(size_)) : nullptr;
  }
  void Close(qzReadStream* stream) const override { delete stream; }
  bool List(std::vector<qzWideString>&, const qzWideString&, bool, bool) const override { return false; }

 private:
  const char16_t* name_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
