/*
 * Queues received messages in arrival order. Entries are marked read rather than removed, and pos_
 * skips the read prefix. Compaction runs when Add finds the queue full and on every Clear.
 * Message_Accept decodes each payload and sends it either to the queue or into the shared data.
 */
#include "net/queue.h"

#include <algorithm>
#include <utility>

namespace brindle {

bool MessageQueue::Add(TMess&& m) {
    // Read entries are removed only once the queue is full, so a queue full of unread messages
    // drops new arrivals.
    if (entries_.size() >= kCapacity) Compact();
    if (entries_.size() >= kCapacity) return false;
    // The whole queue at once, so that taking messages never reallocates it.
    if (entries_.capacity() < kCapacity) entries_.reserve(kCapacity);
    entries_.push_back(Entry{std::move(m), false});
    return true;
}

bool MessageQueue::Take(int32_t sender, TMess& out) {
    // For example, with [A from 2, B from 3], Take(3) marks B but pos_ stays 0 because A is
    // unread. A later Take(0) takes A, and pos_ then moves to 2.
    for (size_t i = pos_; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.read || !Matches(sender, e.m.player)) continue;
        e.read = true;
        out = e.m;
        while (pos_ < entries_.size() && entries_[pos_].read) ++pos_;
        return true;
    }
    return false;
}

size_t MessageQueue::Count(int32_t sender) const {
    size_t n = 0;
    for (size_t i = pos_; i < entries_.size(); ++i) {
        if (!entries_[i].read && Matches(sender, entries_[i].m.player)) ++n;
    }
    return n;
}

void MessageQueue::Clear(int32_t sender) {
    // A negative filter matches nothing, so only the compaction happens.
    for (size_t i = pos_; i < entries_.size(); ++i) {
        if (Matches(sender, entries_[i].m.player)) entries_[i].read = true;
    }
    Compact();
}

void MessageQueue::Compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.read; }),
                   entries_.end());
    pos_ = 0;
}

void Message_Accept(std::span<const uint8_t> payload, int32_t sender, MessageQueue& queue,
                    std::vector<RValue>& shared) {
    TMess m;
    if (!Packet_Decode(payload, m)) return;
    // The sender reported by the service replaces whatever the payload might imply.
    m.player = sender;
    if (m.ismessage) {
        queue.Add(std::move(m));
    } else if (m.messid >= 0 && m.messid <= kMaxSharedIndex) {
        const auto at = static_cast<size_t>(m.messid);
        if (shared.size() <= at) shared.resize(at + 1);
        shared[at] = std::move(m.val);
    }
}

}  // namespace brindle
