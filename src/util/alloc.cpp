// The guarded allocation family: every block of the engine is served here, by the context's
// allocator hook when it has one and serves the request, else by the C heap. Failures are
// reported through the context and never returned as codes.
#include "util/alloc.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "util/case_files.h"
#include "util/text.h"

// The address matters as well as the text: orvexsys_errmsg_free compares a slot's pointer with
// this one, so a slot may hold the constant itself and it won't be freed.
const char *const ORVEX_OUT_OF_MEMORY_MSG = "ERROR: Not enough memory to run.";

namespace {

// Messages that embed a caller's text are built in a buffer of this size and cut to fit.
constexpr size_t kCallerTextMsgSize = 150;

// Null means the C heap serves the request: no context, no hooks record, or a record without a
// function. hook_arg dereferences unchecked, so call it only after this has returned non-null.
orvexsys_hook_fcn hook_of(orvexsysp ctx) {
  return ctx && ctx->hooks ? ctx->hooks->fcn : nullptr;
}

void *hook_arg(orvexsysp ctx) { return ctx->hooks->arg; }

// The request is reported rounded to the nearest Kbyte.
void report_out_of_memory(int32_t size, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  char msg[128];
  // Adding 512 before the division rounds to nearest: 1536 bytes give 2048 / 1024 = 2, while 500
  // give 0. The sum is done in 64 bits because INT32_MAX + 512 would overflow.
  std::snprintf(msg, sizeof msg, "%s  Request = %ld Kbytes", ORVEX_OUT_OF_MEMORY_MSG,
                static_cast<long>((static_cast<int64_t>(size) + 512) / 1024));
  orvexsys_errdie(msg, ctx, plain);
}

void *allocate(int32_t size, int zero_fill, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  // A negative size yields null with no report, unlike a failed allocation.
  if (size < 0) return nullptr;
  if (orvexsys_hook_fcn fcn = hook_of(ctx)) {
    // A null from the hook means it declined, so the request falls through to the C heap.
    if (void *block = fcn(hook_arg(ctx), nullptr, 0, size, zero_fill, 0)) return block;
  }
  void *block = zero_fill ? std::calloc(static_cast<size_t>(size), 1)
                          : std::malloc(static_cast<size_t>(size));
  // For size 0 the C heap may return null legitimately, so only requests of at least one byte
  // count as failures.
  if (!block && size >= 1) report_out_of_memory(size, ctx, plain);
  return block;
}

// Capacity of a vector holding `count` elements: the start size doubled until it holds them.
int64_t vector_capacity(int32_t count, int32_t start_size) {
  // With start 4, a count of 10 goes 4, 8, 16 and a count of 0 stays at 4. The start must be at
  // least 1, since doubling 0 would never end; 64 bits leave room to pass INT32_MAX before the
  // caller checks the limit.
  int64_t cap = start_size;
  while (cap < count) cap *= 2;
  return cap;
}

// The shared start of the array copy family: returns false when nothing is to be copied.
template <typename T>
bool prepare_array_copy(T *&buffer, const T *src, int32_t count, int32_t *capacity,
                        orvexsysp ctx, orvexsys_plain_errfcn plain) {
  char msg[kCallerTextMsgSize];
  // A null source is quiet with count 0 and an error otherwise; either way the buffer and its
  // capacity stay as they were.
  if (!src) {
    if (count != 0) {
      std::snprintf(msg, sizeof msg, "\n\nERROR:  Illegal source buffer length (%d) while copying.\n\n",
                    count);
      orvexsys_errdie(msg, ctx, plain);
    }
    return false;
  }
  // A missing buffer must come with capacity 0, or the growth test below would trust room that
  // doesn't exist.
  if (!buffer && *capacity != 0) {
    std::snprintf(msg, sizeof msg, "\n\nERROR:  Illegal buffer length (%d) while copying.\n\n",
                  *capacity);
    orvexsys_errdie(msg, ctx, plain);
    return false;
  }
  // Growth is to exactly count elements, with no spare, and the buffer never shrinks. The null
  // passed for plain means a failed growth is reported through the context only.
  if (*capacity < count) {
    const auto elem = static_cast<int32_t>(sizeof(T));
    T *grown = static_cast<T *>(
        orvexsys_realloc(buffer, *capacity * elem, count * elem, ctx, nullptr));
    if (!grown) return false;
    // The buffer is a reference, so the caller's pointer follows the move. It is assigned only
    // after success, which keeps the old block and capacity paired on failure.
    buffer = grown;
    *capacity = count;
  }
  return true;
}

template <typename T>
T *array_cpy_realloc(T *buffer, const T *src, int32_t count, int32_t *capacity, orvexsysp ctx,
                     orvexsys_plain_errfcn plain) {
  // The preparation must come first because it may move the buffer. The count test then keeps
  // memcpy away from a zero or negative count, where the buffer may still be null.
  if (prepare_array_copy(buffer, src, count, capacity, ctx, plain) && count > 0)
    std::memcpy(buffer, src, static_cast<size_t>(count) * sizeof(T));
  return buffer;
}

template <typename T>
T *cpymalloc_vect(int32_t count, const T *src, orvexsysp ctx) {
  if (count < 1 || !src) return nullptr;
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  // The allocators take an int32_t size, so a larger byte count is refused, without a report,
  // before the cast could cut it.
  if (bytes > INT32_MAX) return nullptr;
  auto *copy = static_cast<T *>(orvexsys_sizemalloc_raw(static_cast<int32_t>(bytes), ctx, nullptr));
  if (copy) std::memcpy(copy, src, bytes);
  return copy;
}

} // namespace

// Both handlers run when both are given, the context's first. If they return, so does this
// function, so callers must still leave by a null or unchanged result.
void orvexsys_errdie(const char *message, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  if (ctx && ctx->errfcn) ctx->errfcn(ctx->errarg, message);
  if (plain) plain(message, 0);
}

void *orvexsys_sizemalloc_raw(int32_t size, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  return allocate(size, 0, ctx, plain);
}

void *orvexsys_sizemalloc_exact(int32_t size, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  return allocate(size, 1, ctx, plain);
}

void *orvexsys_realloc(void *block, int32_t old_size, int32_t new_size, orvexsysp ctx,
                       orvexsys_plain_errfcn plain) {
  // Without a block nothing is there to preserve, so the whole new block gets cleared whatever
  // size was passed.
  if (!block) old_size = 0;
  if (new_size < 0) return nullptr;
  if (new_size > 0) {
    if (orvexsys_hook_fcn fcn = hook_of(ctx)) {
      if (void *moved = fcn(hook_arg(ctx), block, old_size, new_size, 1, 0)) return moved;
    }
  }
  void *moved = std::realloc(block, static_cast<size_t>(new_size));
  if (!moved) {
    if (new_size >= 1) report_out_of_memory(new_size, ctx, plain);
    return nullptr;
  }
  // Only the added tail is cleared: growing from 16 to 40 bytes zeroes bytes 16 to 39. A negative
  // old size gives no usable start, so clearing is skipped.
  if (new_size > old_size && old_size >= 0)
    std::memset(static_cast<char *>(moved) + old_size, 0,
                static_cast<size_t>(new_size - old_size));
  return moved;
}

void orvexsys_free(void *block, int32_t size, orvexsysp ctx) {
  // With a hook present, release belongs to the hook alone: it also owns blocks it declined to
  // serve, so the C heap must never see them here.
  if (orvexsys_hook_fcn fcn = hook_of(ctx)) {
    // The one hook function also does the release, told by a non-null block with a new size of 0.
    fcn(hook_arg(ctx), block, size, 0, 0, 0);
    return;
  }
  std::free(block);
}

// The vector's capacity isn't stored but recomputed from its element count, so every call for one
// vector must pass the same start_size and elem_size. With start 4 and 8-byte elements, going from
// 5 to 9 elements reallocates 64 bytes to 128.
void *orvexsys_extend_vect(void *vect, int32_t old_count, int32_t new_count, int32_t elem_size,
                           int32_t start_size, orvexsysp ctx, orvexsys_plain_errfcn plain) {
  if (start_size < 1) {
    orvexsys_errdie("\n\norvexsys_extend_vect:  start_size must be greater than 0\n\n", ctx, plain);
    return nullptr;
  }
  // A negative new count asks for release; the hook is given the rounded-up capacity in bytes, not
  // the bytes in use.
  if (new_count < 0) {
    if (vect)
      orvexsys_free(vect, static_cast<int32_t>(vector_capacity(old_count, start_size) * elem_size),
                    ctx);
    return nullptr;
  }
  const int64_t new_bytes = vector_capacity(new_count, start_size) * elem_size;
  // The true size doesn't fit the report's int32_t, so INT32_MAX stands in for it. The old vector
  // is left untouched and still belongs to the caller.
  if (new_bytes > INT32_MAX) {
    report_out_of_memory(INT32_MAX, ctx, nullptr);
    return nullptr;
  }
  if (!vect) return orvexsys_sizemalloc_exact(static_cast<int32_t>(new_bytes), ctx, nullptr);
  const int64_t old_bytes = vector_capacity(old_count < 0 ? 0 : old_count, start_size) * elem_size;
  return orvexsys_realloc(vect, static_cast<int32_t>(old_bytes), static_cast<int32_t>(new_bytes),
                          ctx, nullptr);
}

// The copy belongs to the caller and goes back through orvexsys_free with the same context, since
// a hook may have served it.
char *orvexsys_cpymalloc(const char *text, orvexsysp ctx) {
  if (!text) return nullptr;
  const size_t len = std::strlen(text);
  if (len >= INT32_MAX) return nullptr;
  auto *copy = static_cast<char *>(orvexsys_sizemalloc_raw(static_cast<int32_t>(len + 1), ctx, nullptr));
  if (copy) std::memcpy(copy, text, len + 1);
  return copy;
}

// Here *length is the buffer's capacity in bytes, not the text's length, and it changes only when
// the buffer grows.
char *orvexsys_cpy_realloc(char *buffer, const char *text, int32_t *length, orvexsysp ctx,
                           orvexsys_plain_errfcn plain) {
  if (!text) {
    if (buffer) buffer[0] = '\0';
    return buffer;
  }
  const int32_t old_len = *length;
  if (!buffer && old_len != 0) {
    char msg[kCallerTextMsgSize];
    std::snprintf(msg, sizeof msg,
                  "\n\nERROR:  Illegal buffer length (%d) while copying string %.20s%s.\n\n",
                  old_len, text, std::strlen(text) > 20 ? "..." : "");
    orvexsys_errdie(msg, ctx, plain);
    return buffer;
  }
  const size_t text_len = std::strlen(text);
  // The comparison is strict to leave room for the terminator: 9 characters fit in 10 bytes, 10
  // don't. A null buffer can't get here, as its length is 0 and no text is shorter.
  if (static_cast<int64_t>(text_len) < old_len) {
    std::memcpy(buffer, text, text_len + 1);
    return buffer;
  }
  // The terminator does not fit: grow by what is left of the text plus ten spare bytes.
  const int64_t remaining = static_cast<int64_t>(text_len) - old_len;
  // For 25 characters and an old capacity of 10 this is 15 + 10 + 10 = 35; the text and its
  // terminator take 26, leaving 9 free.
  const int64_t new_len = remaining + old_len + 10;
  if (new_len > INT32_MAX) {
    report_out_of_memory(INT32_MAX, ctx, nullptr);
    return buffer;
  }
  auto *grown = static_cast<char *>(
      orvexsys_realloc(buffer, old_len, static_cast<int32_t>(new_len), ctx, nullptr));
  // On failure the old buffer comes back with its old text and length, so the caller doesn't lose
  // the block.
  if (!grown) return buffer;
  std::memcpy(grown, text, text_len + 1);
  *length = static_cast<int32_t>(new_len);
  return grown;
}

int32_t *orvexsys_int_array_cpy_realloc(int32_t *buffer, const int32_t *src, int32_t count,
                                        int32_t *capacity, orvexsysp ctx,
                                        orvexsys_plain_errfcn plain) {
  return array_cpy_realloc(buffer, src, count, capacity, ctx, plain);
}

int32_t *orvexsys_long_array_cpy_realloc(int32_t *buffer, const int32_t *src, int32_t count,
                                         int32_t *capacity, orvexsysp ctx,
                                         orvexsys_plain_errfcn plain) {
  return array_cpy_realloc(buffer, src, count, capacity, ctx, plain);
}

double *orvexsys_double_array_cpy_realloc(double *buffer, const double *src, int32_t count,
                                          int32_t *capacity, orvexsysp ctx,
                                          orvexsys_plain_errfcn plain) {
  return array_cpy_realloc(buffer, src, count, capacity, ctx, plain);
}

void **orvexsys_ptr_array_cpy_realloc(void **buffer, void *const *src, int32_t count,
                                      int32_t *capacity, orvexsysp ctx,
                                      orvexsys_plain_errfcn plain) {
  return array_cpy_realloc(buffer, const_cast<void **>(src), count, capacity, ctx, plain);
}

// Only the pointers are copied; the strings stay shared with the source array and must outlive
// their use through the copy.
char **orvexsys_str_array_cpy_realloc(char **buffer, char *const *src, int32_t count,
                                      int32_t *capacity, orvexsysp ctx,
                                      orvexsys_plain_errfcn plain) {
  return array_cpy_realloc(buffer, const_cast<char **>(src), count, capacity, ctx, plain);
}

// The fields are copied as one flat run with a single terminator after the last: 3 fields of width
// 8 take 25 bytes, with the zero at index 24.
char *orvexsys_cpymalloc_charvect(int32_t count, int32_t width, const char *src, orvexsysp ctx) {
  if (count < 1 || width < 1 || !src) return nullptr;
  const int64_t bytes = static_cast<int64_t>(count) * width;
  if (bytes + 1 > INT32_MAX) return nullptr;
  auto *copy = static_cast<char *>(
      orvexsys_sizemalloc_raw(static_cast<int32_t>(bytes + 1), ctx, nullptr));
  if (copy) {
    std::memcpy(copy, src, static_cast<size_t>(bytes));
    copy[bytes] = '\0';
  }
  return copy;
}

int32_t *orvexsys_cpymalloc_intvect(int32_t count, const int32_t *src, orvexsysp ctx) {
  return cpymalloc_vect(count, src, ctx);
}

double *orvexsys_cpymalloc_dblvect(int32_t count, const double *src, orvexsysp ctx) {
  return cpymalloc_vect(count, src, ctx);
}

int32_t *orvexsys_cpymalloc_datevect(int32_t count, const int32_t *src, orvexsysp ctx) {
  return cpymalloc_vect(count, src, ctx);
}

// This goes straight to the C heap, past any hook, so it suits only blocks that came from malloc
// or its relatives. Clearing the slot makes a second call harmless.
void **nonnull_free(void **slot) {
  if (slot && *slot) {
    std::free(*slot);
    *slot = nullptr;
  }
  return slot;
}

void orvexsys_errmsg_free(char **slot, orvexsysp ctx) {
  if (!slot) return;
  // The constant message was never allocated and must not reach the release. The size is passed as
  // 0 because the message's length isn't tracked.
  if (*slot && *slot != ORVEX_OUT_OF_MEMORY_MSG) orvexsys_free(*slot, 0, ctx);
  *slot = nullptr;
}

FILE *orvexsys_chkfopen(const char *name, const char *mode, const char *purpose, orvexsysp ctx,
                        orvexsys_plain_errfcn plain) {
  FILE *fp = locase_fopen(name, mode);
  if (!fp) {
    char msg[kCallerTextMsgSize];
    std::snprintf(msg, sizeof msg, "Unable to open file %s for %s", name ? name : "",
                  purpose ? purpose : "");
    orvexsys_errdie(msg, ctx, plain);
  }
  return fp;
}

// The slot is nulled after closing, so a repeated call, or one on a file that never opened, does
// nothing.
void chkfclose(FILE **slot) {
  if (slot && *slot) {
    std::fclose(*slot);
    *slot = nullptr;
  }
}

void orvexsys_try_mkdirs(const char *path, orvexsysp ctx) {
  char *copy = orvexsys_cpymalloc(path, ctx);
  if (!copy) return;
  if (ocmo_use_case_sensitive_path != 1) locasestr(copy);
  // Each slash briefly ends the string, so "/ab/cd/f.txt" tries "/ab" and then "/ab/cd". What
  // follows the last slash is never created, so a directory path needs a trailing slash.
  for (char *p = copy; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    // The result is ignored, since mkdir also fails for a directory that already exists.
    if (std::strlen(copy) > 1) ::mkdir(copy, 0777);
    *p = '/';
  }
  orvexsys_free(copy, 0, ctx);
}

// The index isn't checked against a count, so it may go no further than the null that ends argv;
// that null selects the "not enough arguments" text.
void orvexsys_arg_errexit(const char *context_text, char *const *argv, int argi, orvexsysp ctx,
                          orvexsys_plain_errfcn plain) {
  char msg[kCallerTextMsgSize];
  const char *arg = argv && argv[argi] ? argv[argi] : "(not enough arguments)";
  std::snprintf(msg, sizeof msg, "\n\nOAS ERROR:  %s :\n         %s  (argument#%d)\n\n",
                context_text ? context_text : "", arg, argi);
  orvexsys_errdie(msg, ctx, plain);
}

void orvexsys_enuf_args(int argi, int argc, char *const *argv, const char *option, orvexsysp ctx,
                        orvexsys_plain_errfcn plain) {
  // A leading slash marks the next option, so it counts as a missing parameter; a value such as
  // "/tmp/x" is therefore refused too.
  if (argi < argc && argv[argi] && argv[argi][0] != '/') return;
  char msg[kCallerTextMsgSize];
  std::snprintf(msg, sizeof msg, "\n\nERROR: %s not followed by required parameter\n\n",
                option ? option : "");
  orvexsys_errdie(msg, ctx, plain);
}
