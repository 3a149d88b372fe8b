/* A native library for the tests of the external function table: every argument count the
 * define forms reach, strings in and out. */
#include <stdio.h>
#include <string.h>

#include "brindle/extension.h"

static char buffer[256];

BRINDLE_EXPORT double t_zero(void) { return 42; }
BRINDLE_EXPORT double t_one(double a) { return a * 2; }
BRINDLE_EXPORT double t_four(double a, double b, double c, double d) { return a * 1000 + b * 100 + c * 10 + d; }
BRINDLE_EXPORT double t_eight(double a, double b, double c, double d, double e, double f, double g, double h) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
BRINDLE_EXPORT double t_sixteen(double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                                double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                                double a15, double a16) {
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16 * 1000;
}
/* Mixed: (string, real, string, real) -> "s1|r1|s2|r2". */
BRINDLE_EXPORT const char* t_mix(const char* s1, double r1, const char* s2, double r2) {
    snprintf(buffer, sizeof buffer, "%s|%g|%s|%g", s1, r1, s2, r2);
    return buffer;
}
BRINDLE_EXPORT double t_bytes(const char* s) { return (double)strlen(s); }
BRINDLE_EXPORT const char* t_null(void) { return NULL; }
/* The same buffer for every call: the runtime must have copied the last result. */
BRINDLE_EXPORT const char* t_echo(const char* s) {
    snprintf(buffer, sizeof buffer, "%s", s);
    return buffer;
}
