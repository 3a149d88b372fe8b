#pragma once
// File and folder helpers the runner needs beside the game's own file functions.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle::platform {

// Full path of the running executable ("" when the system cannot tell).
std::string ExecutablePath();
// The folder that holds the executable, without a trailing separator ("." when unknown).
std::string ExecutableDir();
// A file's name without its folder and without its last extension ("game" for "/a/game.bin").
std::string FileStem(const std::string& path);
std::string JoinPath(const std::string& dir, const std::string& name);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
// The whole file, or nothing when it cannot be read. Files larger than maxBytes, and anything but
// a regular file, are refused before reading.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path,
                                                  uint64_t maxBytes = uint64_t{1} << 31);
// Where the executable image of an ELF file ends (its section header table comes last); data
// appended to the file lies beyond it. 0 when the file is no ELF file or cannot be read.
uint64_t ExecutableImageEnd(const std::string& path);
uint64_t FileSize(const std::string& path);

enum class ReadResult { kOk, kCannotOpen, kError, kTooLarge, kNotRegular };
// Empty when path is a regular file that can be opened for reading; else why not ("Is a
// directory", "is a FIFO, not a regular file" ...). Opening never blocks, not even on a FIFO.
std::string WhyNotRegularFile(const std::string& path);
// Reads a regular file of at most maxBytes, its size checked before a byte is read; anything
// else (a FIFO, a device such as /dev/zero, a folder) is refused as kNotRegular without blocking.
ReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out);
// Reads at most `count` bytes of a regular file from `offset` (fewer at its end).
ReadResult ReadRegularFilePart(const std::string& path, uint64_t offset, size_t count, std::vector<uint8_t>& out);
// Reads a whole file of at most maxBytes into out: the size is checked first when the file has
// one, and anything else (a pipe, a device such as /dev/zero) is read in bounded pieces and
// refused as soon as it passes maxBytes. out holds nothing useful unless kOk.
ReadResult ReadFileLimited(const std::string& path, uint64_t maxBytes, std::string& out);
ReadResult ReadFileLimited(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& out);
// Replaces path by bytes so that a crash or a power loss leaves either the old or the new file:
// the bytes go to a fresh temporary file in the same folder, are flushed to the disk, the file is
// renamed over path and the folder is flushed. On any failure the temporary file is removed,
// path is left as it was, and the result is false.
bool WriteFileDurably(const std::string& path, std::span<const uint8_t> bytes);
// Appends one line (a newline is added) to a text file, creating it when missing.
bool AppendLine(const std::string& path, const std::string& line);

}  // namespace brindle::platform
