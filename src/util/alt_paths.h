// The alternate path set: directory patterns, each with a list of replacement directories,
// through which a file that is not found where expected is looked for elsewhere.
//
// The deal set-up adds one pattern (the deal directory) whose replacements are the caller's
// alternate directories; the input layer asks the set for candidate paths. An iterating set
// hands out its candidates one at a time, untested; a set that is not iterating returns the first
// candidate that exists. With the case switch clear, patterns and paths are upper-cased for
// matching (files are opened through the lower-casing wrappers anyway).
//
// The set is shared by the threads of its deal: callers hold the deal's lock around every call,
// since the result buffer and the iteration state are shared by all users of the set.
#pragma once

#include <cstdint>

#include "util/alloc.h"

// The number of patterns a set holds; further patterns are ignored.
constexpr int32_t ORVEXSYS_ALT_PATH_MAX = 50;

// A replacement text is a directory, or a conditional replacement: ":" alone, whose terminator is
// followed in the same allocation by a suffix and then by the directory (three texts packed one
// after another). A conditional replacement applies only to paths that end with the suffix.
//
// The patterns and replacement lists belong to the caller; the set owns its result buffer and
// its saved path.
struct orvexsys_alt_paths {
  char *patterns[ORVEXSYS_ALT_PATH_MAX + 1]; // in the order added; the first NULL ends the list
  char **replacements[ORVEXSYS_ALT_PATH_MAX]; // per pattern, a NULL-ended list of replacements
  char *buffer;                               // the last candidate built; reused and grown
  int32_t capacity;                           // usable length of the buffer
  int32_t iterating;    // set: candidates handed out one at a time, untested
  char *saved_path;     // iterating: a copy of the path being resolved
  const char *saved_pattern; // iterating: the pattern that matched it
  char **saved_list;    // iterating: that pattern's replacement list
  int32_t saved_index;  // iterating: the index of the replacement last used
};
using orvexsys_alt_pathsp = orvexsys_alt_paths *;

// Adds a pattern with its replacement list to the set (allocated zero-filled when absent) and
// sets the iterating flag from `iterating` on every call. With the case switch clear, the pattern
// text is upper-cased in place. A pattern beyond the 50th, or an absent one, adds nothing.
// Returns the set; NULL when its allocation fails and the context returns.
orvexsys_alt_pathsp orvexsys_alt_path_init2(orvexsys_alt_pathsp set, char *pattern,
                                            char **replacements, int32_t iterating,
                                            orvexsysp ctx);

// A candidate for `path`: the set's result buffer, the path itself (a set that is not iterating,
// when the file exists), or NULL. An iterating set asked with its own result buffer gives the next
// candidate of the path last resolved. With the case switch clear, the path is upper-cased in
// place. The arguments `unused1`, `unused2` and `unused3` are not read.
char *orvexsys_alt_path_fcn2(orvexsys_alt_pathsp set, char *path, void *unused1, void *unused2,
                             orvexsysp ctx, void *unused3);

// The candidate built from replacement number `index` of `replacements`: the path with its first
// occurrence of the pattern replaced (the replacement appended when the pattern does not occur).
// NULL when that entry is absent, or, for a set that is not iterating, when it is conditional
// and the path does not end with its suffix. The result is the set's buffer, valid until the next
// call on the set; an iterating set remembers the path, pattern, list and index.
char *orvexsys_alt_path_one(orvexsys_alt_pathsp set, const char *path, const char *pattern,
                            char **replacements, int32_t index, orvexsysp ctx);

// Releases the result buffer, the saved path and the set, and clears the slot. An absent slot or
// set does nothing.
void Orvexsys_alt_path_free(orvexsys_alt_pathsp *slot, orvexsysp ctx);
