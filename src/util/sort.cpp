// The general sorts: the iterative three-way quicksort with its explicit stack of work frames, the
// stable merge sort with its shortcut merges and insertion sort, and the greatest common divisor.
// Work areas come from the caller or from the allocation context; nothing here recurses except
// the merge sort, whose depth is the logarithm of the range.
#include "util/sort.h"

#include <cstdio>
#include <cstring>

const char *const ORVEXSYS_MERGESORT_TOO_LARGE_MSG =
    "ERROR: Array length %ld is too large for mergesort. ";

namespace {

// The longest range the merge sort accepts (last - first).
constexpr int64_t kMergesortMaxSpan = 100000000;

// A pending part of the quicksort: `count` elements from `first`. Frames form a doubly linked list
// used as a stack; a frame, once allocated, is reused until the sort ends.
struct qwiksort_frame {
  int32_t count;
  void **first;
  qwiksort_frame *next;
  qwiksort_frame *prev;
};

// A work array of `count` pointers from the context, or NULL when the context declined. A size
// that the 32-bit allocation interface cannot express is reported as running out of memory.
void **alloc_ptr_array(int64_t count, orvexsysp ctx) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(void *));
  if (bytes > INT32_MAX) {
    orvexsys_errdie(ORVEX_OUT_OF_MEMORY_MSG, ctx, nullptr);
    return nullptr;
  }
  return static_cast<void **>(orvexsys_sizemalloc_raw(static_cast<int32_t>(bytes), ctx, nullptr));
}

void free_ptr_array(void **array, int64_t count, orvexsysp ctx) {
  orvexsys_free(array, static_cast<int32_t>(count * static_cast<int64_t>(sizeof(void *))), ctx);
}

qwiksort_frame *new_frame(orvexsysp ctx) {
  return static_cast<qwiksort_frame *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(qwiksort_frame)), ctx, nullptr));
}

void free_frames(qwiksort_frame *head, orvexsysp ctx) {
  while (head) {
    qwiksort_frame *next = head->next;
    orvexsys_free(head, static_cast<int32_t>(sizeof(qwiksort_frame)), ctx);
    head = next;
  }
}

void move_ptrs(void **to, void *const *from, int64_t count) {
  if (count > 0) std::memmove(to, from, static_cast<size_t>(count) * sizeof(void *));
}

// The full merge of two runs that neither shortcut covers. The left run is saved in the scratch
// and merged with the right run, which is read in place: the output never overtakes the unread
// part of the right run. Ties take the left element, and an exhausted run lets the other one
// follow in its own order, so equal elements keep their order on both sides.
void full_merge(void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                int32_t middle, int32_t last) {
  const int64_t left_count = static_cast<int64_t>(middle) - first + 1;
  move_ptrs(scratch, array + first, left_count);
  int64_t i = 0;
  int64_t j = static_cast<int64_t>(middle) + 1;
  int64_t out = first;
  while (i < left_count && j <= last) {
    if (cmp(arg, scratch[i], array[j]) > 0)
      array[out++] = array[j++];
    else
      array[out++] = scratch[i++];
  }
  move_ptrs(array + out, scratch + i, left_count - i);
}

} // namespace

void qwiksort_one(int32_t count, void **array, void *arg, orvexsys_cmpfcn cmp, void **scratch,
                  int32_t *low_end, int32_t *high_end) {
  void *const pivot = array[count / 2];
  int32_t scan = -1;               // left scan position
  int32_t limit = count;           // right limit: elements from here on have been placed
  int32_t left_write = 0;          // next place for an element sorting before the pivot
  int32_t right_write = count - 1; // next place (downwards) for one sorting after it
  int32_t equal_count = 0;         // equal elements collected in the scratch
  while (scan < limit) {
    bool left_found_greater = false;
    for (++scan; scan < limit; ++scan) {
      const int c = cmp(arg, array[scan], pivot);
      if (c < 0) {
        array[left_write++] = array[scan];
      } else if (c == 0) {
        scratch[equal_count++] = array[scan];
      } else {
        left_found_greater = true;
        break;
      }
    }
    for (--limit; limit >= scan; --limit) {
      // The element where the left scan stopped is already known to be greater; asking again
      // could, with a callback that does not answer the same way twice, lose it.
      const int c = (limit == scan && left_found_greater) ? 1 : cmp(arg, array[limit], pivot);
      if (c > 0) {
        array[right_write--] = array[limit];
      } else if (c == 0) {
        scratch[equal_count++] = array[limit];
      } else {
        break;
      }
    }
    if (scan < limit) {
      void *const greater = array[scan];
      void *const smaller = array[limit];
      array[right_write--] = greater;
      array[left_write++] = smaller;
    }
  }
  *low_end = left_write;
  *high_end = right_write;
  for (int32_t k = 0; k < equal_count; ++k) array[left_write + k] = scratch[equal_count - 1 - k];
}

void orvexsys_qwiksort2(int32_t count, void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp,
                        orvexsysp ctx, orvexsys_plain_errfcn errfcn) {
  if (count < 2 || !array || !cmp) return;
  void **own_scratch = nullptr;
  if (!scratch) {
    own_scratch = alloc_ptr_array(static_cast<int64_t>(count) + 1, ctx);
    if (!own_scratch) return;
    scratch = own_scratch;
  }
  qwiksort_frame *head = new_frame(ctx);
  qwiksort_frame *cur = head;
  if (cur) {
    cur->count = count;
    cur->first = array;
  }
  while (cur) {
    int32_t low_end = 0;
    int32_t high_end = 0;
    qwiksort_one(cur->count, cur->first, arg, cmp, scratch, &low_end, &high_end);
    int32_t lower = low_end;
    int32_t upper = cur->count - 1 - high_end;
    void **upper_first = cur->first + high_end + 1;
    // Everything on one side means the pivot did not equal itself: partitioning this part again
    // would never end, so it is left as it is.
    if (lower == cur->count || upper == cur->count) {
      lower = 1;
      upper = 0;
    }
    if (lower > 1) {
      cur->count = lower;
      if (!cur->next) {
        qwiksort_frame *next = new_frame(ctx);
        if (!next) break;
        next->prev = cur;
        cur->next = next;
      }
      cur = cur->next;
    }
    if (upper > 1) {
      cur->count = upper;
      cur->first = upper_first;
    } else {
      cur = cur->prev;
    }
  }
  free_frames(head, ctx);
  if (own_scratch) free_ptr_array(own_scratch, static_cast<int64_t>(count) + 1, ctx);
}

void orvexsys_insertionsort(void **array, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                            int32_t last) {
  for (int64_t k = static_cast<int64_t>(first) + 1; k <= last; ++k) {
    void *const moving = array[k];
    int64_t j = k - 1;
    while (j >= first && cmp(arg, array[j], moving) > 0) {
      array[j + 1] = array[j];
      --j;
    }
    array[j + 1] = moving;
  }
}

void orvexsys_merge(void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                    int32_t middle, int32_t last, orvexsysp ctx) {
  if (cmp(arg, array[middle], array[middle + 1]) <= 0) return;
  const int64_t total = static_cast<int64_t>(last) - first + 1;
  const int64_t left_count = static_cast<int64_t>(middle) - first + 1;
  const int64_t right_count = total - left_count;
  void **own_scratch = nullptr;
  if (!scratch) {
    own_scratch = alloc_ptr_array(total, ctx);
    if (!own_scratch) return;
    scratch = own_scratch;
  }
  if (cmp(arg, array[first], array[last]) > 0) {
    // Every left element sorts after every right one: the runs swap places.
    move_ptrs(scratch, array + first, left_count);
    move_ptrs(array + first, array + middle + 1, right_count);
    move_ptrs(array + first + right_count, scratch, left_count);
  } else if (cmp(arg, array[first], array[middle]) == 0) {
    // The left run is one repeated value v: the right elements before v move in front of it.
    move_ptrs(scratch, array + first, left_count);
    int64_t before = 0;
    while (before < right_count && cmp(arg, array[middle + 1 + before], scratch[0]) < 0) ++before;
    move_ptrs(array + first, array + middle + 1, before);
    move_ptrs(array + first + before, scratch, left_count);
  } else if (cmp(arg, array[middle + 1], array[last]) != 0) {
    full_merge(array, scratch, arg, cmp, first, middle, last);
  } else {
    // The right run is one repeated value w: the left elements after w move behind it.
    move_ptrs(scratch, array + middle + 1, right_count);
    int64_t after = 0;
    while (after < left_count && cmp(arg, array[middle - after], scratch[0]) > 0) ++after;
    move_ptrs(array + last - after + 1, array + middle - after + 1, after);
    move_ptrs(array + middle - after + 1, scratch, right_count);
  }
  if (own_scratch) free_ptr_array(own_scratch, total, ctx);
}

void orvexsys_mergesort(void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                        int32_t last, orvexsysp ctx, orvexsys_plain_errfcn errfcn) {
  if (!array || !cmp) return;
  const int64_t span = static_cast<int64_t>(last) - first;
  if (span <= 15) {
    orvexsys_insertionsort(array, arg, cmp, first, last);
    return;
  }
  if (span > kMergesortMaxSpan) {
    char msg[128];
    std::snprintf(msg, sizeof msg, ORVEXSYS_MERGESORT_TOO_LARGE_MSG, static_cast<long>(span));
    orvexsys_errdie(msg, ctx, errfcn);
    return;
  }
  const auto middle = static_cast<int32_t>((static_cast<int64_t>(first) + last) / 2);
  orvexsys_mergesort(array, scratch, arg, cmp, first, middle, ctx, nullptr);
  orvexsys_mergesort(array, scratch, arg, cmp, middle + 1, last, ctx, nullptr);
  orvexsys_merge(array, scratch, arg, cmp, first, middle, last, ctx);
}

int32_t gcd(int32_t a, int32_t b) {
  if (a == 1 || b == 1) return 1;
  // Magnitudes in 32 unsigned bits hold every argument, INT32_MIN included.
  uint32_t x = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  uint32_t y = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  while (y != 0) {
    const uint32_t r = x % y;
    x = y;
    y = r;
  }
  return static_cast<int32_t>(x);
}
