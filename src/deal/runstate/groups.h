// The run-state part of the collateral group record (`group`, deal/items/group_record.h): its
// currency, its prepayment and draw curves, its inline memory block, its per-period vectors,
// loan-status tables and XRS band records. The group set-up fills it when it is built.
#pragma once

#include <cstdint>

#include "deal/runstate/memory_blocks.h"

struct currency_rec;
struct ppc;

constexpr int32_t CMO_GP_NVECTS = 16;     // single per-period vectors
// The single per-period vectors (`gp_v`) that the group set-up makes with the group's memory
// block.
enum : int32_t {
  GP_VEXCESSINTCASH = 0,  // excess interest cash
  GP_VBONDVALS,           // bond values (COLL BV and PREV_BV)
  GP_VNETRATE_AMT,        // rate-weighted amount of rate kind 0
  GP_VUNMOD_NETRATE_AMT,  // rate kind 4 (unmodified net rate)
  GP_VNETRATE_MTGDUE_AMT, // COLL_NETRATE_MTGDUE amount
  GP_VNETRATE_DUE_AMT,    // rate kind 1 (the margin amount)
  GP_VSERVCASH,           // servicing fee cash (COLL SERVFEE)
  GP_VNEGAM,              // negative amortisation
  GP_VDRAWS,              // draws
  GP_VLOANCB1,            // value written by the per-period loan callback
  GP_VREINV,              // reinvestment value
  GP_VCASH_REDUCTION,     // CASH_REDUCTION
  GP_VINT_REDUCTION,      // INT_REDUCTION
  GP_VSALE_GAINS,         // SALE_GAINS
  GP_VDEFEASEDBAL,        // defeased balance
  GP_VBLNEXT_FEE,         // balloon extension fee (BLNEXTFEE)
};
static_assert(GP_VBLNEXT_FEE + 1 == CMO_GP_NVECTS, "one named slot per single vector");
constexpr int32_t CMO_GP_NOPTVECTS = 4;   // optional per-period vectors
constexpr int32_t CMO_GP_NLOANSTATS = 13;
constexpr int32_t CMO_LOANSTAT_NBANDS = 14;
constexpr int32_t CMO_GP_MAX_XRS = 10;
constexpr int32_t CMO_GP_XRS_SLOTS = 11;
constexpr int32_t CMO_XRS_NVECTS = 17;
// The band count of a group whose default strips are asked for and not made yet.
constexpr int32_t CMO_XRS_DEFAULTS_PENDING = -999;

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
  int32_t xrs_groupno;    // the owning group; for a pseudo group's band, the real group
  int32_t xrs_bandno;     // band number from 1; -1 until set; CMO_XRS_IO_BANDNO for a WACIO strip
  int32_t xrs_subgroupno; // the XRS pseudo group declared for the band; 0 when none
};
// The band number of an interest-only (WACIO) strip's band.
constexpr int32_t CMO_XRS_IO_BANDNO = 99999;

struct group_run {
  currency_rec *gp_currency;
  ppc *gp_ppcp;            // PPC
  ppc *gp_draw_ppcp;       // DRAW_PPC
  mb gp_mb;                // type-2 block
  double *gp_v[CMO_GP_NVECTS];
  double **gp_vset3;       // three vectors, or NULL
  double *gp_vopt[CMO_GP_NOPTVECTS];
  loanstat *gp_loanstat[CMO_GP_NLOANSTATS];
  int32_t gp_n_xrs;        // at most CMO_GP_MAX_XRS; CMO_XRS_DEFAULTS_PENDING: default strips asked for
  xrs_band **gp_xrs;       // CMO_GP_XRS_SLOTS slots, or NULL
};
