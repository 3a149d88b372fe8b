#pragma once
// Shared helpers for the resource records: counts read from game data are checked against the
// bytes that are left, so a corrupt count fails the record instead of allocating or looping wildly.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "stream/stream.h"

namespace brindle {

// A record that is well-formed as bytes but not as data (bad version, impossible count).
struct RecordError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes between the stream's position and its end.
int64_t Record_Remaining(const CStream& str);

// Reads a count and fails the record when it is negative or when count items of at least
// minItemBytes each cannot fit in what is left of the stream.
int32_t Record_ReadCount(CStream& str, int32_t minItemBytes);

// Reads a count that must also stay within a fixed limit (arrays with a fixed number of slots).
int32_t Record_ReadBoundedCount(CStream& str, int32_t minItemBytes, int32_t limit);

void Record_ExpectVersion(CStream& str, int32_t version);

}  // namespace brindle
