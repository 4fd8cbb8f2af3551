// Memory blocks of per-period vectors (`mb`), the pool blocks (kind 1) and utility blocks
// (kind 3) of a deal, and the bond-data work record of a bond master deal (`cmobd`).
//
// Only what deal allocation, vector sizing, the thread slots and teardown need is here: a block
// of a kind with its per-period vectors sized to the deal's vector length plus 21 entries, its
// optional loss part, and their release. The collateral engine fills in what the vectors mean.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// Memory-block kinds.
enum : int32_t {
  CMO_MB_POOL = 1,
  CMO_MB_UTIL = 3,
};

constexpr int32_t CMO_MB_NVECTS = 52;     // per-period vectors of a block
constexpr int32_t CMO_MB_NLOSSVECTS = 8;  // per-period vectors of the loss part
constexpr int32_t CMO_BD_NVECTS = 17;     // per-period vectors of the bond-data work record
constexpr int32_t CMO_VECT_TAIL = 21;     // a per-period vector holds the vector length + 21

struct mb_loss {
  double *v[CMO_MB_NLOSSVECTS];
};

struct mb {
  int32_t kind;           // CMO_MB_POOL or CMO_MB_UTIL
  int16_t nper_cap;       // period capacity of the vectors
  int16_t vect_len;       // the vector length the block was sized for
  double *v[CMO_MB_NVECTS];
  mb_loss *loss;          // NULL until loss vectors are added
};

struct cmobd {
  int16_t vect_len;
  double *v[CMO_BD_NVECTS];
};

// With `is_new` 1: a new block of `kind` whose vectors hold the deal's vector length + 21
// values (a given `block` is the pattern: a loss part it has is made too). With 0: grows the
// given block's vectors to the deal's vector length in place. Returns the block.
mb *cmomb_alloc_realloc(cmop deal, mb *block, int32_t kind, int is_new);
// Adds the loss vectors to a pool block, sized by the deal's vector length.
void cmomb_alloc_realloc_lossvects(cmop deal, mb *block);
// Releases what the block owns; the block record stays with the caller. NULL does nothing.
void cmo_mb_free(cmop deal, mb *block);
// Releases the block's contents and the block, and nulls the slot.
void cmo_mb_free_record(cmop deal, mb **slot);

// A new pool block sized to the top deal's vector length (for a deal, and for a thread's slot).
mb *cm_alloc_shifted_pool_mbp(cmop deal);
mb *cm_alloc_shifted_pool_mbp_new(cmop deal);
// The top deal's shifted pool block, made on first use.
mb *cm_get_shifted_pool_mbp(cmop deal);
// Member i (0 to 3) of the top deal's four student-loan-status pool blocks, made on first use.
mb *cm_get_stltsf_pool_mbp(cmop deal, int32_t i);
constexpr int32_t CMO_N_STLTSF_POOL_MBPS = 4;

// The bond-data work record of a bond master deal, sized by the deal's vector length.
cmobd *cmobd_alloc(cmop deal, void *unused);
// Releases the record's vectors; the record stays with the caller.
void cmobd_free(cmop deal, cmobd **slot);
