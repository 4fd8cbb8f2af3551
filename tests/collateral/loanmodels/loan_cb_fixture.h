// A deal with one loan for the per-period loan callback: groups 0 and G1 (the loan is in group
// 0), the loan's servicing record, the run's cash-flow assumptions and the loan work area, and
// per-period vectors of the loan's block and its group made through the deal's context.
#pragma once

#include <cstdint>
#include <vector>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/define/define_fixture.h"
#include "parser/tranches/xrs_groups.h"
#include "symbols/scripts/script_loan.h"

constexpr int32_t kLoanPers = 24;

struct LoanDeal : DefineDeal {
  ScriptLoan loan{kLoanPers};
  cmpiserv serv{};
  cfassum cfa{};
  std::vector<double *> block_vectors;
  explicit LoanDeal(int32_t level = 0) : DefineDeal(level) {
    deal.clock.startper = 1;
    deal.curper = 1;
    deal.clock.collatper = 1;
    deal.curdate = 20240125;
    deal.clock.coll_base_paydate = 20240125;
    deal.clock.coll_payday = 25;
    deal.run.ocmo_cfassump = &cfa;
    loan.pl.pi_cmpiservp = &serv;
    loan.w.fx.w_pmt_scale = 1.0;
    loan.w.fx.w_perf_frac = 1.0;
    loan.w.fx.w_remterm = kLoanPers;
    loan.w.fx.w_nper = kLoanPers;
    loan.w.w_wadp = cm_alloc_wadp(&deal);
  }
  ~LoanDeal() {
    loan.pl.pi_cmpiservp = nullptr;
    deal.run.ocmo_cfassump = nullptr;
    cm_free_wadp(&deal, &loan.w.w_wadp, 0);
    for (double *&v : block_vectors) cmo_release(&deal, v);
  }
  wad &m() { return *loan.w.w_wadp; }
  mb_work_fixed &f() { return loan.w.fx; }
  int call(int32_t code, int16_t per, double *io = nullptr) {
    loan.w.fx.w_per = per;
    return land([&] { cm_mb_user_1per_fcn(&deal, &loan.pl, &loan.block, code, io, 0); });
  }
  // A per-period vector of the loan's block, every entry `value`.
  double *block_vector(double *mb::*field, double value) {
    double *v = cmo_alloc_vector<double>(&deal, kLoanPers + 1);
    for (int32_t i = 0; i <= kLoanPers; ++i) v[i] = value;
    block_vectors.push_back(v);
    loan.block.*field = v;
    return v;
  }
  // A zero-filled per-period vector of the loan's periods in the group vector `slot`, in place
  // of the one the group set-up sized for no periods (freed with the group).
  double *group_vector(double *&slot) {
    cmo_release(&deal, slot);
    slot = cmo_alloc_vector<double>(&deal, kLoanPers + 1);
    return slot;
  }
  group &grp(int32_t no) { return *cm_group_at(&deal, no); }
};

// The loan (group 0) listed in plain subset groups 2, 3, 4 and 5 with codes 1 (in both
// periods), 2 (excluded now), 3 (newly included) and 0 (excluded in both), and in the band-2
// strip 6 with band fractions (0.3, 0.7); the list goes with the fixture.
struct SubsetLoanDeal : LoanDeal {
  double frac[CMO_PI_XRS_SLOTS] = {0.3, 0.7};
  SubsetLoanDeal() {
    loan.pl.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
    const int8_t codes[] = {1, 2, 3, 0};
    for (int32_t no = 2; no <= 5; ++no)
      cm_add_pip_to_subset_group(&deal, &loan.pl, add_group(no, "", CMO_GROUP_SUBSET),
                                 codes[no - 2]);
    group *strip = add_group(6, "", CMO_GROUP_XRS);
    cm_add_group_band(&deal, strip, 6.0)->xrs_bandno = 2;
    cm_add_pip_to_subset_group(&deal, &loan.pl, strip, 1);
    loan.pl.pi_xrs_frac = frac;
    deal.grp.cmo_nsubset_groups = 5;
  }
  ~SubsetLoanDeal() {
    loan.pl.pi_xrs_frac = nullptr;
    cm_release_temporary_subset_list(&deal, &loan.pl);
  }
};
