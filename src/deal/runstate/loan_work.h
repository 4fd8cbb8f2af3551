// The loan calculator's work record of one pool (`mb_work`, hung on a memory block as
// `mb_workp` and, ahead of a run, on the pool record), its per-loan record `wad` with the
// rate-modification list, the saved-mode record, and the operations other subsystems rely on:
// allocation for a pool, deep copy, the no-activity mode, saving and restoring the mode with
// the reload of the period's assumption values, the resize of the lag vectors, and the deal's
// bond-calculation record `bd`.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/prepay_curves.h"

struct cfassum;
struct mb;
struct pool;

// Prepayment unit codes of a work record (w_prp_type) that the loan calculator's reload knows.
enum : uint8_t {
  CMO_PRP_SMM = 11, CMO_PRP_CPR = 12, CMO_PRP_PSA = 13, CMO_PRP_ABS = 14, CMO_PRP_MHP = 15,
  CMO_PRP_HEP = 16, CMO_PRP_PPC = 17, CMO_PRP_CPY = 18, CMO_PRP_CPP = 19, CMO_PRP_SPR = 20,
  CMO_PRP_CPB = 21, CMO_PRP_ORIGSMM = 22, CMO_PRP_ORIGCPR = 23, CMO_PRP_ORIGSPR = 24,
  CMO_PRP_PSJ = 25, CMO_PRP_ORIGAGGSMM = 26, CMO_PRP_HPC = 27, CMO_PRP_HDC = 28,
  CMO_PRP_FCN = 70, // 'F': a rate supplied by the caller's function
  CMO_PRP_SCRIPT = 80,
};
constexpr uint8_t CMO_DEF_NOACTIVITY = 94; // '^': default type of a loan in no-activity mode
constexpr int16_t CMO_NEVER_AMORTIZE = 9999;

constexpr int32_t CMO_N_LAG1_VECTS = 11; // family counted by w_nlag1 (recovery months)
constexpr int32_t CMO_N_LAG3_VECTS = 4;  // family counted by w_nlag3

// One node of a loan's rate-modification list; the data after the link is the loan model's.
struct wad_ratemod {
  wad_ratemod *next;
  int32_t method;
  int32_t basis;
  double rate;
};

// The per-loan work record: its entry vector and its rate-modification list.
struct wad {
  wad_ratemod *wad_ratemod_list;
  double *wad_ventries;
  int32_t wad_nentries;
  double wad_orig_rate;
  double wad_draw_bal; // the draw balance a model hands back at code 20
};

// A work record's prepayment-curve record: a ramp or a curve of the block made readable by
// age or period (the prepayment conversions fill and read it). `ppc_vec` is a view of values
// owned by the block's curve; the record owns nothing.
struct mbs_ppc {
  int32_t ppc_type;    // the prepayment type it was made from
  uint8_t ppc_per_age; // 1 or more: the curve is read at w_per
  uint8_t ppc_unit;    // 2 or 12: a CPR multiple (percent of the curve); else a prepayment type
  uint8_t ppc_prp_age; // 0: read at the schedule age; 1: at the prepayment age
  int16_t ppc_n;       // curve length in months
  double ppc_start;    // value at age 1
  double ppc_end;      // value from age ppc_n on
  double ppc_step;     // monthly step
  double ppc_cap;      // above 0: largest CPR produced
  const double *ppc_vec; // optional curve values by age
};

// The mode saved before a loan enters no-activity mode.
struct mb_savemode {
  int32_t sm_amort_start_age;
  int32_t sm_calc_count1;
  int32_t sm_nlag3;
  uint8_t sm_prp_type0;
  uint8_t sm_def_type;
  uint8_t sm_calc_flag1;
  uint8_t sm_pik_mode;
  uint8_t sm_prp_type;
  uint8_t sm_calc_flag2;
  uint8_t sm_calc_flag3;
  double sm_smm;
  double sm_mdr;
};

// The fixed part of a work record: the scalars a copy takes over as they are. The views that
// may point into a work record's own data (w_ppcp, w_vsched, w_vcoupvec) are kept outside it,
// so that a copy re-points them at its own data instead of sharing the source's.
struct mb_work_fixed {
  uint8_t w_prp_type;
  uint8_t w_prp_type0;
  double w_prp_speed;
  double w_smm;
  int16_t w_prp_vidx;
  uint8_t w_def_type;
  double w_def_rate;
  double w_mdr;
  int16_t w_def_vidx;
  double w_severity;
  int32_t w_sev_type;
  int16_t w_sev_vidx;
  double w_pct_val;
  int16_t w_pct_vidx;
  int16_t w_amort_start_age;
  int16_t w_age;
  int16_t w_age_base;
  uint8_t w_pik_mode;      // 0 none, 1 active, 2 suspended
  uint8_t w_calc_flag1;
  uint8_t w_calc_flag2;
  uint8_t w_calc_flag3;
  int16_t w_calc_count1;
  int16_t w_nlag1;
  int16_t w_nlag2;
  uint16_t w_nlag2b;
  int16_t w_nlag3;
  uint8_t w_lag_fullsize;  // lag vectors allocated at full size
  double w_balance;        // the calculator's loan balance and payment
  double w_payment;
  int32_t w_sched_n;       // entries of the w_vsched view
};

struct mb_work {
  mb_work_fixed fx;
  mbs_ppc w_ppc;             // the work record's own curve record
  mbs_ppc *w_ppcp;           // the curve in use: &w_ppc, w_ppc_ext, or NULL
  double *w_vsched;          // view: a schedule of amounts, possibly inside the lag vectors
  double *w_vcoupvec;        // view: a coupon vector, possibly inside the lag vectors
  double *w_vlag1[CMO_N_LAG1_VECTS];
  double *w_vlag2;
  double *w_vlag3[CMO_N_LAG3_VECTS];
  double *w_lagcrv;          // a further curve record beside the lag vectors; never copied
  wad *w_wadp;
  mb_savemode *w_savemp;
  cfassum *w_cfassump;
};

// The bond-calculation record: 17 per-period vectors (kinds in record order: 2 reals, 1 int,
// 3 reals, 1 int, 2 reals, 1 int, 6 reals, 1 int).
constexpr int32_t CMO_BD_NVECTS = 17;
struct cmobd {
  void *v[CMO_BD_NVECTS];
};
extern const uint8_t cmobd_vect_is_int[CMO_BD_NVECTS];

// Gives the pool a work record if it has none and, for a credit deal, fresh lag vectors sized
// from the current pool block's counts.
void cm_malloc_pi_mb_workp(cmop deal, pool *pip);
// Deep copy of `src` into `dst` (a new record when NULL); returns the copy.
mb_work *cmo_cpymalloc_mbworkp(cmop deal, mb_work *dst, const mb_work *src, int with_cfassum);
// Puts the loan into no-activity mode.
void cmo_set_mbworkp_noactivity_mode(cmop deal, mb_work *w, int keep_amort);
// Saves the mode of the block's work record (allocating w_savemp on first use).
void cm_save_mbworkp_mode(cmop deal, mb *block);
// Puts the saved mode back and reloads the period's assumption values.
void cm_restore_mbworkp_mode(cmop deal, mb *block);
void cm_restore_mbwork_prep(cmop deal, mb *block, mb_work *w);
void cm_restore_mbwork_loss(cmop deal, mb *block, mb_work *w);
// Resizes the second and third lag families when the block's counts differ from the record's.
void cm_realloc_wp_vects(cmop deal, mb *block, mb_work *w);
// Frees the work record with everything it owns and nulls the slot.
void cmombwork_free(cmop deal, mb_work **slot);
// Frees the entry list and vector of a wad record, and the record unless `keep` is set.
void cm_free_wadp(cmop deal, wad **slot, int keep);
// Frees the work record's private assumption copy.
void cmo_mbwork_cfassum_free(cmop deal, mb_work *w);

// Gives the bond record its 17 vectors (a new record when NULL) and returns it.
cmobd *cmobd_alloc(cmop deal, cmobd *bd);
// Frees the record's vectors; the record stays with the caller.
void cmobd_free(cmop deal, cmobd **slot);
