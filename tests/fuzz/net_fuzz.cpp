// libFuzzer target for what arrives from the network: message payloads, the session service's
// frames and discovery datagrams. Any bytes must be taken or dropped; never a crash, and the
// queue and shared data never grow past their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/queue.h"
#include "net/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static brindle::MessageQueue queue;
    static std::vector<brindle::RValue> shared;
    const std::span<const uint8_t> bytes(data, size);
    // The queue and shared data live across inputs, as they do across a session.
    brindle::Message_Accept(bytes, 2, queue, shared);
    if (queue.Size() > brindle::MessageQueue::kCapacity) std::abort();
    if (shared.size() > static_cast<size_t>(brindle::kMaxSharedIndex) + 1) std::abort();
    if (size % 7 == 0) queue.Clear(0);
    brindle::Wire_ReadHello(bytes);
    brindle::Wire_ReadWelcome(bytes);
    brindle::Wire_ReadRoster(bytes);
    if (auto d = brindle::Wire_ReadData(bytes)) brindle::Message_Accept(d->payload, d->from, queue, shared);
    brindle::Wire_ReadQuery(bytes);
    brindle::Wire_ReadReply(bytes);
    return 0;
}
