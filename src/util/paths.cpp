// Building file names from directory settings, normalising and splitting directory settings,
// finding directory separators, and measuring an open file.
#include "util/paths.h"

#include <cstring>
#include <string>

#include "util/case_files.h"
#include "util/text.h"

namespace {

// The characters that separate directories in a path.
constexpr const char kDirectorySeparators[] = "/";
constexpr char kSeparator = '/';
// Marks a directory setting whose numbered files carry the number as a suffix.
constexpr char kSuffixFormMark = '*';
// A drive or device prefix ("c:") counts as a complete directory.
constexpr char kDeviceMark = ':';

bool present(const char *text) { return text && *text; }

char last_char(const std::string &text) { return text.empty() ? '\0' : text.back(); }

// A copy of `length` bytes of `text` with a terminator, allocated through the context.
char *copy_through(const char *text, size_t length, orvexsysp ctx) {
  auto *copy = static_cast<char *>(
      orvexsys_sizemalloc_raw(static_cast<int32_t>(length + 1), ctx, nullptr));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The directory part of a path: the directory setting and the subdirectory, each followed by a
// separator (a directory ending in ':' takes none of its own).
std::string path_prefix(const std::string &directory, const char *subdirectory) {
  std::string prefix = directory;
  if (present(subdirectory)) {
    prefix += subdirectory;
    prefix += kSeparator;
  }
  return prefix;
}

// The directory of the per-number subdirectory form: the prefix without its trailing separator,
// "." when nothing is left. The root directory stays "/": removing its only separator would
// turn an absolute path into one relative to the working directory.
std::string numbered_parent(std::string prefix) {
  if (prefix == std::string(1, kSeparator)) return "";
  if (!prefix.empty() && orvexsys_is_directory_separator(prefix.back())) prefix.pop_back();
  return prefix.empty() ? "." : prefix;
}

std::string four_digits(int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", number);
  return digits;
}

} // namespace

// The caller's directory setting is normalised in place, except a setting ending in '*': that
// mark is read from a copy, so that every call made with the same setting builds the suffix
// form and the setting itself stays as the caller wrote it.
char *orvexsys_make_filename(char **directory, const char *name, const char *extension,
                             const char *subdirectory, int32_t numbered, int32_t number,
                             orvexsysp ctx) {
  std::string sub_copy;
  if (present(subdirectory) && ocmo_use_case_sensitive_path == 1) {
    sub_copy = subdirectory;
    locasestr(sub_copy.data());
    subdirectory = sub_copy.c_str();
  }

  std::string dir;
  bool suffix_form = false;
  if (directory && present(*directory)) {
    const size_t length = std::strlen(*directory);
    if ((*directory)[length - 1] == kSuffixFormMark) {
      suffix_form = true;
      dir.assign(*directory, length - 1);
      const char last = last_char(dir);
      if (!dir.empty() && !orvexsys_is_directory_separator(last) && last != kDeviceMark)
        dir += kSeparator;
    } else {
      orvexsys_fix_directory(directory, 1, ctx);
      dir = *directory;
    }
  }

  const std::string prefix = path_prefix(dir, subdirectory);
  const std::string file =
      std::string(name ? name : "") + '.' + (extension ? extension : "");
  std::string path;
  if (!numbered)
    path = prefix + file;
  else if (suffix_form)
    path = prefix + file + '.' + four_digits(number);
  else
    path = numbered_parent(prefix) + kSeparator + four_digits(number) + kSeparator + file;
  return copy_through(path.data(), path.size(), ctx);
}

void orvexsys_fix_directory(char **directory, int32_t add_separator, orvexsysp ctx) {
  if (!directory || !present(*directory)) return;
  char *old = *directory;
  const size_t length = std::strlen(old);
  const char last = old[length - 1];
  if (!add_separator) {
    if (orvexsys_is_directory_separator(last)) old[length - 1] = '\0';
    return;
  }
  if (orvexsys_is_directory_separator(last) || last == kDeviceMark) return;
  auto *grown = static_cast<char *>(
      orvexsys_sizemalloc_raw(static_cast<int32_t>(length + 2), ctx, nullptr));
  if (!grown) return;
  std::memcpy(grown, old, length);
  grown[length] = kSeparator;
  grown[length + 1] = '\0';
  orvexsys_free(old, 0, ctx);
  *directory = grown;
}

void orvexsys_split_directories(char *text, char **first, char **second, orvexsysp ctx) {
  char *one = nullptr;
  char *two = nullptr;
  if (text) {
    truncstr(text);
    const char *space = std::strchr(text, ' ');
    if (!space) {
      one = orvexsys_cpymalloc(text, ctx);
      two = orvexsys_cpymalloc(text, ctx);
    } else {
      one = copy_through(text, static_cast<size_t>(space - text), ctx);
      while (*space == ' ') ++space;
      two = orvexsys_cpymalloc(space, ctx);
    }
  }
  if (first) *first = one;
  if (second) *second = two;
}

int32_t orvexsys_is_directory_separator(int c) {
  return c != '\0' && std::strchr(kDirectorySeparators, c) ? 1 : 0;
}

char *orvexsys_locate_directory_separator(const char *text, int32_t first) {
  if (!text) return nullptr;
  const char *found = nullptr;
  for (const char *p = text; *p; ++p) {
    if (!orvexsys_is_directory_separator(static_cast<unsigned char>(*p))) continue;
    found = p;
    if (first) break;
  }
  return const_cast<char *>(found);
}

// A length that does not fit the 32-bit result is reported as -1 rather than cut to a wrong
// positive or negative number.
int32_t file_length(FILE *stream) {
  const bool at_end = fseeko(stream, 0, SEEK_END) == 0;
  const off_t end = at_end ? ftello(stream) : -1;
  fseeko(stream, 0, SEEK_SET);
  if (end < 0 || end > INT32_MAX) return -1;
  return static_cast<int32_t>(end);
}
