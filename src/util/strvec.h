// The growable vector of text pointers (`strv`) used for the lists built while parsing, and the
// joining of two NULL-ended text lists. The vector holds pointers only: whether the texts belong
// to it is the caller's choice, shown by which release it calls. All memory goes through the
// caller's allocation context.
#pragma once

#include <cstdint>

#include "util/alloc.h"

struct strv {
  int32_t count;       // entries in use
  int32_t capacity;    // entries that fit before the array must grow
  int32_t growth_step; // 20, set at creation
  char **array;        // capacity + 1 entries; the entry after the last one in use is NULL
};

// A new vector with room for `capacity` entries (a negative capacity counts as 0).
strv *orvexsys_strv_init(int32_t capacity, orvexsysp ctx);
// Appends the pointer (not a copy). A full vector first grows to capacity * 2 + growth step.
void orvexsys_strv_add(strv *vector, char *text, orvexsysp ctx);
// Removes the first entry that is the same pointer (by_pointer set) or the same text (by_pointer
// clear) and returns it; later entries move down. NULL when nothing was removed.
char *orvexsys_strv_remove(strv *vector, const char *text, int32_t by_pointer);
// Frees the array and the record, not the texts, and sets *vector to NULL.
void orvexsys_strv_free(strv **vector, orvexsysp ctx);
// As orvexsys_strv_free, after freeing every present text among the entries in use.
void orvexsys_strv_free_str(strv **vector, orvexsysp ctx);
// A new NULL-ended array of the first list's pointers followed by the second's (absent lists
// count as empty); the texts are shared. The caller frees (count + 1) pointers' worth.
char **orvexsys_append_strvect(char *const *first, char *const *second, orvexsysp ctx);
// Makes no listing; returns 0.
int32_t orvexsys_list_files();
