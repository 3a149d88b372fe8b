#pragma once
// Leftovers of runs that ended without cleaning up (killed, or the machine went down): the
// temporary files of durable writes, and lock files that name the process owning an item.
#include <cstdint>
#include <functional>
#include <string>

namespace brindle::platform {

// Items without an owner's name are only taken for leftovers once they are this old.
constexpr int64_t kStaleAgeSeconds = 24 * 60 * 60;

// A lock file holding this process's id; false when it cannot be made (it exists already).
bool WriteLockFile(const std::string& path);
// The process id a lock file names; 0 when it is missing, unreadable or names none.
int64_t ReadLockFile(const std::string& path);
// True when no process with this id exists any more.
bool ProcessGone(int64_t pid);
// True for an item of this user, not a link, whose last change is older than kStaleAgeSeconds.
bool OwnOldItem(const std::string& path);

// The temporary name pattern of a durable write of NAME: ".NAME.brindle-PID.XXXXXX" (mkstemp).
std::string WriteTemporaryPattern(const std::string& dir, const std::string& name);

// Removes, in dir, the temporary files of durable writes this user left behind: those whose
// writing process is gone, and old ones of the earlier form ".NAME.XXXXXX" (no owner in the
// name) that isOurs recognises. Each path removed goes to removed; returns how many.
int RemoveStaleWriteTemporaries(const std::string& dir, const std::function<bool(const std::string&)>& isOurs,
                                const std::function<void(const std::string&)>& removed);

}  // namespace brindle::platform
