// The records one student-loan step of a period works on: the deal, the pool with its
// student-loan record and run-time state, the memory block and the engine work record of the
// loan, and the loan period.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"
#include "deal/runstate/loan_work.h"

struct mb;
struct pool;

struct stl_step {
  cmop deal;
  pool *pip;
  mb *mbp;
  mb_work *w;
  mb_work_fixed &f;
  pistl &stl;
  wstl &ws;
  int32_t p;
};

// The step record of the pool's loan at the work record's period.
stl_step cm_stl_step(cmop deal, pool *pip, mb *mbp, mb_work *workp);
