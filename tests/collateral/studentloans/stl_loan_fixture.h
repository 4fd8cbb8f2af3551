// A student loan on a set-up deal for the engine-step tests: its pool record with a servicing
// and student-loan record (the defaults of a new STUDENT_LOAN line), a hand-made engine work
// record with its loan work area, a memory block over vectors the test owns, the loan's group,
// and constant standardized variables defined for the deal.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

struct StlLoanFixture : RunFixture {
  static constexpr int32_t kPeriods = 24;
  pool pip{};
  pistl *stl = nullptr;
  group *g = nullptr; // the loan's group 1
  mb_work w{};
  wad area{};
  mb blk{};
  // The block's vectors, kPeriods + 1 entries each.
  std::deque<std::vector<double>> vects;
  std::deque<definevar> vars;

  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 480; // the longest term a model may give a loan
    deal->has_student_loans = 1;
    ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 1); }), 0) << d.msg();
    std::snprintf(pip.pi_pnum, sizeof pip.pi_pnum, "L1");
    pip.pi_groupno = 1;
    pip.pi_noamort_mos = -999;
    stl = cm_malloc_pistlp(deal, &pip);
    ASSERT_NE(stl, nullptr);
    w.w_wadp = &area;
    w.fx.w_unit_factor = 1.0;
    for (double *mb::*v : {&mb::mb_vbalance, &mb::mb_vprincipal, &mb::mb_vinterest,
                           &mb::mb_vcashflow, &mb::mb_vschedprincipal, &mb::mb_vservfeeamt})
      blk.*v = vect();
    blk.mb_workp = &w;
  }
  void TearDown() override {
    for (definevar &v : vars) {
      cm_symvar_entry(deal, v.symvar_slot)->sv_definevar = nullptr;
      if (deal->stdvar_slots) deal->stdvar_slots[v.std_type] = 0;
    }
    deal->cmo_standardvars = nullptr;
    w.w_wadp = nullptr;
    blk.mb_workp = nullptr;
    cm_free_cmpiserv(deal, pip.pi_cmpiservp);
  }
  double *vect() {
    vects.emplace_back(kPeriods + 1, 0.0);
    return vects.back().data();
  }
  // Defines the deal-wide standardized variable of `type` with a constant value.
  void define_stdvar(int32_t type, double value) {
    definevar &v = vars.emplace_back();
    v.kind = CMO_DEFVAR_CONSTANT;
    v.value = value;
    v.std_type = type;
    v.std_override = 1;
    const std::string name = "#STD" + std::to_string(type);
    v.symvar_slot = cm_addnew_symvar(deal, name.c_str(), 0.0);
    cm_symvar_entry(deal, v.symvar_slot)->sv_definevar = &v;
    v.next_std = deal->cmo_standardvars;
    deal->cmo_standardvars = &v;
    if (deal->stdvar_slots) deal->stdvar_slots[type] = v.symvar_slot; // the by-type table
  }
  // A loan repaying at an annual gross rate, with a balance and a remaining term.
  void repaying(double balance, double gross, int16_t remterm) {
    w.fx.w_balance = balance;
    w.fx.w_gross_rate = gross;
    w.fx.w_gross_mrate = gross / 1200.0;
    w.fx.w_remterm = remterm;
    w.fx.w_amort_type = 1;
    w.fx.w_perf_frac = 1.0;
  }
};
