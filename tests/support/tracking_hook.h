// An allocator hook for the tests: serves every request from the C heap and keeps account of the
// blocks, so a test can show that a family of calls allocates and releases only through the
// context it is given, and with the sizes it allocated.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "util/alloc.h"

struct TrackingHook {
  std::map<void *, int32_t> live; // outstanding blocks with their sizes
  int32_t allocations = 0;        // requests of a size above 0 (allocations and resizes)
  int32_t releases = 0;           // requests of size 0
  int32_t size_mismatches = 0;    // an old block handed back with another size than it has
  std::vector<int32_t> sizes;     // the size of every allocation, in order
  // Set: an old block handed back with size 0 is taken as of unknown size, which the allocation
  // protocol allows (expression handles are released so), rather than as a mismatch.
  bool zero_size_is_unknown = false;

  static void *fcn(void *arg, void *old_block, int32_t old_size, int32_t new_size, int zero_fill,
                   int) {
    auto *self = static_cast<TrackingHook *>(arg);
    if (old_block) {
      auto it = self->live.find(old_block);
      const bool unknown = self->zero_size_is_unknown && old_size == 0;
      if (it == self->live.end() || (!unknown && it->second != old_size)) ++self->size_mismatches;
      if (it != self->live.end()) self->live.erase(it);
    }
    if (new_size == 0) {
      ++self->releases;
      std::free(old_block);
      return nullptr;
    }
    void *block = std::realloc(old_block, static_cast<size_t>(new_size));
    if (zero_fill && new_size > old_size)
      std::memset(static_cast<char *>(block) + old_size, 0,
                  static_cast<size_t>(new_size - old_size));
    self->live[block] = new_size;
    ++self->allocations;
    self->sizes.push_back(new_size);
    return block;
  }
};
