#pragma once
// Files written by an untrusted game: a name is resolved beneath one folder, and a symbolic link
// that leads out of that folder (or, where the kernel cannot resolve beneath a folder, any link at
// all) is refused rather than followed. A game's archive can carry such links; writing through
// one would overwrite or create a file anywhere the player may write.
#include <cstdint>
#include <span>
#include <string>

namespace brindle::platform {

// Opens `name` (relative, '/' between folders) beneath the folder `dir` with open(2)'s flags and
// mode. -1 with errno set on failure; LinkRefused(errno) tells a refused link from other errors.
int OpenBeneath(const std::string& dir, const std::string& name, int flags, unsigned mode = 0666);
// OpenBeneath where the kernel has no openat2: one component at a time from the folder's handle,
// following no link at all and never going up. (OpenBeneath falls back to it by itself.)
int OpenBeneathByWalk(const std::string& dir, const std::string& name, int flags, unsigned mode = 0666);
// Whether an OpenBeneath failure was the refusal of a link or of a way out of the folder.
bool LinkRefused(int err);

// Writes all the bytes to fd and closes it; false when a write or the close failed.
bool WriteAllAndClose(int fd, std::span<const uint8_t> bytes);
// Writes bytes into `path`, created or emptied. With `beneath` not empty, `path` is a name opened
// with OpenBeneath in that folder.
bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes, const std::string& beneath = {});

}  // namespace brindle::platform
