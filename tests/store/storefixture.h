// Fixtures of the store and index converter tests: a scratch door directory of its own for
// each test (the current directory), files read and written as raw bytes, and the field
// encodings written out by hand so that expected bytes never come from the code under test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/testing.h"

namespace storefixture {

inline std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// Little-endian 16-bit integer.
inline std::string Int16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A length byte, the text, zeros up to the capacity.
inline std::string Field(const std::string& text, std::size_t capacity) {
  std::string bytes(capacity + 1, '\0');
  bytes[0] = static_cast<char>(text.size());
  bytes.replace(1, text.size(), text);
  return bytes;
}

// Puts bytes into a fixture at an offset of the layout tables.
inline void Put(std::string& fixture, std::size_t offset, const std::string& bytes) {
  fixture.replace(offset, bytes.size(), bytes);
}

// The bytes of an empty index record of game k: only its game number is set.
inline std::string EmptyIndexRecordBytes(int k) {
  std::string record(226, '\0');
  Put(record, 188, Field(std::string(1, static_cast<char>('0' + k)), 1));
  return record;
}

class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::Reset();
    previous_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("lexi-store-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
            std::to_string(std::random_device{}()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path previous_, dir_;
};

}  // namespace storefixture
