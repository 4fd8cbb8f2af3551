// A test deal with one loan in a loan context: its pool record, a memory block whose vectors
// the test fills, the block's work record and per-loan record, all set by hand.
#pragma once

#include <initializer_list>
#include <list>
#include <vector>

#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/front/front_fixture.h"

struct LoanDeal : FrontDeal {
  pool *pip = nullptr;
  mb block{};
  mb_work work{};
  wad d{};
  cmpiserv *serv = nullptr;
  std::list<std::vector<double>> vects;

  explicit LoanDeal(int32_t level = 0) : FrontDeal("", level) {
    pip = cm_new_pip(&deal);
    serv = cm_malloc_piservp(&deal, pip);
    block.mb_workp = &work;
    work.w_wadp = &d;
    work.fx.w_premod_gross_rate = CMO_PI_UNSET_DBL;
  }
  ~LoanDeal() {
    state().cur_pip = nullptr;
    state().cur_loan_mbp = nullptr;
    pip->pi_cmop = nullptr;
    cm_free_pip(&deal, pip);
  }
  LoanDeal(const LoanDeal &) = delete;
  LoanDeal &operator=(const LoanDeal &) = delete;

  // The loan is projected in period e.
  void run(int16_t e) {
    state().cur_pip = pip;
    state().cur_loan_mbp = &block;
    work.fx.w_per = e;
  }
  // The loan is evaluated as parsed (no projection).
  void as_parsed() {
    state().cur_pip = pip;
    state().cur_loan_mbp = nullptr;
  }
  // Gives the block's vector the values from period 0 on.
  void vect(double *mb::*field, std::initializer_list<double> values) {
    vects.emplace_back(values);
    vects.back().resize(8, 0.0);
    block.*field = vects.back().data();
  }
};
