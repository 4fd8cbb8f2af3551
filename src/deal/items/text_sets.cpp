// Growable sets of texts.
#include "deal/items/text_sets.h"

#include <cstring>

#include "deal/record/deal_alloc.h"

int32_t cm_add_unique_string_to_vector(cmo *deal, char ***vector, int32_t *count,
                                       const char *text, int32_t step) {
  for (int32_t i = 0; i < *count; ++i)
    if (std::strcmp((*vector)[i], text) == 0) return 0;
  char *copy = cmo_copy_text(deal, text);
  if (!copy) return 0;
  if (!cmo_append_vect(deal, *vector, *count, copy, step)) {
    cmo_release(deal, copy);
    return 0;
  }
  return 1;
}
