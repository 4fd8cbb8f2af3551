// Treasury index rates and class present-value settings. The deal keeps a Treasury curve: the
// constant-maturity Treasury indexes it supports with their terms (built at set-up). A look-up
// reads the indexes' values at a requested period and picks or interpolates by term; the class
// settings record the prepayment script and discount spread of a class's present-value type.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_class;

// Present-value cash-flow types (slots of a class's class_pvcfp), NULL-terminated.
extern const char *const cmo_pv_cf_list[];
constexpr int32_t CMO_N_PV_CF_TYPES = 7;

// A class present-value settings record; the results after the two settings belong to the
// class present-value calculation: the class's projected cash flows (index 0 the current period,
// owned), the index of the last one filled, and the projection's average life weighted by its
// balance reductions and by its interest flows.
struct class_pvcf {
  const void *pv_script; // the deal's prepayment script, or NULL for "NA"
  double pv_spread;      // discount spread
  double pv_results[8];
  double *pv_cfs;
  int32_t pv_ncfs;
  double pv_avg_life;
  double pv_int_avg_life;
};

// Rounding types of a look-up.
enum : int32_t {
  CMO_TREAS_NEAREST = 0,
  CMO_TREAS_LONGER = 1,
  CMO_TREAS_INTERP_WHOLE_MONTHS = 2,
  CMO_TREAS_SHORTER = 3,
  CMO_TREAS_INTERP = 4,
};

int cmo_is_us_treas_index(cmop deal, int32_t index);
int32_t cmo_is_deal_treas_index(cmop deal, int32_t index);
void cmo_set_treas_refs(cmop deal);
double cmo_get_treas_rate(cmop deal, int32_t period, double term_months, int32_t round_type,
                          int32_t *index_used);
void cmo_set_class_pvcf(cmop deal, cmo_class *cls, int32_t slot, const void *script, double spread);
// Frees a class's present-value settings records.
void cm_free_class_pvcfs(cmop deal, cmo_class *cls);
