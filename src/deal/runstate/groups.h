// The run-state part of the collateral group record (`group`, deal/items/group_record.h): its
// currency, its prepayment and draw curves, its inline memory block, its per-period vectors,
// loan-status tables and XRS band records. The group set-up fills it when it is built.
#pragma once

#include <cstdint>

#include "deal/runstate/memory_blocks.h"

struct currency_rec;
struct ppc;

constexpr int32_t CMO_GP_NVECTS = 16;     // single per-period vectors
constexpr int32_t CMO_GP_NOPTVECTS = 4;   // optional per-period vectors
constexpr int32_t CMO_GP_NLOANSTATS = 13;
constexpr int32_t CMO_LOANSTAT_NBANDS = 14;
constexpr int32_t CMO_GP_MAX_XRS = 10;
constexpr int32_t CMO_GP_XRS_SLOTS = 11;
constexpr int32_t CMO_XRS_NVECTS = 17;

// A loan-status table: its fields and 14 band vectors of xrs count + 2 doubles.
struct loanstat {
  double ls_balance;
  double ls_count;
  double **ls_vbands; // CMO_LOANSTAT_NBANDS pointers, or NULL
};

// An XRS band record.
struct xrs_band {
  double *xb_v[CMO_XRS_NVECTS];
  char *xb_expr;        // shared with the source in a scenario copy
  double *xb_vband;     // shared
  double **xb_vset3;    // shared
  struct group *xb_subset; // shared
  double xb_rate;
};

struct group_run {
  currency_rec *gp_currency;
  ppc *gp_ppcp;            // PPC
  ppc *gp_draw_ppcp;       // DRAW_PPC
  mb gp_mb;                // type-2 block
  double *gp_v[CMO_GP_NVECTS];
  double **gp_vset3;       // three vectors, or NULL
  double *gp_vopt[CMO_GP_NOPTVECTS];
  loanstat *gp_loanstat[CMO_GP_NLOANSTATS];
  int32_t gp_n_xrs;        // at most CMO_GP_MAX_XRS
  xrs_band **gp_xrs;       // CMO_GP_XRS_SLOTS slots, or NULL
};
