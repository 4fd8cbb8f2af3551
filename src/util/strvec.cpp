// The growable text vector and the joining of text lists. Growth is geometric (twice the
// capacity plus the growth step) so that appending costs amortised constant time.
#include "util/strvec.h"

#include <cstring>

namespace {

constexpr int32_t kGrowthStep = 20;

// Bytes of an array of `entries` pointers, or -1 when that does not fit a 32-bit size.
int32_t pointer_array_bytes(int64_t entries) {
  const int64_t bytes = entries * static_cast<int64_t>(sizeof(char *));
  return bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes);
}

// Zero-filled array of capacity + 1 pointers; NULL when the size does not fit or the context's
// error function returned after a failure.
char **new_array(int64_t capacity, orvexsysp ctx) {
  const int32_t bytes = pointer_array_bytes(capacity + 1);
  if (bytes < 0) {
    orvexsys_errdie(ORVEX_OUT_OF_MEMORY_MSG, ctx, nullptr);
    return nullptr;
  }
  return static_cast<char **>(orvexsys_sizemalloc_exact(bytes, ctx, nullptr));
}

int32_t list_length(char *const *list) {
  int32_t n = 0;
  if (list)
    while (list[n]) ++n;
  return n;
}

} // namespace

strv *orvexsys_strv_init(int32_t capacity, orvexsysp ctx) {
  if (capacity < 0) capacity = 0;
  auto *vector = static_cast<strv *>(orvexsys_sizemalloc_exact(sizeof(strv), ctx, nullptr));
  if (!vector) return nullptr;
  vector->array = new_array(capacity, ctx);
  if (!vector->array) {
    orvexsys_free(vector, sizeof(strv), ctx);
    return nullptr;
  }
  vector->capacity = capacity;
  vector->growth_step = kGrowthStep;
  return vector;
}

void orvexsys_strv_add(strv *vector, char *text, orvexsysp ctx) {
  if (!vector) return;
  if (vector->count >= vector->capacity) {
    const int64_t grown = static_cast<int64_t>(vector->capacity) * 2 + vector->growth_step;
    char **array = grown > INT32_MAX - 1 ? nullptr : new_array(grown, ctx);
    if (!array) {
      if (grown > INT32_MAX - 1) orvexsys_errdie(ORVEX_OUT_OF_MEMORY_MSG, ctx, nullptr);
      return;
    }
    std::memcpy(array, vector->array, static_cast<size_t>(vector->count) * sizeof(char *));
    orvexsys_free(vector->array, pointer_array_bytes(vector->capacity + 1LL), ctx);
    vector->array = array;
    vector->capacity = static_cast<int32_t>(grown);
  }
  vector->array[vector->count++] = text;
  vector->array[vector->count] = nullptr;
}

char *orvexsys_strv_remove(strv *vector, const char *text, int32_t by_pointer) {
  if (!vector || !text || vector->count < 1) return nullptr;
  char **array = vector->array;
  for (int32_t i = 0; i < vector->count; ++i) {
    char *entry = array[i];
    if (!entry || (by_pointer ? entry != text : std::strcmp(entry, text) != 0)) continue;
    std::memmove(array + i, array + i + 1,
                 static_cast<size_t>(vector->count - i - 1) * sizeof(char *));
    array[--vector->count] = nullptr;
    return entry;
  }
  return nullptr;
}

void orvexsys_strv_free(strv **vector, orvexsysp ctx) {
  if (!vector || !*vector) return;
  strv *v = *vector;
  orvexsys_free(v->array, pointer_array_bytes(v->capacity + 1LL), ctx);
  orvexsys_free(v, sizeof(strv), ctx);
  *vector = nullptr;
}

void orvexsys_strv_free_str(strv **vector, orvexsysp ctx) {
  if (!vector || !*vector) return;
  strv *v = *vector;
  for (int32_t i = 0; i < v->count; ++i)
    if (char *text = v->array[i])
      orvexsys_free(text, static_cast<int32_t>(std::strlen(text) + 1), ctx);
  orvexsys_strv_free(vector, ctx);
}

char **orvexsys_append_strvect(char *const *first, char *const *second, orvexsysp ctx) {
  const int32_t n1 = list_length(first);
  const int32_t n2 = list_length(second);
  char **joined = new_array(static_cast<int64_t>(n1) + n2, ctx);
  if (!joined) return nullptr;
  if (n1) std::memcpy(joined, first, static_cast<size_t>(n1) * sizeof(char *));
  if (n2) std::memcpy(joined + n1, second, static_cast<size_t>(n2) * sizeof(char *));
  return joined;
}

int32_t orvexsys_list_files() { return 0; }
