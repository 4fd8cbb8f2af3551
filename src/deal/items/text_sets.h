// Growable sets of texts kept as a plain vector of owned copies and a count (the tranche names
// of a display order and the like): each text is kept once, in the order it was first added.
#pragma once

#include <cstdint>

struct cmo;

// Appends a copy of the text to *vector (count *count) unless an equal text is among the first
// *count entries; the vector is made on first use with room for `step` entries and doubles when
// full. Returns 1 when the text was added, 0 when it was there or an allocation failed.
int32_t cm_add_unique_string_to_vector(cmo *deal, char ***vector, int32_t *count,
                                       const char *text, int32_t step);
