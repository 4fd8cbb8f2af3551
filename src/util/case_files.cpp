// The case-folding wrappers around fopen, access, stat and unlink, and the console stubs.
#include "util/case_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/c_boundary.h"
#include "util/text.h"

std::atomic<int32_t> ocmo_use_case_sensitive_path{0};

std::string locase_file_name(const char *name) {
  std::string folded = name ? name : "";
  size_t from = 0;
  if (ocmo_use_case_sensitive_path == 1) {
    const size_t slash = folded.rfind('/');
    if (slash != std::string::npos) {
      // The marker of a partial-update folder is matched in upper case only.
      const size_t partial = folded.find("PARTIAL");
      from = partial != std::string::npos ? partial : slash + 1;
    }
  }
  locasestr(folded.data() + from);
  return folded;
}

FILE *locase_fopen(const char *name, const char *mode) {
  return std::fopen(locase_file_name(name).c_str(), mode);
}

int locase_access(const char *name, int mode) {
  return ::access(locase_file_name(name).c_str(), mode);
}

int locase_stat(const char *name, struct stat *status) {
  return ::stat(locase_file_name(name).c_str(), status);
}

int locase_remove(const char *name) { return ::unlink(locase_file_name(name).c_str()); }

// The folded copy of the name is the wrappers' one allocation: when it cannot be made, the call
// fails as the system call fails for want of memory.
FILE *orvex_fopen(const char *name, const char *mode) {
  return ocmo_c_boundary_or([&] { return locase_fopen(name, mode); },
                            [] {
                              errno = ENOMEM;
                              return static_cast<FILE *>(nullptr);
                            });
}

int orvex_access(const char *name, int mode) {
  return ocmo_c_boundary_or([&] { return locase_access(name, mode); },
                            [] {
                              errno = ENOMEM;
                              return -1;
                            });
}

double orvex_ipow(double x, int32_t n) {
  // The magnitude is taken in 64 bits so that the smallest 32-bit exponent has one.
  uint64_t bits = n < 0 ? -static_cast<int64_t>(n) : n;
  double result = 1.0;
  double square = x;
  while (bits) {
    if (bits & 1) result *= square;
    square *= square;
    bits >>= 1;
  }
  return n < 0 ? 1.0 / result : result;
}

void generic_initialize() {}
void generic_shutdown() {}
void generic_clear() {}
void generic_refresh() {}
void generic_move(int, int) {}
void generic_setrc(int row, int column) { generic_move(row, column); }
void generic_getrc() {}
void generic_print(const char *) {}
void generic_printc() {}
void generic_addstr() {}
void generic_addstr_colors() {}
void generic_gets() {}
int generic_getch() { return std::getchar(); }
