// Replaces the global operator new of a test program with one that fails on demand: while a
// `failing_new::Armed` is alive, every allocation through operator new (the standard containers'
// and strings' included, in the library too) throws std::bad_alloc, as when memory has run out.
// Disarmed, the operators serve from the C heap.
//
// The replacement operators are definitions, not inline (the language forbids inline
// replacements): include this header in exactly one source of a test program. Every form of new
// and delete that serves ordinary (not over-aligned) blocks is replaced, so blocks are always
// released by the allocator that served them.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_new {

inline std::atomic<bool> armed{false};

// Fails every allocation through operator new for its lifetime.
struct Armed {
  Armed() { armed = true; }
  ~Armed() { armed = false; }
  Armed(const Armed &) = delete;
  Armed &operator=(const Armed &) = delete;
};

inline void *allocate(std::size_t size) {
  if (armed) throw std::bad_alloc();
  if (void *block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

inline void *allocate_nothrow(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

} // namespace failing_new

void *operator new(std::size_t size) { return failing_new::allocate(size); }
void *operator new[](std::size_t size) { return failing_new::allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return failing_new::allocate_nothrow(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return failing_new::allocate_nothrow(size);
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }
