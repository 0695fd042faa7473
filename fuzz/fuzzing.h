// What the fuzz targets share: a scratch directory of the process's own as the current
// directory while an input is read (the door reads its files by name), the input written there as a file, and a run
// of the door's code in which stopping the door (a halt or a run-time error, which the test
// platform throws) is a clean refusal of the input. A crash, undefined behaviour, a leak or a
// hang is what the fuzzer reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "platform/testing.h"

namespace fuzzing {

// The current directory while one input is read: a directory of the process's own, made at
// the first input and removed with all it holds when the process ends normally (a finding
// leaves it behind, with the files of the input that was being read). The directory the
// fuzzer was started in is current again between inputs, since it reads its corpus from there.
class InScratchDirectory {
 public:
  explicit InScratchDirectory(const char* target) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Scratch(target).Path);
  }
  ~InScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

 private:
  struct Directory {
    std::filesystem::path Path;
    explicit Directory(const char* target) {
      Path = std::filesystem::temp_directory_path() /
             (std::string("lexicade-fuzz-") + target + "-" + std::to_string(std::random_device{}()));
      std::filesystem::remove_all(Path);
      std::filesystem::create_directories(Path);
    }
    ~Directory() {
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static const Directory& Scratch(const char* target) {
    static const Directory directory(target);
    return directory;
  }
  std::filesystem::path previous_;
};

inline void WriteFile(const std::string& name, const uint8_t* data, std::size_t size) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
  WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline void RemoveFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

// Runs the door's code; true when it ran to its end, false when it stopped the door or ran
// out of scripted keys.
template <class Action>
bool Refusable(Action action) {
  try {
    action();
    return true;
  } catch (const platform::testing::HaltException&) {
  } catch (const platform::testing::OutOfKeys&) {
  }
  return false;
}

// A fuzz input taken apart from the front: a few bytes of choices, then the rest.
struct Input {
  const uint8_t* Data;
  std::size_t Size;
  uint8_t Byte() {
    if (Size == 0) return 0;
    --Size;
    return *Data++;
  }
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(Data), Size);
    Data += Size;
    Size = 0;
    return rest;
  }
};

}  // namespace fuzzing
