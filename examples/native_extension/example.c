/* A small native extension: reals and UTF-8 strings in and out. Built by CMake as
 * libexample.so; a game that names "example.dll" finds it (docs/native-extensions.md). */
#include <stdio.h>
#include <string.h>

#include "brindle/extension.h"

/* Strings returned live here until the next call: the runtime copies them at once. */
static char result[1024];

BRINDLE_EXPORT double __stdcall example_add(double a, double b) {
    return a + b;
}

BRINDLE_EXPORT double example_sum8(double a, double b, double c, double d, double e, double f, double g,
                                   double h) {
    return a + b + c + d + e + f + g + h;
}

/* The number of characters (not bytes) of a UTF-8 text. */
BRINDLE_EXPORT double example_length(const char* text) {
    double n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        if ((*p & 0xC0) != 0x80) n += 1;
    return n;
}

BRINDLE_EXPORT const char* example_greet(const char* name, double times) {
    result[0] = '\0';
    for (int i = 0; i < (int)times && i < 8; ++i) {
        size_t used = strlen(result);
        snprintf(result + used, sizeof result - used, "%sHello, %s!", i ? " " : "", name);
    }
    return result;
}
