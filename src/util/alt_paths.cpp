// The alternate path set: adding patterns, building candidate paths from their replacement
// lists, handing candidates out one at a time or returning the first that exists, and releasing
// the set.
#include "util/alt_paths.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "util/case_files.h"
#include "util/text.h"

namespace {

// The result buffer is taken this much larger than the candidate, and its usable length recorded
// this much larger, so that a run of similar candidates reuses one buffer.
constexpr int32_t kBufferSlack = 111;
constexpr int32_t kCapacitySlack = 100;

bool file_exists(const char *path) { return locase_access(path, F_OK) == 0; }

bool ends_with(const char *text, const char *suffix) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(suffix);
  return m <= n && std::memcmp(text + n - m, suffix, m) == 0;
}

// A replacement entry: its directory text and, for a conditional replacement, the suffix a path
// must end with (NULL for a plain directory).
struct Replacement {
  const char *directory;
  const char *suffix;
};

Replacement unpack(const char *entry) {
  if (entry[0] != ':' || entry[1] != '\0') return {entry, nullptr};
  const char *suffix = entry + 2;
  return {suffix + std::strlen(suffix) + 1, suffix};
}

// Entry number `index` of a NULL-ended list, or NULL when the list ends before it.
char *list_entry(char **list, int32_t index) {
  if (!list || index < 0) return nullptr;
  for (int32_t i = 0; i < index; ++i)
    if (!list[i]) return nullptr;
  return list[index];
}

// Makes the result buffer hold at least `needed` characters and a terminator.
bool reserve_buffer(orvexsys_alt_pathsp set, int32_t needed, orvexsysp ctx) {
  if (set->buffer && needed < set->capacity) return true;
  if (set->buffer) orvexsys_free(set->buffer, set->capacity + (kBufferSlack - kCapacitySlack), ctx);
  set->buffer = static_cast<char *>(orvexsys_sizemalloc_raw(needed + kBufferSlack, ctx, nullptr));
  set->capacity = set->buffer ? needed + kCapacitySlack : 0;
  return set->buffer != nullptr;
}

// Replaces the saved path of an iterating set with a copy of `path`.
bool save_path(orvexsys_alt_pathsp set, const char *path, orvexsysp ctx) {
  if (path == set->saved_path) return true;
  char *copy = orvexsys_cpymalloc(path, ctx);
  if (!copy) return false;
  if (set->saved_path)
    orvexsys_free(set->saved_path, static_cast<int32_t>(std::strlen(set->saved_path) + 1), ctx);
  set->saved_path = copy;
  return true;
}

} // namespace

orvexsys_alt_pathsp orvexsys_alt_path_init2(orvexsys_alt_pathsp set, char *pattern,
                                            char **replacements, int32_t iterating,
                                            orvexsysp ctx) {
  if (!set) {
    set = static_cast<orvexsys_alt_pathsp>(
        orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof *set), ctx, nullptr));
    if (!set) return nullptr;
  }
  set->iterating = iterating;
  if (!pattern) return set;
  int32_t slot = 0;
  while (slot < ORVEXSYS_ALT_PATH_MAX && set->patterns[slot]) ++slot;
  if (slot == ORVEXSYS_ALT_PATH_MAX) return set;
  if (ocmo_use_case_sensitive_path != 1) upcasestr(pattern);
  set->patterns[slot] = pattern;
  set->replacements[slot] = replacements;
  return set;
}

// The path may be the set's own buffer or its saved path: the candidate is built aside first,
// and the path copied before the buffer is replaced.
char *orvexsys_alt_path_one(orvexsys_alt_pathsp set, const char *path, const char *pattern,
                            char **replacements, int32_t index, orvexsysp ctx) {
  const char *entry = list_entry(replacements, index);
  if (!set || !path || !entry) return nullptr;
  const Replacement repl = unpack(entry);
  if (repl.suffix && !set->iterating && !ends_with(path, repl.suffix)) return nullptr;

  std::string candidate = path;
  const char *at = pattern ? std::strstr(path, pattern) : nullptr;
  if (at)
    candidate.replace(static_cast<size_t>(at - path), std::strlen(pattern), repl.directory);
  else
    candidate += repl.directory;

  if (set->iterating && !save_path(set, path, ctx)) return nullptr;
  const auto needed = static_cast<int32_t>(std::strlen(path) + std::strlen(repl.directory));
  if (!reserve_buffer(set, needed, ctx)) return nullptr;
  std::memcpy(set->buffer, candidate.c_str(), candidate.size() + 1);
  if (set->iterating) {
    set->saved_pattern = pattern;
    set->saved_list = replacements;
    set->saved_index = index;
  }
  return set->buffer;
}

// Without a set there is nowhere else to look: the path is returned when its file exists.
char *orvexsys_alt_path_fcn2(orvexsys_alt_pathsp set, char *path, void *unused1, void *unused2,
                             orvexsysp ctx, void *unused3) {
  if (!path) return nullptr;
  if (!set) return file_exists(path) ? path : nullptr;
  if (set->iterating && path == set->buffer)
    return orvexsys_alt_path_one(set, set->saved_path, set->saved_pattern, set->saved_list,
                                 set->saved_index + 1, ctx);
  if (!set->iterating && file_exists(path)) return path;
  if (ocmo_use_case_sensitive_path != 1) upcasestr(path);

  // Matched on a copy: the path may be the set's buffer, which each candidate overwrites.
  const std::string subject = path;
  for (int32_t i = 0; i < ORVEXSYS_ALT_PATH_MAX && set->patterns[i]; ++i) {
    if (!std::strstr(subject.c_str(), set->patterns[i])) continue;
    char **list = set->replacements[i];
    for (int32_t k = 0; list && list[k]; ++k) {
      char *candidate =
          orvexsys_alt_path_one(set, subject.c_str(), set->patterns[i], list, k, ctx);
      if (candidate && (set->iterating || file_exists(candidate))) return candidate;
    }
  }
  return nullptr;
}

void Orvexsys_alt_path_free(orvexsys_alt_pathsp *slot, orvexsysp ctx) {
  if (!slot || !*slot) return;
  orvexsys_alt_pathsp set = *slot;
  if (set->buffer) orvexsys_free(set->buffer, set->capacity + (kBufferSlack - kCapacitySlack), ctx);
  if (set->saved_path)
    orvexsys_free(set->saved_path, static_cast<int32_t>(std::strlen(set->saved_path) + 1), ctx);
  orvexsys_free(set, static_cast<int32_t>(sizeof *set), ctx);
  *slot = nullptr;
}
