/*
 * Native extensions for Brindle games: what a C or C++ source of an old Windows extension needs
 * to build unchanged (or nearly) as a Linux shared library that a game finds by its old name.
 * docs/native-extensions.md is the recipe.
 *
 * The calling rules, as the runtime calls a native function:
 *   - every argument is either a real, passed as a C double, or a string, passed as a pointer to
 *     zero-terminated UTF-8 bytes that stays valid during the call only (copy what you keep);
 *   - functions with more than 4 arguments take reals only; at most 16 arguments;
 *   - a function returns a double, or a pointer to a zero-terminated UTF-8 string that the runtime
 *     copies before the call returns (a static buffer of the library serves; NULL reads as "");
 *   - every call comes from the game's main thread.
 * Linux has one C calling convention: functions declared stdcall or cdecl are called alike.
 */
#ifndef BRINDLE_EXTENSION_H
#define BRINDLE_EXTENSION_H

#ifdef __cplusplus
#define BRINDLE_EXTERN_C extern "C"
#else
#define BRINDLE_EXTERN_C
#endif

/* Marks a function the game calls: exported with C linkage, whatever the visibility default. */
#define BRINDLE_EXPORT BRINDLE_EXTERN_C __attribute__((visibility("default")))

/* The types of the calling rules. */
typedef double brindle_real;
typedef const char* brindle_string;

#ifndef _WIN32
/* Windows-only spellings of old sources mean nothing on Linux: exports are marked with
 * BRINDLE_EXPORT, and the calling conventions are one. */
#ifndef __stdcall
#define __stdcall
#endif
#ifndef __cdecl
#define __cdecl
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef __declspec
#define __declspec(x)
#endif
#endif

#endif /* BRINDLE_EXTENSION_H */
