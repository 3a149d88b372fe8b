/*
 * Reads each extension package's raw bytes and collects the name, id and argument count of every
 * function it declares into two maps, id to declaration and name to id. Find, ArgCount and Name
 * answer from these maps alone. A package that fails to read, or throws StreamError, is skipped.
 */
#include "package_functions.h"

#include <cstdint>

#include "game/extension_records.h"
#include "script/functions.h"

namespace brindle::tools {

PackageFunctions::PackageFunctions(const std::vector<CStream>& packages) {
    for (const CStream& bytes : packages) {
        CStream record = bytes;
        record.SetPosition(0);
        CExtensionPackage pkg;
        try {
            if (!ExtensionPackage_Read(record, pkg)) continue;
        } catch (const StreamError&) {
            continue;
        }
        // The first package, file and function of a name wins, as when the game loads them.
        for (const CExtensionFile& f : pkg.s_includes) {
            for (const CExtensionFunction& fn : f.s_functions) {
                // Ids outside the index space cannot be called.
                if (fn.s_id < 0 || fn.s_id > INT32_MAX - kExtensionIndexBase) continue;
                // try_emplace and emplace both leave an existing key untouched, so an id or a name
                // seen again in a later package, file or function keeps its first entry.
                byId_.try_emplace(fn.s_id, Declared{fn.s_name, fn.s_argcount});
                byName_.emplace(fn.s_name, fn.s_id);
            }
        }
    }
}

int32_t PackageFunctions::Find(std::string_view name) const {
    const auto it = byName_.find(std::string(name));
    return it == byName_.end() ? -1 : it->second;
}

int32_t PackageFunctions::ArgCount(int32_t id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? -100 : it->second.argcount;
}

std::string PackageFunctions::Name(int32_t id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? std::string() : it->second.name;
}

}  // namespace brindle::tools
