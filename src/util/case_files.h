// Case-folding file wrappers and the console stubs of the portability layer.
//
// The deal database stores its files under lower-case names while names reach the engine in any
// case, so every file opened, tested or removed by name goes through these wrappers, which fold a
// private copy of the name first. The process-wide switch `ocmo_use_case_sensitive_path` limits
// the folding to the file-name part for installations with case-sensitive directory names.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "util/export.h"

// 0 at start; only the value 1 counts as on. Set by ocmo_use_case_sensitive_dir, never cleared.
// Atomic: the caller may set it while other threads open files.
extern std::atomic<int32_t> ocmo_use_case_sensitive_path;

// The name as the wrappers hand it to the system, folded on a copy (the caller's text is not
// changed). Switch off, or a name without '/': the whole name is lower-cased. Switch on: from the
// first upper-case "PARTIAL" to the end when the name holds one, else the part after the last
// '/'. Only the letters A to Z change. An absent name gives an empty one.
std::string locase_file_name(const char *name);

// fopen, access, stat and unlink of the folded name, with their results. orvex_fopen and
// orvex_access are the same as locase_fopen and locase_access, kept for the library's callers;
// as functions of the C interface they throw nothing: when the folded copy cannot be allocated
// they fail with errno ENOMEM (NULL and -1), where the others throw std::bad_alloc.
FILE *locase_fopen(const char *name, const char *mode);
int locase_access(const char *name, int mode);
int locase_stat(const char *name, struct stat *status);
int locase_remove(const char *name);
ORVEX_EXPORT FILE *orvex_fopen(const char *name, const char *mode);
ORVEX_EXPORT int orvex_access(const char *name, int mode);

// x to the integer power n by repeated squaring over the bits of |n|; the reciprocal for negative
// n; 1.0 for n = 0. |n| is taken in 64 bits, so the smallest 32-bit n is defined too.
double orvex_ipow(double x, int32_t n);

// Console hooks of the portability layer: they write nothing to any screen.
ORVEX_EXPORT void generic_initialize();
ORVEX_EXPORT void generic_shutdown();
ORVEX_EXPORT void generic_clear();
ORVEX_EXPORT void generic_refresh();
ORVEX_EXPORT void generic_move(int row, int column);
ORVEX_EXPORT void generic_setrc(int row, int column);
ORVEX_EXPORT void generic_getrc();
ORVEX_EXPORT void generic_print(const char *text);
ORVEX_EXPORT void generic_printc();
ORVEX_EXPORT void generic_addstr();
ORVEX_EXPORT void generic_addstr_colors();
ORVEX_EXPORT void generic_gets();
ORVEX_EXPORT int generic_getch();
