// A deal for the tranche store tests: tranches numbered from 0 whose kinds are given by one
// letter each (R regular, C collateral of kind 4, N collateral of kind 100, K credit, P with a
// price/yield formula, A with a coupon cap), collateral tranches each with one block in group 1,
// released with the deal, and a description of a scenario's format list ("first+count:runs | ...") to compare against.
#pragma once

#include <string>

#include "clock/balance_fixture.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "payment/interest/store_formats.h"

struct StoreDeal : BalanceDeal {
  // Stand-ins the kind tests only compare with NULL; nothing reads or frees them.
  char formula_mark = 0;
  cmo_credit *credit_mark = reinterpret_cast<cmo_credit *>(&formula_mark);

  explicit StoreDeal(const std::string &kinds) {
    cm_setup_group(&deal, 1);
    for (char k : kinds) {
      tranche &t = add_tranche();
      if (k == 'C' || k == 'N') {
        t.t_kind = static_cast<int8_t>(k == 'C' ? int32_t{CMO_TK_COLLATERAL} : CMO_TK_COLLAT_NET);
        add_block(t, 100, 100).blk_groupno = 1;
      }
      if (k == 'K') t.t_credp = credit_mark;
      if (k == 'P') t.t_py_formula = reinterpret_cast<exprp>(&formula_mark);
      if (k == 'A') t.t_has_cpcap = 1;
    }
    deal.store.cf_vectsize = 30;
  }
  ~StoreDeal() { cmo_groups_free(&deal); }

  void want(std::initializer_list<int32_t> codes) {
    for (int32_t c : codes) deal.store.vect_level[c] = 2;
  }
  void want_all() {
    for (int8_t &l : deal.store.vect_level) l = 2;
  }

  // Builds scenario 0's format list for n slots and periods 0..lastper and makes it current.
  scen_dskio &build(int32_t n, int32_t lastper) {
    deal.store.v_scen_dskiop.resize(1);
    deal.store.n_scen_dskiop = 1;
    deal.store.v_scen_dskiop[0] = std::make_unique<scen_dskio>();
    cm_setup_dskiofmt_list(&deal, deal.store.v_scen_dskiop[0].get(), n, lastper);
    return *deal.store.v_scen_dskiop[0];
  }

  // "first+count:a-b,c | ..." for each format of the list, in list order.
  static std::string describe(const scen_dskio &scen) {
    std::string out;
    for (const dskiofmt *f = scen.scen_fmts.get(); f; f = f->fmt_next.get()) {
      if (!out.empty()) out += " | ";
      out += std::to_string(f->fmt_first_tr) + "+" + std::to_string(f->fmt_ntr) + ":";
      for (int32_t i = 0; i < f->fmt_nruns; ++i) {
        const int32_t first = f->fmt_run_first[i] / 8;
        const int32_t last = first + f->fmt_run_nflds[i] - 1;
        if (i) out += ",";
        out += std::to_string(first);
        if (last != first) out += "-" + std::to_string(last);
      }
    }
    return out;
  }
};
