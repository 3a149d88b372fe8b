#include "runner/user_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace brindle {

UserStore::UserStore(const std::string& named, bool fresh) {
    if (!named.empty()) {
        dir_ = std::filesystem::absolute(named).lexically_normal().string();
        return;
    }
    if (!fresh) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/brindle-store-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "Note: cannot make a fresh user store in %s; using your own.\n", pattern.c_str());
        return;
    }
    dir_ = pattern;
    removeAtEnd_ = pattern;
}

UserStore::~UserStore() {
    if (removeAtEnd_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(removeAtEnd_, ec);
}

}  // namespace brindle
