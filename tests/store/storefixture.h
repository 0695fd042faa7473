// Fixtures of the store and index converter tests: the bytes of an empty index record, written
// out by hand from the layout table; the files, fields and scratch directory are shared ones.
#pragma once
#include <string>

#include "tests/support/files.h"

namespace storefixture {

// The bytes of an empty index record of game k: only its game number is set.
inline std::string EmptyIndexRecordBytes(int k) {
  std::string record(226, '\0');
  support::Put(record, 188, support::Field(std::string(1, static_cast<char>('0' + k)), 1));
  return record;
}

}  // namespace storefixture
