// Memory blocks (`mb`): the per-period record of one pool, loan, collateral group or utility
// use. A block holds the loan calculator's head, 41 per-period vectors, up to ten additional
// vectors chosen by the caller, its own assumption vectors (type 0), a pay-dates vector, the
// calculator's work record and a prepayment-curve and adjustable-rate-term copy.
//
// Every per-period vector holds mb_vectsize + 21 entries: one per period from 0, four spare
// entries, and 16 history entries at the end (entry S + 5 + j holds period -j) restored from
// update files. Vectors only grow; growth moves the history to the new end.
//
// Block types: 0 a stand-alone block with its own assumption vectors, 1 a pool block, 2 the
// block inside a collateral group record, 3 a utility block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"

enum : int32_t {
  CMO_MB_STANDALONE = 0,
  CMO_MB_POOL = 1,
  CMO_MB_GROUP = 2,
  CMO_MB_UTIL = 3,
};

constexpr int32_t CMO_VECT_TAIL = 21;      // entries beyond mb_vectsize
constexpr int32_t CMO_MB_HIST_BYTES = 128; // the 16 history entries
constexpr int32_t CMO_MB_NVECTS = 41;
constexpr int32_t CMO_MB_NLOSSVECTS = 22;
constexpr int32_t CMO_MB_NADDLVECTS = 10;
constexpr int32_t CMO_N_STLTSF_POOL_MBPS = 4;

// The public tranche-vector codes of the ten additional vectors, ended by -1.
extern const int32_t ocmo_addlvect_ocmotv_list[CMO_MB_NADDLVECTS + 1];

// The per-period callback of a work block: (deal, pool).
using mb_user_1per_fcn_t = void (*)(cmop deal, pool *pip);

// The loan calculator's head: its parameters and state for one pool. Pointers here refer to
// data owned elsewhere; a block copy shares them.
struct mb_head {
  int32_t mb_n_vprepay;
  int32_t mb_n_vdefault;
  int32_t mb_n_vseverity;
  uint8_t mb_ready;        // 1 after every allocation or growth
  int16_t mb_peroffset;    // entry e of the assumption vectors applies from period e - offset
  int16_t mb_vectsize;     // the block's capacity
  int16_t mb_lastidx;      // mb_vectsize + 20
  int16_t mb_nlag1;        // counts a pool's work record takes its lag counts from
  uint16_t mb_nlag2b;
  int16_t mb_nlag2;
  int32_t mb_nlag3;
  double *mb_vpct;         // percentage vector
  mb_user_1per_fcn_t mb_user_1per_fcn;
  cmop mb_user_1per_deal;
  pool *mb_user_1per_pool;
  uint8_t mb_speed_type;
  double mb_speed;
  int16_t mb_amort_lastidx; // amortisation-schedule view
  double *mb_amort_vamounts;
  double mb_coupon;        // the calculator's coupon and servicing rate
  double mb_servrate;
  int32_t mb_nproj;        // projection length
  int32_t mb_n_vindex;     // index values given in mb_vindexrate
  // ARM static terms copied from the pool by the collateral conversion.
  int32_t mb_arm_tillreset;
  int32_t mb_arm_reset_per;
  double mb_arm_margin;
  double mb_arm_lifecap;
  double mb_arm_percap;
  double mb_arm_perfloor;
  double mb_arm_lifefloor;
};

// The loss set: allocated together by cmomb_alloc_realloc_lossvects, in this order; `v`
// names the same vectors by position.
struct mb_lossset {
  union {
    struct {
      double *mb_vlossprincipal, *mb_vrecovprincipal, *mb_vlossinterest, *mb_vnsintshort,
          *mb_vintrecov, *mb_vdraws, *mb_vperforming_bal, *mb_vdefaultamt, *mb_vdeferint,
          *mb_vdefintbal, *mb_vpikcurbal, *mb_vpikdefbal, *mb_vpikcurpmt, *mb_vpikcuramt,
          *mb_vaccrued_unpaid_int, *mb_vunrealized_writedownaccum, *mb_vimplied_writedown,
          *mb_vcds_notional_bal, *mb_vcds_notional_amort, *mb_vcouponcapshort,
          *mb_vpaybackcpcapshort, *mb_vdefbal_unrecov;
    };
    double *v[CMO_MB_NLOSSVECTS];
  };
};

// An adjustable-rate term entry; the table holds three, the entry of kind k is the k-th.
struct mb_armterm {
  int32_t at_val1;
  int32_t at_val2;
  uint8_t at_kind; // 1 to 3
  uint8_t at_flag;
};
constexpr int32_t CMO_MB_NARMTERMS = 3;

struct mb : mb_lossset {
  mb_head hd;
  mb_work *mb_workp;     // owned
  mbppc *mb_ppcp;        // owned
  mb_armterm *mb_armtermp; // owned table of CMO_MB_NARMTERMS entries
  // The per-period vectors that are not in the loss set.
  double *mb_vcoupon, *mb_vcoupon_premod, *mb_vservrate, *mb_vrate_aux, *mb_vindexrate,
      *mb_vbalance, *mb_vnotional, *mb_vprincipal, *mb_vinterest, *mb_vcashflow,
      *mb_vschedprincipal, *mb_vballoon, *mb_voptimalinterest, *mb_voptimalinterest_premod,
      *mb_vprepaypenalty, *mb_vprepaypenalty_points, *mb_vservfeeamt, *mb_vdays_accrued,
      *mb_vrec_prevloss;
  double *mb_vaddl[CMO_MB_NADDLVECTS];
  double *mb_vprepay, *mb_vdefault, *mb_vseverity;
  int32_t *mb_vpaydates;
  uint8_t mb_owns_assumvects;
  uint32_t mb_addlvect_mask;
  // Read by the deal's vector sizing: the type of the last (re)allocation, a copy of
  // mb_vectsize, and the loss set once it is allocated (NULL before).
  int32_t kind;
  int16_t vect_len;
  mb_lossset *loss;
};

// One row of the table of the 41 per-period vectors, in record order.
struct mb_vect_row {
  double *mb::*field;
  const char *name;
  uint8_t history; // growth keeps the history entries at the end
};
extern const mb_vect_row cmo_mb_vects[CMO_MB_NVECTS];

// Allocates (no block, or `shape` set: a new block shaped after `block`) or grows in place a
// block of `type`; returns it. A type outside the known ones is a fatal error, after which (an
// error trap took it) the given block is returned untouched.
mb *cmomb_alloc_realloc(cmop deal, mb *block, int32_t type, int shape);
void cmomb_alloc_realloc_lossvects(cmop deal, mb *block);
void cmomb_alloc_addlvects(cmop deal, mb *templ, mb *block, int keep, int unused1 = 0,
                           int unused2 = 0);
void cm_alloc_free_mb_addlvects(cmop deal);
void cmomb_alloc_free_optimalinterest_vects(cmop deal, int on);
// Sizes one per-period vector to N = max_cf_vectsize + 21 entries from O = prev_cf_vectsize + 21
// (0 when prev is 0): a missing vector gets N zeros; a present one grows from O to N (keeping
// the 16 history entries at the end when the deal restored history and `history` is set); a
// present one with O above N stays as it is.
void cmo_size_vect(cmop deal, double *&v, bool history);
// Resizes `v` from `old_bytes` to `new_bytes` keeping its last `tail_bytes` at the new end.
void *cmo_realloc_vect_copy_tail(cmop deal, void *v, int32_t old_bytes, int32_t new_bytes,
                                 int32_t tail_bytes);
mb *cmo_temp_mb_alloc(cmop deal);
mb *cm_alloc_shifted_pool_mbp(cmop deal);
mb *cm_alloc_shifted_pool_mbp_new(cmop deal);
mb *cm_get_shifted_pool_mbp(cmop deal);
mb *cm_get_stltsf_pool_mbp(cmop deal, int32_t i);
mb *cm_cpymalloc_mbp(cmop deal, mb *dst, const mb *src);

// Frees everything the block owns (the assumption vectors only when it owns them); the record
// stays with the caller.
void cmo_mb_free(cmop deal, mb *block);
// Frees the block's contents and the record, and nulls the slot.
void cmo_mb_free_record(cmop deal, mb **slot);
