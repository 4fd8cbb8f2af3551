// The state of one keyword pass over a collateral line, which the dispatcher keeps for the
// duration of one call and hands to each keyword handler, and the handler slot table by code.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "parser/collateral/pool_completion.h"

struct cm_pool_kw_line {
  cm_pool_completion c;         // what the completion reads (line kind, copies, values, dates)
  pool *pip = nullptr;          // the current pool record
  pool *phase = nullptr;        // the PHASE loan record (with_phase only)
  int32_t mode = 0;
  const int32_t *allowed = nullptr;
  bool unmodified = false;      // the current keyword carries UNMODIFIED
  pool *premod = nullptr;       // the pre-modification record, fetched on the first UNMODIFIED
  char *kw_start = nullptr;     // where the current keyword began (after UNMODIFIED)
  char prefix_letter = 0;       // the letter after FULL_, until a FULL/MEGA/GIANT handler takes it
  bool stage_added = false;     // raised by NEXTARM and NEXTSTAGE
  bool xrs_old = false;         // XRS_PO / XRS_IO used on the line
  bool xrs_numbered = false;    // XRS_n used on the line
  bool loandata_list_seen = false; // COMMERCIAL_OP or ASSET_INFO read in this call
};

// A keyword handler: the keyword consumed, the cursor on its arguments.
using cm_pool_kw_handler = void (*)(cmop deal, cm_pool_kw_line &l, int32_t code);

// The handler of each keyword code; NULL for a keyword whose family is not built yet, which the
// dispatcher reports as "Pool keyword <name> is not supported yet".
extern const cm_pool_kw_handler *const cmo_pool_keyword_slots;

// The record the keyword writes into: the pre-modification record after UNMODIFIED, else the
// pool.
inline pool *cm_kw_target(cm_pool_kw_line &l) { return l.unmodified && l.premod ? l.premod : l.pip; }
