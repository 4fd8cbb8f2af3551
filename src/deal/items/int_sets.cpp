// Growable integer sets.
#include "deal/items/int_sets.h"

#include <algorithm>

#include "deal/record/deal.h"

// Searches the set from the front and, if the value is new, grows the vector by one entry. Spare
// room is not tracked, so a set of 3 is resized from 12 to 16 bytes.
void cmo_add_int_to_vector(cmo *deal, int32_t value, int32_t **vector, int32_t *count,
                           int32_t start_capacity) {
  constexpr auto kEntry = static_cast<int32_t>(sizeof(int32_t));
  if (!*vector) {
    const int32_t room = std::max(start_capacity, 1);
    *vector = static_cast<int32_t *>(orvexsys_sizemalloc_exact(room * kEntry, &deal->ctx, nullptr));
    if (!*vector) return;
    (*vector)[0] = value;
    *count = 1;
    return;
  }
  const int32_t n = std::max(*count, 0);
  for (int32_t i = 0; i < n; ++i)
    if ((*vector)[i] == value) return;
  auto *grown = static_cast<int32_t *>(
      orvexsys_realloc(*vector, n * kEntry, (n + 1) * kEntry, &deal->ctx, nullptr));
  // On failure the caller's pointer and count stay as they were.
  if (!grown) return;
  *vector = grown;
  grown[n] = value;
  *count = n + 1;
}
