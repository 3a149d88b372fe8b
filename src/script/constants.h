#pragma once
// Constants of game code: names that are neither functions nor variables, resolved by the compiler
// into fixed values. Three sources answer, in a fixed order: the game's resource names (their
// index), the trigger constant names (the trigger's number) and the constant table (built-in,
// extension and game constants, the one defined last winning).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/value.h"

namespace brindle {

struct Game;

// Names and values in order of definition. Entries are never removed; a name may occur more than
// once and the entry defined last wins.
class ConstantTable {
  public:
    // A table holding the built-in constants, in their registration order. They are made once and
    // shared by every table (none changes them), so that a new game costs no copy of them.
    static ConstantTable WithBuiltIns();

    void Add(std::string_view name, const RValue& value);
    void AddReal(std::string_view name, double value) { Add(name, RValue(value)); }
    // Exact, case-sensitive; the entry defined last wins.
    bool Find(std::string_view name, RValue& out) const;

    size_t Count() const { return BaseCount() + names_.size(); }
    const std::string& NameAt(size_t i) const { return i < BaseCount() ? base_->NameAt(i) : names_[i - BaseCount()]; }
    const RValue& ValueAt(size_t i) const { return i < BaseCount() ? base_->ValueAt(i) : values_[i - BaseCount()]; }

  private:
    size_t BaseCount() const { return base_ ? base_->Count() : 0; }
    // The shared built-in constants, before this table's own entries (null: none).
    const ConstantTable* base_ = nullptr;
    std::vector<std::string> names_;
    std::vector<RValue> values_;
    // Name -> position of its last definition; the compiler asks for every identifier, so the
    // lookup must not scan the whole table.
    std::unordered_map<std::string, size_t> last_;
};

// The kinds of names that stand for a number before the constant table is asked, in lookup order.
enum class ConstantSource : int32_t {
    Object,
    Sprite,
    Sound,
    Background,
    Path,
    Font,
    TimeLine,
    Script,
    Room,
    Trigger,  // a trigger's constant name gives the trigger's number
};

// Implemented by whoever holds the resource lists (world and loader code).
class ResourceNameLookup {
  public:
    virtual ~ResourceNameLookup() = default;
    // The index of the existing resource (or number of the trigger) with exactly this name; -1 when
    // there is none.
    virtual int32_t FindName(ConstantSource source, std::string_view name) const = 0;
};

// One entry of the game data's constant section: the value stays code text until it is defined.
struct GameConstant {
    std::string name;
    std::string value;
};

// Version word that opens the game data's constant section.
constexpr int32_t kConstantSectionVersion = 800;

// The compiler's lookup for an identifier not followed by "(": resource names, trigger constant
// names, then the constant table. False: the name is a variable.
bool Constant_Find(const Game& game, std::string_view name, RValue& out);
// The same with the parts given separately (resources may be null: no resources).
bool Constant_Find(const ConstantTable& table, const ResourceNameLookup* resources, std::string_view name,
                   RValue& out);

// A letter or "_" first, then letters, digits and "_" (ASCII only); never empty.
bool Constant_NameValid(std::string_view name);

// What defining a constant needs from outside: evaluating the value text as an expression of the
// language (compile it, run it on a temporary instance; false on any failure) and showing a
// message box.
struct ConstantHooks {
    std::function<bool(std::string_view text, RValue& out)> evaluate;
    std::function<void(std::string_view message)> messageBox;
};

// Defines one game or extension constant: checks the trimmed name, evaluates the text, appends.
// Problems are shown through the message box and give false.
bool Constant_Define(ConstantTable& table, std::string_view name, std::string_view text,
                     const ConstantHooks& hooks);
// Defines the game data's constants in order; the first failure stops and gives false, and
// loading then stops with kConstantsFailedMessage.
bool Constant_DefineAll(ConstantTable& table, const std::vector<GameConstant>& defs,
                        const ConstantHooks& hooks);
bool Constant_DefineAll(Game& game, const ConstantHooks& hooks);

inline constexpr std::string_view kConstantsFailedMessage = "Failed to define the constants.";

}  // namespace brindle
