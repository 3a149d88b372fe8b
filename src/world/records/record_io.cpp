/*
 * Checks values read from records: counts must be non-negative and fit in the bytes left, and
 * versions must match exactly. Every failure throws RecordError with the offending values in its
 * message.
 */
#include "world/records/record_io.h"

#include <fmt/format.h>

namespace brindle {

int64_t Record_Remaining(const CStream& str) {
    return static_cast<int64_t>(str.Remaining());
}

int32_t Record_ReadCount(CStream& str, int32_t minItemBytes) {
    int32_t count = str.ReadInteger();
    if (count < 0) throw RecordError(fmt::format("negative count {}", count));
    // Multiplied in 64 bits so a huge count cannot overflow: 40,000,000 × 64 is checked as
    // 2,560,000,000.
    if (static_cast<int64_t>(count) * minItemBytes > Record_Remaining(str))
        throw RecordError(fmt::format("count {} larger than the data left", count));
    return count;
}

int32_t Record_ReadBoundedCount(CStream& str, int32_t minItemBytes, int32_t limit) {
    int32_t count = Record_ReadCount(str, minItemBytes);
    if (count > limit) throw RecordError(fmt::format("count {} above the limit {}", count, limit));
    return count;
}

void Record_ExpectVersion(CStream& str, int32_t version) {
    int32_t got = str.ReadInteger();
    if (got != version) throw RecordError(fmt::format("version {} where {} was expected", got, version));
}

}  // namespace brindle
