#pragma once
// The message queue: up to 4000 messages in arrival order, each with a read flag, and a position
// (the first entry that may be unread). Senders are matched by a filter: 0 every sender, a
// positive id that sender only, a negative value nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/packet.h"

namespace brindle {

class MessageQueue {
  public:
    static constexpr size_t kCapacity = 4000;

    // Appends m unread; a full queue is compacted first and, still full, drops m (false).
    bool Add(TMess&& m);
    // The first unread entry from the position whose sender matches becomes out and is marked
    // read; the position then moves past every read entry at its front. False when none.
    bool Take(int32_t sender, TMess& out);
    // Unread entries from the position whose sender matches.
    size_t Count(int32_t sender) const;
    // Marks every matching entry from the position read, then compacts.
    void Clear(int32_t sender);
    // Removes the read entries, keeping the order; the position goes back to 0.
    void Compact();

    size_t Size() const { return entries_.size(); }
    size_t Position() const { return pos_; }

  private:
    struct Entry {
        TMess m;
        bool read = false;
    };
    static bool Matches(int32_t filter, int32_t sender) {
        return filter == 0 || (filter > 0 && filter == sender);
    }
    std::vector<Entry> entries_;
    size_t pos_ = 0;
};

inline constexpr int32_t kMaxSharedIndex = 1000000;

// Takes one received payload from sender: a message joins the queue, a shared-data update with
// an index 0 .. 1000000 grows the shared data to it and stores its value; anything else is
// dropped. Pure: no network.
void Message_Accept(std::span<const uint8_t> payload, int32_t sender, MessageQueue& queue,
                    std::vector<RValue>& shared);

}  // namespace brindle
