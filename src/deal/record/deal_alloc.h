// Allocation of the deal record with its side records, error record and allocation context, and
// its set-up from the caller's settings record; also the small helpers through which deal code
// allocates and releases records through a deal's allocation context.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "util/alloc.h"

// The allocation context of a deal, or NULL (the C heap) for no deal.
inline orvexsysp cmo_ctx(cmop deal) { return deal ? &deal->ctx : nullptr; }

// A copy of the text through the deal's context; NULL for NULL.
inline char *cmo_copy_text(cmop deal, const char *text) {
  return text ? orvexsys_cpymalloc(text, cmo_ctx(deal)) : nullptr;
}

// A record of type T, zero-filled and constructed, allocated through the deal's context (the C
// heap for no deal); NULL when the allocation fails and the context returns.
template <typename T> T *cmo_alloc_record(cmop deal) {
  void *block = orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(T)), cmo_ctx(deal), nullptr);
  return block ? new (block) T() : nullptr;
}

// Destroys and releases the record in `slot` through the deal's context and nulls the slot.
template <typename T> void cmo_free_record(cmop deal, T *&slot) {
  if (!slot) return;
  slot->~T();
  orvexsys_free(slot, 0, cmo_ctx(deal));
  slot = nullptr;
}

// Releases a plain block (vector, buffer, text) in `slot` through the deal's context and nulls
// the slot.
template <typename T> void cmo_release(cmop deal, T *&slot) {
  static_assert(std::is_trivially_destructible_v<T>, "records go through cmo_free_record");
  if (!slot) return;
  orvexsys_free(const_cast<std::remove_const_t<T> *>(slot), 0, cmo_ctx(deal));
  slot = nullptr;
}

// A zero-filled vector of `count` entries of T through the deal's context.
template <typename T> T *cmo_alloc_vector(cmop deal, int64_t count) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
  if (count < 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<T *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(bytes), cmo_ctx(deal), nullptr));
}

// Appends `value` to the vector `v` of `n` entries, grown through the deal's context (room for
// `start` entries at first, doubling when full); false, with nothing appended, when the growth
// fails and the context returns.
template <typename T, typename N>
bool cmo_append_vect(cmop deal, T *&v, N &n, T value, int32_t start) {
  void *grown = orvexsys_extend_vect(v, static_cast<int32_t>(n), static_cast<int32_t>(n) + 1,
                                     static_cast<int32_t>(sizeof(T)), start, cmo_ctx(deal), nullptr);
  if (!grown) return false;
  v = static_cast<T *>(grown);
  v[n++] = value;
  return true;
}

// Sizes of the deal's side records.
constexpr int32_t CMO_N_SYSVAR_COUNTS = 34;     // one per system variable name and the terminator
constexpr int32_t CMO_N_STDVAR_SLOTS = 58;      // one per STANDARDIZE type and the terminator
constexpr int32_t CMO_N_CDOTEST_FLAGS = 112;
constexpr int32_t CMO_N_CDOTEST_TRIGGERS = 111;
// Bit counts of the hash tables of the environment and the deal.
constexpr int32_t CMO_N_HASH_TABLE_BITS = 16;
extern const int32_t cmo_hash_table_bits[CMO_N_HASH_TABLE_BITS];
// The merge text may hold fewer characters than this.
constexpr int32_t CMO_MAX_MERGE_TEXT = 16384;

// Allocates a zero-filled deal record with its side records and error record and sets its
// allocation context to {cmo_orvexsys_errdie, the record, no hooks}. NULL when any of them cannot
// be allocated; whatever was made is released first.
cmop cmo_allocate_cmop();
// Makes the side records of a deal record through its allocation context. Returns true when all
// were made.
bool cm_addl_alloc_cmop(cmop deal);

// Sets up the deal record held by `handle` from the settings record: threads, environment,
// copies of the settings, directories, alternate paths, per-index records and the Treasury
// curve. Errors are raised through the deal and leave set-up; the caller tears the half-built
// deal down.
void cm_setup_cmop(OCMO *handle, OCMOMISC *settings, int32_t ngrossrates, int32_t nremterms,
                   double *vgrossrates, int32_t *vremterms, const char *dirpair,
                   const char *deal_name, int32_t open_mode, int32_t settle_date);

// The directory of the deal's reference tables: the deal-file directory, with a '/' appended
// unless it ends with '/' or ':'; empty (the working directory) for none.
std::string cm_idl_directory(const char *cdi_dir);

// Test seam: the allocator of the deal record and of what cmo_allocate_cmop makes before the
// record's context exists (a zero-filled block or NULL). NULL restores the C heap.
using cmo_record_allocator = void *(*)(int32_t size);
void cmo_set_record_allocator(cmo_record_allocator allocator);
