// The hand-over of a pool's work record to its block for one call of a payment-by-payment period:
// what reads the block's work record (the loan engine, the collateral define-variables, the
// termination) then reads the pool's, which the pool keeps from period to period.
#pragma once

#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"

// For the length of a scope the block's work record is the pool's and the pool's pointer is
// cleared; the block's own record and the pool's pointer come back at the end, error included.
struct cm_pool_work_handover {
  mb *block;
  pool *pip;
  mb_work *own;
  mb_work *w;
  cm_pool_work_handover(mb *b, pool *p)
      : block(b), pip(p), own(b->mb_workp), w(p->run.pi_workp) {
    block->mb_workp = w;
    pip->run.pi_workp = nullptr;
  }
  ~cm_pool_work_handover() {
    pip->run.pi_workp = w;
    block->mb_workp = own;
  }
  cm_pool_work_handover(const cm_pool_work_handover &) = delete;
  cm_pool_work_handover &operator=(const cm_pool_work_handover &) = delete;
};
