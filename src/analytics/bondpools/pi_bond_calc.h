// The collateral projection of a bond-data pool: its bond block converted into the bond
// calculator record, an optional call applied, the bond's flows built and spread onto the
// pool's monthly vectors.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct bd;
struct pibond;
struct pool;

// What the run of one bond takes from the deal and its handle.
struct pibond_run {
  int32_t settle = 0;           // the deal's settlement date, yyyymmdd
  int32_t optional_redeems = 0; // the handle's ocmo_do_optredeems[OCMO_OPTRTYPE_OPTIONAL]
  int32_t optsink = 0;          // the handle's ocmo_do_optsink
  int32_t capacity = 0;         // the deal's period capacity (the vectors hold 21 more)
};

// The pool's monthly vectors the projection fills; index k is the k-th month after settlement.
struct pibond_targets {
  double *principal, *interest, *cash, *balance, *sched_principal;
};

// Projects one bond in `b`, whose vectors hold the run's capacity + 21 entries: bd__init, the
// conversion, a retired bond's maturity (also the deal's termination date when a deal is
// given), an optional call, the flows at a yield of the coupon + 2 and the spread with the
// balance walk. Leaves `b` with its flows current (bd_recalc 0). Returns the months filled, 0
// when the flows cannot be spread, -1 when the bond cannot be converted or priced.
int32_t pibond_project(cmop deal, pibond *block, bd *b, const pibond_run &run,
                       const pibond_targets &v);

// The engine-service form (cm_engine_services::pi_bond_calc) for one pool of a bond-data deal:
// pibond_project of the pool's bond block in the deal's bond calculator record (cm_deal_bd), at
// the deal's settlement date, under the handle's optional-redemption and optional-sinking
// switches, onto the pool's vectors of the deal's period capacity. A pool without a bond block
// raises "Bond data block pibond (bond_get_bdc) of pool <pool> is not supported yet" and gives -1.
int32_t cm_pi_bond_calc(cmop deal, pool *pip, double *principal, double *interest, double *cash,
                        double *balance, double *sched_principal);

// Puts cm_pi_bond_calc into the engine-service table.
void cm_install_pi_bond_calc();
