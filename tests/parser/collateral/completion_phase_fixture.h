// Test support for the later phases of the pool completion: a deal with group 0 and one pool
// "L1" as the earlier completion steps leave it (terms, age, coupon and fee set), the line's
// completion state, and a trap that keeps every message, fatal and graded.
#pragma once

#include <cstdio>
#include <string>

#include "deal/input/record_reader.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/amortisation_terms.h"
#include "support/taking_trap.h"

struct CompletionPhase {
  CollatDeal d;
  TakingTrap trap;
  pool *pip;
  cm_pool_completion c;
  cm_completion_phase phase;

  CompletionPhase(cm_completion_phase run_phase, int32_t level, uint8_t file_kind)
      : d(level), trap(&d.deal, true), phase(run_phase) {
    d.deal.rec_file_kind = file_kind;
    d.deal.conv.idl_dir = std::string(OCMO_TEST_DATA) + "/holidays/";
    pip = add("L1");
    c.pipp = &pip;
    c.line_kind = 'M';
  }
  // A further pool of group 0: 300 of 360 months left, 60 months old, 5.75 % with a fee of 0.25.
  pool *add(const char *name) {
    pool *p = d.add_pool(0, 1.0, 100000, name);
    p->pi_remterm = p->pi_bv_remterm = 300;
    p->pi_origterm = 360;
    p->pi_pars_wala = p->pi_wala = 60;
    p->pi_wac = 5.75;
    p->pi_servfee = 0.25;
    return p;
  }
  cmpiserv *serv() {
    cm_malloc_piservp(&d.deal, pip);
    return pip->pi_cmpiservp;
  }
  // Reads an AMORT clause (the text after the keyword) into L1 as a collateral line does; the
  // jump value, 0 if none.
  int amort(const char *clause) {
    d.load("");
    std::snprintf(d.deal.rec_buf, CMO_REC_MAXLEN + 1, "%s", clause);
    d.deal.rec_cursor = d.deal.rec_buf;
    return d.land([&] { cm_pars_loan_amort(&d.deal, pip, 1, 1); });
  }
  const amort_info *amort_record() const {
    return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_amortp : nullptr;
  }
  // Runs the phase on the pool (L1 unless another is given); the jump value, 0 if none.
  int run(pool *p = nullptr) {
    if (p) c.pipp = &p;
    const int rc = d.land([&] { phase(&d.deal, c); });
    c.pipp = &pip;
    return rc;
  }
  size_t count(const std::string &text) const {
    size_t n = 0;
    for (const std::string &m : trap.messages) n += m == text;
    return n;
  }
};
