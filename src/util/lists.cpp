// Membership tests, fixed-capacity sets, the reordering of one list by another and the word
// split with its release.
#include "util/lists.h"

#include <cstring>

#include "util/text.h"

namespace {

// Keys of up to this many elements of a list reordering live on the stack.
constexpr int32_t kLocalKeys = 20;

// The element and value types are separate parameters so that ptr_in_list can look for a const
// void * in an array of void *. Counting positions from 1 leaves 0 free to mean "absent", so
// callers can use the result directly as a condition.
template <typename T, typename V> int32_t position_in_list(V value, int32_t count, const T *array) {
  if (!array) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (array[i] == value) return i + 1;
  return 0;
}

template <typename T> int32_t add_if_new(T *array, int32_t *count, int32_t capacity, T value) {
  if (position_in_list(value, *count, array)) return 0;
  if (*count >= capacity) return -1;
  array[(*count)++] = value;
  return 1;
}

// The position counts from 1, so it is also the index of the element after the match, where the
// shift starts. Removing 7 from {5, 7, 9} gives position 2, copies array[2] to array[1], then
// clears the last slot, leaving {5, 9, 0} and a count of 2.
template <typename T> int32_t remove_first(T *array, int32_t *count, T value) {
  const int32_t pos = position_in_list(value, *count, array);
  if (!pos) return 0;
  for (int32_t i = pos; i < *count; ++i) array[i - 1] = array[i];
  array[--(*count)] = T{};
  return 1;
}

// Leading white space of a word: the C library's space characters.
bool is_white_space(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c); }

} // namespace

int32_t int_in_list(int32_t value, int32_t count, const int32_t *array) {
  return position_in_list(value, count, array);
}

int32_t long_in_list(int32_t value, int32_t count, const int32_t *array) {
  return position_in_list(value, count, array);
}

int32_t short_in_list(int16_t value, int32_t count, const int16_t *array) {
  return position_in_list(value, count, array);
}

// A NaN is never found, since it equals nothing, while 0.0 and -0.0 match each other.
int32_t double_in_list(double value, int32_t count, const double *array) {
  return position_in_list(value, count, array);
}

int32_t ptr_in_list(const void *value, int32_t count, void *const *array) {
  return position_in_list(value, count, array);
}

int32_t orvexsys_add_pointer_to_vector(void **array, int32_t *count, int32_t capacity, void *ptr) {
  return add_if_new(array, count, capacity, ptr);
}

int32_t orvexsys_add_int_to_vector(int32_t *array, int32_t *count, int32_t capacity,
                                   int32_t value) {
  return add_if_new(array, count, capacity, value);
}

int32_t add_to_int_vect_if_new(int32_t *array, int32_t *count, int32_t capacity, int32_t value) {
  return add_if_new(array, count, capacity, value);
}

int32_t orvexsys_remove_pointer_from_vector(void **array, int32_t *count, void *ptr) {
  return remove_first(array, count, ptr);
}

int32_t orvexsys_remove_int_from_vector(int32_t *array, int32_t *count, int32_t value) {
  return remove_first(array, count, value);
}

// The sort key of an element is its position in the reference list, and absent elements get 0,
// which puts them in front. With list {4, 9, 7} and reference {7, 4} the keys are 2, 0, 1 and the
// result is {9, 7, 4}.
void orvexsys_sort_list1_by_list2(int32_t count, int32_t *list, int32_t ref_count,
                                  const int32_t *ref_list, orvexsysp ctx) {
  if (count < 2 || !list) return;
  int32_t local_keys[kLocalKeys];
  int32_t *keys = local_keys;
  const auto key_bytes = static_cast<int32_t>(static_cast<int64_t>(count) * sizeof(int32_t));
  if (count > kLocalKeys) {
    keys = static_cast<int32_t *>(orvexsys_sizemalloc_raw(key_bytes, ctx, nullptr));
    // Nothing has moved yet, so without memory for the keys the list keeps its old order.
    if (!keys) return;
  }
  // Each key costs a scan of the reference list, so all are computed once before sorting. A value
  // repeated in the reference counts at its first position.
  for (int32_t i = 0; i < count; ++i) keys[i] = int_in_list(list[i], ref_count, ref_list);
  // Stable insertion sort on the keys, moving each element with its key.
  for (int32_t k = 1; k < count; ++k) {
    const int32_t key = keys[k];
    const int32_t element = list[k];
    int32_t j = k - 1;
    // The comparison must stay strict: shifting equal keys as well would reverse their old order.
    for (; j >= 0 && keys[j] > key; --j) {
      keys[j + 1] = keys[j];
      list[j + 1] = list[j];
    }
    keys[j + 1] = key;
    list[j + 1] = element;
  }
  if (keys != local_keys) orvexsys_free(keys, key_bytes, ctx);
}

char **orvexsys_split_string2(const char *delimiters, const char *text, int32_t max, int32_t *count,
                              orvexsysp ctx) {
  *count = 0;
  if (!text) return nullptr;
  if (max < 0) max = 0;
  const size_t length = std::strlen(text);
  // Computed in 64 bits so that a very large max cannot overflow before the range check below.
  const int64_t vector_bytes =
      (static_cast<int64_t>(max) + 1) * static_cast<int64_t>(sizeof(char *));
  // Refused before anything is allocated, so that nothing is left when the error returns.
  if (vector_bytes > INT32_MAX || length >= INT32_MAX) {
    // Beyond what the 32-bit allocation interface can express.
    orvexsys_errdie(ORVEX_OUT_OF_MEMORY_MSG, ctx, nullptr);
    return nullptr;
  }
  // A text without delimiters is a single word, so the buffer has room for the whole text and its
  // terminator.
  auto *token =
      static_cast<char *>(orvexsys_sizemalloc_raw(static_cast<int32_t>(length + 1), ctx, nullptr));
  // No later step writes the closing NULL; it relies on this allocation being zero-filled.
  auto **words = static_cast<char **>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(vector_bytes), ctx, nullptr));
  int32_t found = 0;
  if (token && words) {
    const char *position = text;
    while (found < max && Strtok(&position, delimiters, token)) {
      truncstr(token);
      // A second pointer skips the white space because token must keep the start of the buffer for
      // the next round and for the release.
      const char *word = token;
      while (is_white_space(*word)) ++word;
      words[found] = orvexsys_cpymalloc(word, ctx);
      // A failed copy ends the split, and the words already stored are still returned and counted.
      if (!words[found]) break;
      ++found;
    }
  }
  if (token) orvexsys_free(token, static_cast<int32_t>(length + 1), ctx);
  *count = found;
  // NULL with a count of 0 if the vector could not be allocated; if only the token buffer failed,
  // an empty vector that the caller still has to release.
  return words;
}

void Orvexsys_free_vector_of_strings(char ***vector, int32_t count, orvexsysp ctx) {
  if (!vector || !*vector) return;
  char **words = *vector;
  // The count alone bounds the loop, as a NULL entry is skipped rather than taken as the end, so
  // it must not exceed the vector's entries.
  for (int32_t i = 0; i < count; ++i) {
    if (words[i]) {
      orvexsys_free(words[i], 0, ctx);
      words[i] = nullptr;
    }
  }
  orvexsys_free(words, 0, ctx);
  *vector = nullptr;
}
