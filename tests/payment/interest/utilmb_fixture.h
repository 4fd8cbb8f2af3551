// A deal whose run stored tranche records, for the tests of the statistics block: the records
// are written by hand into the scenario's store, the run's period markers set as the posting
// leaves them, and the deal has a utility memory block of its own (released with the fixture).
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "deal/items/credits.h"
#include "deal/items/tranche_id_records.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/interest/tranche_utilmb.h"

// Tranche 1 a bond, 2 a credit enhancement, 3 the collateral. Every vector is wanted, so the
// scenario keeps a per-field vector for each field from 4 on. The bond pays 250 of principal a
// period from 1,000 over periods 1 to 4 with interest at 1 % of the balance before; its period 0
// record carries amounts of its own, which the block must not count.
struct UtilDeal : StoreDeal {
  static constexpr double kOrigBal = 1000.0;
  double orig_face[4] = {0.0, 1000000.0, 0.0, 0.0};
  int32_t refusal_flags = 0; // builder flags of a refusal case
  cmo_credit credit;         // tranche 2's enhancement
  // The handle's per-tranche arrays, as an open makes them (4 tranche numbers).
  std::vector<int32_t> tr_ints[7];
  std::vector<double> tr_start_bal = std::vector<double>(4, kOrigBal);
  std::vector<double> tr_accrued = std::vector<double>(4, 0.0);
  std::vector<double> tr_cur_bal = std::vector<double>(4, kOrigBal);

  UtilDeal() : StoreDeal("RRKC") {
    want_all();
    deal.clock.startper = 1;
    deal.clock.endper = 12;
    deal.vect_len = 30;
    deal.stats.stats_settle_date = 20231230;
    deal.util_mbp = cmomb_alloc_realloc(&deal, nullptr, CMO_MB_UTIL, 0);
    for (std::vector<int32_t> &v : tr_ints) v.assign(4, 0);
    build(4, 12);
    for (tranche &t : tranches) {
      t.t_entitled_per = 1;
      t.t_settle_per = 1;
      t.t_origbal = kOrigBal;
      t.t_delay = 24;
      t.t_py_basis_kind = 1;
    }
    tranches[2].t_kind = CMO_TK_CREDIT; // a reserve fund's pseudo tranche
    std::strcpy(tranches[1].t_name.text, "A");
    std::strcpy(tranches[2].t_name.text, "B");
    tranches[2].t_credp = &credit;
    handle.ocmo_max_trancheno = 3;
    handle.ocmo_tr_orig_face = orig_face;
    for (int32_t i = 0; i < 4; ++i) tr_ints[6][i] = tranches[i].t_kind;
    handle.ocmo_tr_vfirst_per = tr_ints[0].data();
    handle.ocmo_tr_vlast_prin_per = tr_ints[1].data();
    handle.ocmo_tr_vlast_int_per = tr_ints[2].data();
    handle.ocmo_tr_vlast_cf_per = tr_ints[3].data();
    handle.ocmo_tr_vlast_prin_dealper = tr_ints[4].data();
    handle.ocmo_tr_vlast_int_dealper = tr_ints[5].data();
    handle.ocmo_tr_kind = tr_ints[6].data();
    handle.ocmo_tr_start_bal = tr_start_bal.data();
    handle.ocmo_tr_accrued = tr_accrued.data();
    handle.ocmo_tr_cur_bal = tr_cur_bal.data();
    for (int32_t trno : {1, 2}) write_schedule(trno);
  }
  ~UtilDeal() {
    handle.ocmo_tr_orig_face = nullptr;
    handle.ocmo_tr_vfirst_per = handle.ocmo_tr_vlast_prin_per = handle.ocmo_tr_vlast_int_per =
        handle.ocmo_tr_vlast_cf_per = handle.ocmo_tr_vlast_prin_dealper =
            handle.ocmo_tr_vlast_int_dealper = handle.ocmo_tr_kind = nullptr;
    handle.ocmo_tr_start_bal = handle.ocmo_tr_accrued = handle.ocmo_tr_cur_bal = nullptr;
    for (tranche &t : tranches) t.t_hist_vreported = nullptr;
    cmo_mb_free_record(&deal, &deal.util_mbp);
  }

  static double balance(int32_t p) { return p == 0 ? kOrigBal : kOrigBal - 250.0 * p; }
  static double principal(int32_t p) { return p == 0 ? 99.0 : 250.0; }
  static double interest(int32_t p) { return p == 0 ? 5.0 : 0.01 * balance(p - 1); }
  static constexpr double kCashflow = 777.0; // the record's own cash flow
  static constexpr double kUnsched = 100.0;  // field 12, a principal amount

  void write_schedule(int32_t trno) {
    for (int32_t p = 0; p <= 4; ++p) {
      double *rec = deal.store.dskio_rec;
      std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
      rec[DSKIOFLD_PRINCIPAL] = principal(p);
      rec[DSKIOFLD_INTEREST] = interest(p);
      rec[DSKIOFLD_CASHFLOW] = kCashflow;
      rec[DSKIOFLD_BALANCE] = balance(p);
      rec[DSKIOFLD_UNSCHEDPRINCIPAL] = kUnsched;
      cm_write_tranche(&deal, trno, p);
    }
    cm_tranche_period_marks &m = cm_tranche_marks(&deal, &tranches[trno]);
    m.first_payper = 1;
    m.first_prin_per = 1;
    m.last_prin_per = 4;
    m.last_int_per = 4;
    m.first_prin_relper = 1;
    m.last_prin_relper = 4;
    m.last_int_relper = 4;
    // The run's completion hands the same markers to the handle: the first principal period,
    // the last principal, last interest and last cash-flow periods from the first period, and
    // the last principal and interest periods of the deal.
    const int32_t marks[6] = {1, 4, 4, 4, 4, 4};
    for (int32_t k = 0; k < 6; ++k) tr_ints[k][trno] = marks[k];
  }

  mb *make(int32_t trno, double face = 0.0, double pct_princ = 100.0, double pct_int = 100.0,
           int32_t flags = 0, double *scale = nullptr) {
    double s = -1.0;
    mb *m = cmo_make_tranche_utilmb(&deal, trno, face, pct_princ, pct_int, flags, nullptr, &s);
    if (scale) *scale = s;
    return m;
  }
  const std::vector<double> &kept(int32_t f) {
    return deal.store.v_scen_dskiop[0]->scen_fld_own[f];
  }
};
