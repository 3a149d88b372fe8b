// The file_bin_, file_text_ and legacy file_ families: numbered binary and text files.
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fmt/format.h>

#include "game/game.h"
#include "host/host.h"
#include "platform/signals.h"
#include "platform/confined.h"
#include "script/errors.h"
#include "script/functions.h"
#include "script/lib/args.h"
#include "script/value.h"

namespace brindle {

namespace {

constexpr const char* kMaxExceeded = "Cannot open another file (maximum exceeded).";
constexpr const char* kNotOpened = "File is not opened.";
constexpr const char* kNotForReading = "File is not opened for reading.";
constexpr const char* kLegacyNotForReading = "File not opened for reading.";
constexpr const char* kNotForWriting = "File not opened for writing.";
constexpr const char* kSecureWrite = "In secure mode you cannot write file ";
constexpr const char* kSecureAppend = "In secure mode you cannot append to file ";

FileState& State(CallContext& ctx) {
    return Host_Of(ctx.game).files;
}

bool Secure(CallContext& ctx) {
    return ctx.game.secureMode;
}

// Every failure in this file goes through Error_ShowAction with the same trailing false; the
// handler then returns and leaves its result as it was already set.
void Fail(CallContext& ctx, std::string_view message) {
    Error_ShowAction(ctx, message, false);
}

// --- binary files --------------------------------------------------------------------------

// The open binary file of that id, or null after reporting `message`.
BinFile* OpenBin(CallContext& ctx, const RValue& id, const char* message = kNotOpened) {
    // Only ids 1 to 32 whose entry holds a descriptor (fd >= 0) are accepted; id 0, 33 or a closed
    // entry all report `message`.
    FileState& fs = State(ctx);
    int64_t i = Arg_Int(id);
    if (i < 1 || i > 32 || fs.bin[static_cast<size_t>(i)].fd < 0) {
        Fail(ctx, message);
        return nullptr;
    }
    return &fs.bin[static_cast<size_t>(i)];
}

void F_file_bin_open(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The result starts as -1, so every early return below tells the script the open failed; only
    // a fully opened file replaces it with the slot number.
    r.setReal(-1);
    FileState& fs = State(ctx);
    // Takes the lowest free entry from 1 up; with all 32 holding descriptors, slot ends at 33 and
    // the open is refused.
    int slot = 1;
    while (slot <= 32 && fs.bin[static_cast<size_t>(slot)].fd >= 0) ++slot;
    if (slot > 32) return Fail(ctx, kMaxExceeded);
    const std::string& name = Arg_Str(a[0]);
    const int64_t mode = Arg_Int(a[1]);
    const bool nameOk = Files_SecureNameOk(name);
    // In secure mode, writing or read-write is refused before anything is touched when
    // Files_SecureNameOk rejects the name.
    if (Secure(ctx) && mode != 0 && !nameOk) return Fail(ctx, kSecureWrite + name);
    // Mode 0 reads, 1 writes, and any other value, e.g. 2 or -5, opens for both.
    const int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
    int fd = -1;
    // Outside secure mode, and for any writing mode in secure mode, a missing file is created.
    if (!Secure(ctx) || mode != 0) {
        fd = Files_Open(Secure(ctx), name, flags | O_CREAT);
    } else {
        // Secure mode reads any file, but creates one only beneath the current folder.
        fd = Files_Open(false, name, flags);
        // Only a missing file (ENOENT) with an allowed name goes on to creation: a secure read of
        // an absent allowed name creates it empty and opens it read-only, while a rejected name
        // stays an error.
        if (fd < 0 && errno == ENOENT && nameOk) fd = Files_Open(true, name, flags | O_CREAT);
    }
    // In secure mode, a refusal that platform::LinkRefused recognises gets the secure-write
    // message rather than the generic one.
    if (fd < 0 && Secure(ctx) && platform::LinkRefused(errno)) return Fail(ctx, kSecureWrite + name);
    struct stat st {};
    // A directory can be opened read-only, so fstat screens it out and closes the descriptor; a
    // failed fstat is handled the same way.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) return Fail(ctx, "Error opening binary file.");
    // From here the entry owns the descriptor until file_bin_close.
    fs.bin[static_cast<size_t>(slot)].fd = fd;
    r.setReal(slot);
}

void F_file_bin_rewrite(CallContext& ctx, int, const RValue* a, RValue&) {
    BinFile* f = OpenBin(ctx, a[0], "Trying to rewrite unopened file.");
    // Truncating alone leaves the offset where it was, so the seek back to 0 makes the next write
    // start at byte 0; either step failing reports one error.
    if (f && (::ftruncate(f->fd, 0) != 0 || ::lseek(f->fd, 0, SEEK_SET) != 0)) Fail(ctx, "Error rewriting file.");
}

void F_file_bin_close(CallContext& ctx, int, const RValue* a, RValue&) {
    if (BinFile* f = OpenBin(ctx, a[0], "Trying to close unopened file.")) {
        ::close(f->fd);
        // The entry is marked free even though close's result is not checked, so the slot can be
        // reused at once.
        f->fd = -1;
    }
}

void F_file_bin_seek(CallContext& ctx, int, const RValue* a, RValue&) {
    BinFile* f = OpenBin(ctx, a[0]);
    if (!f) return;
    int64_t pos = Arg_Int(a[1]);
    // Negative positions are refused before lseek; a position past the end is accepted, and a
    // later write there extends the file.
    if (pos < 0 || ::lseek(f->fd, pos, SEEK_SET) < 0) Fail(ctx, "Error seeking.");
}

void F_file_bin_size(CallContext& ctx, int, const RValue* a, RValue& r) {
    BinFile* f = OpenBin(ctx, a[0]);
    if (!f) return;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return Fail(ctx, "Error retrieving file size.");
    // Binary writes go straight to write() with no buffer, so the size from fstat already counts
    // every byte written.
    r.setReal(static_cast<double>(st.st_size));
}

void F_file_bin_position(CallContext& ctx, int, const RValue* a, RValue& r) {
    BinFile* f = OpenBin(ctx, a[0]);
    if (!f) return;
    // SEEK_CUR with offset 0 reports the current offset without moving it.
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0) return Fail(ctx, "Error retrieving file position.");
    r.setReal(static_cast<double>(pos));
}

void F_file_bin_read_byte(CallContext& ctx, int, const RValue* a, RValue& r) {
    BinFile* f = OpenBin(ctx, a[0]);
    if (!f) return;
    uint8_t b = 0;
    // At end of file read returns 0, so reading past the last byte reports an error and leaves the
    // result untouched.
    if (::read(f->fd, &b, 1) != 1) return Fail(ctx, "Error reading byte.");
    r.setReal(b);
}

void F_file_bin_write_byte(CallContext& ctx, int, const RValue* a, RValue&) {
    BinFile* f = OpenBin(ctx, a[0]);
    if (!f) return;
    uint8_t b = Arg_Byte(a[1]);
    if (::write(f->fd, &b, 1) != 1) Fail(ctx, "Error writing byte.");
}

// --- text files: reading and writing -------------------------------------------------------

int Peek(std::FILE* f) {
    // Reads one character and pushes it back, so the next read sees it again; EOF is not pushed
    // back.
    int c = std::getc(f);
    if (c != EOF) std::ungetc(c, f);
    return c;
}

bool AtLineEnd(int c) {
    // A lone '\r', a lone '\n' and end of file each count as a line end; only ReadLine joins
    // "\r\n" into one.
    return c == EOF || c == '\r' || c == '\n';
}

// A line of a huge file can take long to read: every million characters the read asks whether
// the game was told to end (a signal), and stops there if so.
bool EndRequestedAt(uint64_t n) {
    // n = 0 is excluded so the check never runs before anything was read.
    return (n & 0xFFFFF) == 0 && n != 0 && platform::Signals_EndPending();
}

// kTooLong is kept apart from kFailed so the caller can report kStringTooLongMessage instead of a
// read error.
enum class ReadOutcome { kOk, kFailed, kTooLong };

// A line longer than a string may be (an endless file such as /dev/zero) is given up at that
// limit rather than read to the end of memory.
ReadOutcome ReadString(std::FILE* f, std::string& out) {
    // Characters gather in a 4096-byte buffer and move into out a piece at a time, which keeps
    // appends few on long lines.
    out.clear();
    char piece[4096];
    size_t n = 0;
    int c = 0;
    while (!AtLineEnd(c = getc_unlocked(f))) {
        if (n == sizeof piece) {
            // Breaking here leaves c as a character that is not a line end, which the test after
            // the loop turns into kTooLong.
            if (out.size() + n > kMaxStringBytes) break;
            out.append(piece, n);
            n = 0;
            // The check runs only right after an append, so out.size() is then a multiple of the
            // piece size.
            if (EndRequestedAt(out.size())) {  // told to end: the rest of the line stays unread
                std::ungetc(c, f);
                return ReadOutcome::kOk;
            }
        }
        piece[n++] = static_cast<char>(c);
    }
    // Also catches a line that did end but whose last partial piece would push the total past
    // kMaxStringBytes.
    if (!AtLineEnd(c) || out.size() + n > kMaxStringBytes) {
        // The character that stopped the read is pushed back; the rest of the over-long line stays
        // in the stream for the next read or readln.
        std::ungetc(c, f);
        out.clear();
        // shrink_to_fit releases the large buffer built so far instead of returning it with the
        // empty string.
        out.shrink_to_fit();
        return ReadOutcome::kTooLong;
    }
    out.append(piece, n);
    // Example: on "ab\r\ncd" the result is "ab" and the next character is still '\r', so a readln
    // is needed before the next line can be read.
    if (c != EOF) std::ungetc(c, f);  // the line end stays unread
    // A getc error looks like EOF to the loop, so ferror is what tells a failed read from a normal
    // end.
    return std::ferror(f) ? ReadOutcome::kFailed : ReadOutcome::kOk;
}

// Number reading of the numbered files (legacy false) and of the legacy file (legacy true):
// see the comments in the loop for where the two differ.
double ReadNumber(std::FILE* f, bool legacy) {
    // scale is the place value of the next fraction digit: 10 for tenths, then 100, and so on.
    double value = 0, sign = 1, scale = 10;
    bool fraction = false, digit = false;
    for (uint64_t n = 0; !AtLineEnd(Peek(f)) && !EndRequestedAt(n); n++) {
        int c = std::getc(f);
        // In numbered files, blanks and a minus are accepted only before the first digit; after it
        // they end the number.
        if ((c == ' ' || c == '\t') && (legacy || !digit)) continue;  // legacy: blanks anywhere
        if (c == '-' && (legacy || !digit)) {
            // The sign is set, not toggled, so "--5" reads as -5.
            sign = -1;
            continue;
        }
        if (c >= '0' && c <= '9') {
            digit = true;
            if (fraction) {
                // Example: "12.5" gives 12, the '.' switches to fractions, and '5' adds 5/10 for
                // 12.5; "3,25" gives 3.25 because a comma also works as the point.
                value += (c - '0') / scale;
                scale *= 10;
            } else {
                value = value * 10 + (c - '0');
            }
            continue;
        }
        // A second point or comma falls through to the break, so "1.2.3" reads as 1.2 and the
        // second '.' is consumed.
        if ((c == '.' || c == ',') && !fraction) {
            fraction = true;
            digit = false;
            continue;
        }
        break;  // anything else ends the number and is used up
    }
    // With no digits at all the result is 0; a line end is never consumed here, so it stays for
    // readln.
    return sign * value;
}

ReadOutcome ReadLine(std::FILE* f) {
    size_t skipped = 0;
    int c = 0;
    while (!AtLineEnd(c = getc_unlocked(f))) {
        // Returns before reaching the line end, so an over-long line is left partly unread.
        if (++skipped > kMaxStringBytes) return ReadOutcome::kTooLong;
        if (EndRequestedAt(skipped)) break;
    }
    // "\r\n" is consumed as one line end, while "\n\r" counts as two.
    if (c == '\r' && Peek(f) == '\n') std::getc(f);
    return std::ferror(f) ? ReadOutcome::kFailed : ReadOutcome::kOk;
}

std::string NumberText(double x) {
    // Every written number starts with one space, then the sign, then the whole part with no
    // digits after the point.
    std::string s = " ";
    if (x < 0) {
        s += '-';
        x = -x;
    }
    double whole = std::floor(x);
    s += fmt::format("{:.0f}", whole);
    // The fraction is cut, not rounded, to six digits: 2.5 writes " 2.500000", 3 writes " 3", and
    // -0.25 writes " -0.250000".
    double frac = std::floor((x - whole) * 1000000);
    // A zero fraction writes no point at all; for an infinite x, x - whole is NaN, so isfinite
    // drops the fraction.
    if (frac != 0 && std::isfinite(frac)) s += fmt::format(".{:06.0f}", frac);
    return s;
}

bool WriteText(std::FILE* f, std::string_view text) {
    // A short fwrite or a failed flush both count as failure; the flush pushes each write through
    // stdio at once.
    return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
}

// --- text files: opening and closing -------------------------------------------------------

enum class OpenKind { Read, Write, Append };

// Opens entry `slot` for the kind. Messages follow the functions: a missing file to read is no
// error; secure mode refuses writing outside the folder.
bool OpenText(CallContext& ctx, TextFile& t, const std::string& name, OpenKind kind) {
    // The converted path is only used for the stat check; Files_Open gets the script's name.
    const std::string path = Files_PlatformName(name);
    if (kind == OpenKind::Read) {
        struct stat st {};
        // A missing or unreachable file returns false with no message, so the script just gets -1.
        if (::stat(path.c_str(), &st) != 0) return false;
        const int fd = Files_Open(false, name, O_RDONLY);
        std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
        if (fd >= 0 && !f) ::close(fd);
        if (!f) {
            Fail(ctx, "Error opening file for reading.");
            return false;
        }
        // Status 1 marks an entry open for reading, 2 (below) writing or appending, and 0 a free
        // entry.
        t = {1, f};
        return true;
    }
    const bool append = kind == OpenKind::Append;
    if (Secure(ctx) && !Files_SecureNameOk(name)) {
        Fail(ctx, (append ? kSecureAppend : kSecureWrite) + name);
        return false;
    }
    // Write truncates an existing file; append keeps it, and O_APPEND puts each write at the end.
    const int fd = Files_Open(Secure(ctx), name, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (fd < 0 && Secure(ctx) && platform::LinkRefused(errno)) {
        Fail(ctx, (append ? kSecureAppend : kSecureWrite) + name);
        return false;
    }
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, append ? "ab" : "wb");
    // A descriptor that fdopen could not wrap is closed here, since no FILE owns it yet.
    if (fd >= 0 && !f) ::close(fd);
    if (!f) {
        Fail(ctx, append ? "Error opening file for appending." : "Error opening file for writing.");
        return false;
    }
    t = {2, f};
    return true;
}

// One handler per OpenKind, chosen at compile time in the table below.
template <OpenKind K>
void F_file_text_open(CallContext& ctx, int, const RValue* a, RValue& r) {
    r.setReal(-1);
    FileState& fs = State(ctx);
    int slot = 1;
    while (slot <= 32 && fs.text[static_cast<size_t>(slot)].status != 0) ++slot;
    // The same lowest-free search as binary files, but a text entry is free when its status is 0;
    // entry 0 is never taken here.
    if (slot > 32) return Fail(ctx, kMaxExceeded);
    // On a failed open the entry stays free and the result stays -1.
    if (OpenText(ctx, fs.text[static_cast<size_t>(slot)], Arg_Str(a[0]), K)) r.setReal(slot);
}

void CloseText(CallContext& ctx, TextFile& t) {
    // The entry is reset to status 0 even when fclose fails, so it is free either way.
    if (t.file && std::fclose(t.file) != 0) Fail(ctx, "Error closing file.");
    t = {};
}

void F_file_text_close(CallContext& ctx, int, const RValue* a, RValue&) {
    FileState& fs = State(ctx);
    int64_t i = Arg_Int(a[0]);
    // A valid id whose entry is already closed is accepted silently; only ids outside 1 to 32 are
    // errors.
    if (i < 1 || i > 32) return Fail(ctx, "Trying to close unexisting text file.");
    TextFile& t = fs.text[static_cast<size_t>(i)];
    if (t.status != 0) CloseText(ctx, t);
}

// The numbered text file of that id in that status, or null after reporting `message`.
std::FILE* TextIn(CallContext& ctx, int64_t id, int status, const char* message) {
    FileState& fs = State(ctx);
    // The status must match exactly, so a file open for writing cannot be read and the other way
    // round; the -1 that NumberedId gives out of range fails here.
    if (id < 0 || id > 32 || fs.text[static_cast<size_t>(id)].status != status) {
        Fail(ctx, message);
        return nullptr;
    }
    return fs.text[static_cast<size_t>(id)].file;
}

// Numbered files are 1 .. 32; 0 is the legacy file, never reached through a file_text_ id.
int64_t NumberedId(const RValue& v) {
    int64_t id = Arg_Int(v);
    return id >= 1 && id <= 32 ? id : -1;
}

void DoReadString(CallContext& ctx, std::FILE* f, RValue& r) {
    std::string s;
    const ReadOutcome got = ReadString(f, s);
    // The result is still set to s on failure, and s is empty after kTooLong.
    if (got != ReadOutcome::kOk) Fail(ctx, got == ReadOutcome::kTooLong ? kStringTooLongMessage : "Error reading string.");
    r.setString(std::move(s));
}
void DoReadReal(CallContext& ctx, std::FILE* f, bool legacy, RValue& r) {
    // The number is returned even when a read error is then reported.
    r.setReal(ReadNumber(f, legacy));
    if (std::ferror(f)) Fail(ctx, "Error reading real.");
}
void DoReadln(CallContext& ctx, std::FILE* f) {
    const ReadOutcome got = ReadLine(f);
    if (got != ReadOutcome::kOk) Fail(ctx, got == ReadOutcome::kTooLong ? kStringTooLongMessage : "Error reading line.");
}
void DoWrite(CallContext& ctx, std::FILE* f, std::string_view text) {
    // Writes go to the file at once, so nothing is lost when the game ends with the file open.
    if (!WriteText(f, text)) Fail(ctx, "Error writing file.");
}

void F_file_text_read_string(CallContext& ctx, int, const RValue* a, RValue& r) {
    // The result is set to "" first, so a refused read returns an empty string.
    r.setString("");
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 1, kNotForReading)) DoReadString(ctx, f, r);
}
void F_file_text_read_real(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 1, kNotForReading)) DoReadReal(ctx, f, false, r);
}
void F_file_text_readln(CallContext& ctx, int, const RValue* a, RValue&) {
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 1, kNotForReading)) DoReadln(ctx, f);
}
void F_file_text_eof(CallContext& ctx, int, const RValue* a, RValue& r) {
    // eof is 1 only when no character remains, so a file ending in "\r\n" is not at eof until
    // readln has passed it.
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 1, kNotForReading)) r.setReal(Peek(f) == EOF ? 1 : 0);
}
void F_file_text_eoln(CallContext& ctx, int, const RValue* a, RValue& r) {
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 1, kNotForReading)) r.setReal(AtLineEnd(Peek(f)) ? 1 : 0);
}
void F_file_text_write_string(CallContext& ctx, int, const RValue* a, RValue&) {
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 2, kNotForWriting)) DoWrite(ctx, f, Arg_Str(a[1]));
}
void F_file_text_write_real(CallContext& ctx, int, const RValue* a, RValue&) {
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 2, kNotForWriting)) DoWrite(ctx, f, NumberText(Arg_Real(a[1])));
}
void F_file_text_writeln(CallContext& ctx, int, const RValue* a, RValue&) {
    // Lines end with "\r\n" on every platform.
    if (std::FILE* f = TextIn(ctx, NumberedId(a[0]), 2, kNotForWriting)) DoWrite(ctx, f, "\r\n");
}

// --- the legacy text file (entry 0) --------------------------------------------------------

template <OpenKind K>
void F_file_open(CallContext& ctx, int, const RValue* a, RValue&) {
    // The legacy file lives only in entry 0; opening first closes the previous one, so after a
    // failed open no legacy file is open.
    FileState& fs = State(ctx);
    TextFile& t = fs.text[0];
    if (t.status != 0) CloseText(ctx, t);
    // The outcome is not returned; a failed open shows only through Fail inside OpenText, or not
    // at all for a missing file to read.
    OpenText(ctx, t, Arg_Str(a[0]), K);
}
void F_file_close(CallContext& ctx, int, const RValue*, RValue&) {
    FileState& fs = State(ctx);
    if (fs.text[0].status != 0) CloseText(ctx, fs.text[0]);
}
void F_file_read_string(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setString("");
    if (std::FILE* f = TextIn(ctx, 0, 1, kLegacyNotForReading)) DoReadString(ctx, f, r);
}
void F_file_read_real(CallContext& ctx, int, const RValue*, RValue& r) {
    // true selects the legacy rules, so blanks and minus are accepted anywhere in the number.
    if (std::FILE* f = TextIn(ctx, 0, 1, kLegacyNotForReading)) DoReadReal(ctx, f, true, r);
}
void F_file_readln(CallContext& ctx, int, const RValue*, RValue&) {
    if (std::FILE* f = TextIn(ctx, 0, 1, kLegacyNotForReading)) DoReadln(ctx, f);
}
void F_file_eof(CallContext& ctx, int, const RValue*, RValue& r) {
    if (std::FILE* f = TextIn(ctx, 0, 1, kNotForReading)) r.setReal(Peek(f) == EOF ? 1 : 0);
}
void F_file_eoln(CallContext& ctx, int, const RValue*, RValue& r) {
    if (std::FILE* f = TextIn(ctx, 0, 1, kNotForReading)) r.setReal(AtLineEnd(Peek(f)) ? 1 : 0);
}
void F_file_write_string(CallContext& ctx, int, const RValue* a, RValue&) {
    if (std::FILE* f = TextIn(ctx, 0, 2, kNotForWriting)) DoWrite(ctx, f, Arg_Str(a[0]));
}
void F_file_write_real(CallContext& ctx, int, const RValue* a, RValue&) {
    if (std::FILE* f = TextIn(ctx, 0, 2, kNotForWriting)) DoWrite(ctx, f, NumberText(Arg_Real(a[0])));
}
void F_file_writeln(CallContext& ctx, int, const RValue*, RValue&) {
    if (std::FILE* f = TextIn(ctx, 0, 2, kNotForWriting)) DoWrite(ctx, f, "\r\n");
}

// Each entry gives the script name, the handler and a count that matches how many entries of `a`
// the handler reads.
constexpr FunctionDef kFileFunctions[] = {
    {"file_bin_open", F_file_bin_open, 2},
    {"file_bin_rewrite", F_file_bin_rewrite, 1},
    {"file_bin_close", F_file_bin_close, 1},
    {"file_bin_position", F_file_bin_position, 1},
    {"file_bin_size", F_file_bin_size, 1},
    {"file_bin_seek", F_file_bin_seek, 2},
    {"file_bin_read_byte", F_file_bin_read_byte, 1},
    {"file_bin_write_byte", F_file_bin_write_byte, 2},
    {"file_text_open_read", F_file_text_open<OpenKind::Read>, 1},
    {"file_text_open_write", F_file_text_open<OpenKind::Write>, 1},
    {"file_text_open_append", F_file_text_open<OpenKind::Append>, 1},
    {"file_text_close", F_file_text_close, 1},
    {"file_text_read_string", F_file_text_read_string, 1},
    {"file_text_read_real", F_file_text_read_real, 1},
    {"file_text_readln", F_file_text_readln, 1},
    {"file_text_eof", F_file_text_eof, 1},
    {"file_text_eoln", F_file_text_eoln, 1},
    {"file_text_write_string", F_file_text_write_string, 2},
    {"file_text_write_real", F_file_text_write_real, 2},
    {"file_text_writeln", F_file_text_writeln, 1},
    {"file_open_read", F_file_open<OpenKind::Read>, 1},
    {"file_open_write", F_file_open<OpenKind::Write>, 1},
    {"file_open_append", F_file_open<OpenKind::Append>, 1},
    {"file_close", F_file_close, 0},
    {"file_read_string", F_file_read_string, 0},
    {"file_read_real", F_file_read_real, 0},
    {"file_readln", F_file_readln, 0},
    {"file_eof", F_file_eof, 0},
    {"file_eoln", F_file_eoln, 0},
    {"file_write_string", F_file_write_string, 1},
    {"file_write_real", F_file_write_real, 1},
    {"file_writeln", F_file_writeln, 0},
};

}  // namespace

void Functions_RegisterFiles(FunctionRegistry& registry) {
    registry.AddTable(kFileFunctions);
}

}  // namespace brindle
