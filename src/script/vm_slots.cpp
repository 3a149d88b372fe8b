// Which plain locals of compiled code get slots in the machine's registers.
#include <algorithm>

#include "script/exec_tree.h"
#include "script/real_ops.h"
#include "script/vm.h"

namespace brindle::vm {

// Plain locals get slots, unless some variable's owner is computed at run time (an owner that
// turns out to be "local" reaches the frame's variable list by name) or the local is also used
// as an array.
void SlotScan::Add(const RToken& root) {
    todo_.assign(1, &root);
    while (!todo_.empty()) {
        const RToken* t = todo_.back();
        todo_.pop_back();
        if (t->kind == kNodeVariable) {
            const RToken& owner = t->items[0];
            if (owner.kind != kNodeConstant) dynamic_ = true;
            if (owner.kind == kNodeConstant && owner.value.isReal() &&
                Real_RoundInt(owner.value.val) == exec::kOwnerLocal)
                arrays_.insert(t->ind);
        }
        if (t->kind == kNodeSimpleVariable && t->ind2 == exec::kOwnerLocal) plain_.insert(t->ind);
        for (const RToken& k : t->items) todo_.push_back(&k);
    }
}

std::vector<int32_t> SlotScan::Slots() const {
    std::vector<int32_t> out;
    if (dynamic_) return out;
    std::vector<int32_t> plain(plain_.begin(), plain_.end());
    std::sort(plain.begin(), plain.end());
    for (int32_t ind : plain) {
        if (arrays_.count(ind) || out.size() >= static_cast<size_t>(kMaxLocalSlots)) continue;
        out.push_back(ind);
    }
    return out;
}

}  // namespace brindle::vm
