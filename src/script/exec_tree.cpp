#include "script/exec_tree.h"

#include "script/runtime.h"

namespace brindle {

namespace {

// Which children of a statement are statements themselves; the others are expressions.
bool ChildIsStatement(int32_t kind, size_t k) {
    switch (kind) {
        case kNodeBlock:
            return true;
        case kNodeIf:
        case kNodeWhile:
        case kNodeRepeat:
        case kNodeWith:
            return k >= 1;
        case kNodeDo:
            return k == 0;
        case kNodeFor:
            return k != 1;
        case kNodeSwitch:
            return k >= 1;
        default:
            return false;
    }
}

class Builder {
  public:
    Builder(ExecTree& tree, const ScriptRuntime& rt, const RToken& root) : tree_(tree), rt_(rt), root_(&root) {}

    ExecNode& Build(const RToken& t, bool statement) {
        // A block of one statement inside other code runs as that statement.
        if (rt_.shortcuts && statement && &t != root_ && t.kind == kNodeBlock && t.items.size() == 1) {
            return Build(t.items[0], true);
        }
        ExecNode& n = tree_.nodes.emplace_back();
        n.fn = statement ? exec::PickStatement(t, rt_) : exec::PickExpression(t, rt_);
        n.kind = t.kind;
        n.op = t.ind;
        n.ind = t.ind;
        n.owner = t.ind2;
        n.position = t.position;
        n.operand = static_cast<int8_t>(rt_.shortcuts ? exec::OperandKindOf(t, rt_) : exec::kAnyOperand);
        n.value = t.value;
        if (t.value.isReal()) n.num = t.value.val;
        n.items.reserve(t.items.size());
        for (size_t k = 0; k < t.items.size(); ++k) {
            n.items.push_back(&Build(t.items[k], statement && ChildIsStatement(t.kind, k)));
        }
        const ExecNode* fixed[4] = {};
        for (size_t k = 0; k < 4 && k < n.items.size(); ++k) fixed[k] = n.items[k];
        n.a = fixed[0];
        n.b = fixed[1];
        n.c = fixed[2];
        n.d = fixed[3];
        // A variable whose owner is a constant real (no owner, self, global, local, ...) keeps the
        // owner code; a string owner is left to fail when run.
        if (rt_.shortcuts && t.kind == kNodeVariable && n.a && n.a->kind == kNodeConstant && n.a->value.isReal()) {
            n.fixed_owner = true;
            n.owner = Real_RoundInt(n.a->num);
        }
        // An operator whose right operand is a constant real carries it inline.
        if (n.b && n.b->kind == kNodeConstant && n.b->value.isReal()) n.num = n.b->num;
        return n;
    }

  private:
    ExecTree& tree_;
    const ScriptRuntime& rt_;
    const RToken* root_;
};

}  // namespace

std::shared_ptr<const ExecTree> ExecTree_Build(const RToken& root, bool program, const ScriptRuntime& rt) {
    auto tree = std::make_shared<ExecTree>();
    Builder(*tree, rt, root).Build(root, program);
    return tree;
}

}  // namespace brindle
