// The records of items a caller adds to a parsed deal (a super-senior DRF_SUPER_SEN_X tranche
// or a subordinate DRF_SUB expense): one `cmo_addlx` per item in the deal's list
// (deal->items.cmo_addlx_list, creation order). A record owns its own pay-rule section; the
// entity itself lives in the deal's tranche or expense list, and the forecast entry and
// modification are the forecast list's (references only).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct paysect;
struct cmodrfp;
struct ocmodrf_mod_tranche;

// Kinds of an added item.
enum : int32_t {
  CMO_ADDLX_TRANCHE = 1, // the added DRF_SUPER_SEN_X tranche
  CMO_ADDLX_EXPENSE = 2, // the added DRF_SUB expense
};

struct cmo_addlx {
  cmo_addlx *addlx_next = nullptr;
  int32_t addlx_kind = 0;          // CMO_ADDLX_*
  void *addlx_entity = nullptr;    // the tranche (trp) or the expense (expp)
  paysect *addlx_rules = nullptr;  // the item's own pay rules (owned)
  cmodrfp *addlx_drfp = nullptr;   // the forecast entry that modified the item, if any
  const ocmodrf_mod_tranche *addlx_mod = nullptr; // for a tranche, that entry's modification
};

// Releases every record of the deal's list with its rule section and clears the head.
void cm_free_cmo_addlx_list(cmop deal);

// The added-item record of the entity (a tranche or an expense record), or NULL.
cmo_addlx *cm_find_cmo_addlx(cmop deal, const void *entity);
