// Prepayment and draw curves of a deal (`ppc`, from DEFINE PREPAY PPC and DRAW_PPC) and their
// work copies in the loan calculator's form (`mbppc`); the installing of the per-period loan
// callback on a work block; and the small loan and deal queries that the collateral conversion
// asks: negative amortisation, payment frequency and cycle, the first-period accrual fraction,
// scheduled amortisation laid over a block, and four deal-setting accessors.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

// A curve of the deal, fields in the order of its definition.
struct ppc {
  int32_t ppc_rise_pers;  // RISE_PERS; with RAMP the number of ramp entries
  double ppc_start;       // START_CPR; CMO_PPC_NOT_GIVEN while not given
  double ppc_end;         // END_CPR
  double ppc_step;        // STEP_CPR
  double ppc_max;         // MAX_CPR; 0 when not given
  char *ppc_name;
  double *ppc_ramp;       // RAMP rates by period, or NULL
  int32_t ppc_speed_type; // prepayment unit code; 12 (CPR) when not given
  int32_t ppc_ignore_age; // non-zero: the curve runs by deal period, not by loan age
};
constexpr double CMO_PPC_NOT_GIVEN = 8888888.0;

// The loan calculator's work copy of a curve, owned by its block (or work record).
struct mbppc {
  int32_t mbppc_periods;  // ramp periods still ahead
  double mbppc_start;
  double mbppc_end;
  double mbppc_step;
  double mbppc_max;
  int8_t mbppc_speed_type;
  int8_t mbppc_ignore_age;
  char *mbppc_name;       // owned copy
  double *mbppc_ramp;     // owned copy of the part of the ramp still ahead, or NULL
};

// The FNMPS speed record handed in by the pool speed functions.
struct fnmps_speed {
  double fs_start;
  double fs_end;
  double fs_nper; // truncated toward zero
  double fs_speed;
};

// A scheduled-amortisation record.
struct sched_amort {
  int32_t sa_n;
  int32_t *sa_dates;
  double *sa_amounts;
};

// Speed-type codes of a pool beyond the prepayment units.
constexpr uint8_t CMO_SPEED_PPC_ALIAS = 7;
constexpr uint8_t CMO_SPEED_FNMPS = 90;
constexpr uint8_t CMO_SPEED_DRAW_BIT = 128;

// The deal's active cash-flow assumptions: the calling thread's copy in thread mode, else, when
// the top deal keeps a private copy, that copy (made again when it was last made for another
// deal), else the caller's.
struct cfassum *cm_active_cfassump(cmop deal);
// The active assumptions as a thread without a bound slot reads them: the top deal's private copy
// (made again when it was last made for another deal) or the caller's.
struct cfassum *cm_unbound_cfassump(cmop deal);

int8_t cm_deal_has_debug_rules(cmop deal);
// The deal's UPDATE_RULES table (the saved record texts, NULL-terminated), or NULL without one.
char **cm_update_rules(cmop deal);
// The update-file date of a make-CDU run: the year and month yyyymm of the symbol variable
// "#_MAKECDU_YYYYMM" (its value truncated toward zero) as yyyymm01; a value of 0 or less as it
// stands. 0 outside make-CDU mode and when the deal has no such variable.
int32_t cm_get_makecdu_cdu_date(cmop deal);
ppc *cm_find_deal_ppcp(cmop deal, int32_t groupno, int draw);
ppc *cm_find_ppcp(cmop deal, pool *pip, int draw);
void cm_ppcp_to_mbppcp(cmop deal, const ppc *curve, mbppc *copy);
mbppc *cmo_ppc_to_mbppc(cmop deal, pool *pip, mbppc *copy, uint8_t *speed_type, double *speed,
                        const fnmps_speed *fnmps);
// Frees a work copy with its name and ramp and nulls the slot.
void cm_mbppc_free(cmop deal, mbppc **slot);
// Frees only the name and ramp of a work copy.
void cm_mbppc_free_parts(cmop deal, mbppc *copy);

void cm_check_to_setup_mb_user_1per_fcn(cmop deal, pool *pip, mb *block, int32_t *needed);
int cm_can_negam(cmop deal, double cap_a, double cap_b, double cap_c, int32_t pay_lead,
                 int32_t rate_lead, int32_t pay_period, int32_t rate_period, double limit_l,
                 double limit_m);
int32_t cmo_pi_to_freq(cmop deal, pool *pip, int32_t period, int16_t *cycle_pos,
                       int16_t *months_to_pay);
void cm_sap_add_zero_head(cmop deal, sched_amort *sap, int32_t n);
void cm_mb_amort_sched_from_sap(cmop deal, mb *block, sched_amort *sap, int32_t shift);
