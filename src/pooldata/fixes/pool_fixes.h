// Checks and repairs of a pool read into the master pool list record: coupons, terms, ages,
// the mega-pool flag and the state, the factor and value histories, and the scheduled-principal
// assumptions. Every value replaced leaves a NOTE, SNOTE, WARNING or SWARNING line.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

struct mb;

// Settles the pool's values and fills the header of its memory block; always 0.
int32_t pool_fix_data(mpl *m, mb *block);

// WAC fallback: the reported WAC, else the previous one, else the original one, else the net
// coupon plus the default servicing fee (report lines with `report`).
double pool_fixed_wac(mpl *m, double net, double wac, double prev_wac, double orig_wac,
                      int32_t report, int32_t zero_floor);
int32_t pool_is_valid_wac(mpl *m, double wac, double floor, double net);
double pool_default_servfee(mpl *m, int32_t agency);
// WAM fallback (months); with `report` it also marks `mpl_curwam` 999 when the candidate is
// not usable.
int32_t pool_fixed_wam(mpl *m, int32_t asof, int32_t issue, int32_t matur, int32_t wam,
                       int32_t prev_wam, int32_t orig_wam, int32_t balloon_gap, int32_t report);
// WALA fallback (months).
int32_t pool_fixed_wala(mpl *m, int32_t asof, int32_t issue, int32_t wala, int32_t prev_wala,
                        int32_t orig_wala, int32_t amortterm, int32_t orig_wam, int32_t wam,
                        int32_t balloon_gap, int32_t report);
int32_t pool_is_mega(mpl *m);
void pool_zipcol_to_state(mpl *m);

// Fills and checks the extended factor history: 0, 5 when missing months were not fetched.
int32_t pool_factors_check(mpl *m);
// Settles the extended WAC, net coupon, WAM and WALA histories; 0.
int32_t pool_fix_hist_data(mpl *m);
double pool_calc_sched_princ(mpl *m, double balance, double payment, double rate, double cap);
void pool_assume_sched_princ(mpl *m);
void pool_assume_2sched_princ(mpl *m);
void pool_calc_fullprep_intshort(mpl *m, int32_t payoff_day);
void pool_wlutil_set_update_wam_etc(mpl *m, int32_t balloon);
// Cuts a path to its directory ("a/b/c" to "a/b", "disk:name" to "disk:", else "").
void pool_trunc_to_path(char *path);
