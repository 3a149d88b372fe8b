#pragma once
// The functions a project's extension packages declare, by name, for the checks of a build: code
// may call them as the game will once its packages are loaded. Nothing is called here.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/extension_hook.h"
#include "stream/stream.h"

namespace brindle::tools {

class PackageFunctions : public ExtensionFunctions {
  public:
    // Packages that do not read declare nothing here; the build reports them elsewhere.
    explicit PackageFunctions(const std::vector<CStream>& packages);

    int32_t Find(std::string_view name) const override;
    int32_t ArgCount(int32_t id) const override;
    std::string Name(int32_t id) const override;
    bool Call(Game&, int32_t, CInstance*, CInstance*, int32_t, RValue*, RValue&) override { return false; }

  private:
    struct Declared {
        std::string name;
        int32_t argcount = -1;
    };
    std::unordered_map<int32_t, Declared> byId_;
    std::unordered_map<std::string, int32_t> byName_;  // first function of each name
};

}  // namespace brindle::tools
