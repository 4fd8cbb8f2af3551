// A full environment on a test deal: the index registry as a deal set-up builds it (the 26
// built-in indexes, their definitions and name hash) and the deal's per-index records made from
// it, released in the right order when the test ends. The record reader keeps its read-ahead
// buffers in the environment: the deal's buffer goes back to it before it is released.
#pragma once

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/environment.h"
#include "deal/input/input_files.h"

struct IndexEnv {
  cmo &deal;
  cmoenv *const own_env; // the test deal's member environment, given back at the end
  cmoenv *full = nullptr;
  IndexEnv(cmo &d, bool extended) : deal(d), own_env(d.envp) {
    deal.cmo_accept_extended_index_list = extended ? 1 : 0;
    full = cmo_alloc_cmoenvp(&deal, nullptr, 0);
    deal.envp = full;
    cm_alloc_cmo_vindex_info(&deal);
  }
  ~IndexEnv() {
    cm_free_qbuff(&deal, &deal.rec_qbuff);
    cm_free_cmo_vindex_info(&deal);
    cmo_free_cmoenvp(&deal, full);
    deal.envp = own_env;
  }
  IndexEnv(const IndexEnv &) = delete;
  IndexEnv &operator=(const IndexEnv &) = delete;
};
