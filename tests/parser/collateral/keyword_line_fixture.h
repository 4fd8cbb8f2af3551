// A deal whose current record is a collateral line's keyword text, with one pool for the
// keyword dispatcher to fill.
#pragma once

#include <cstdio>

#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/lexer/cursor_fixture.h"

// A deal whose current record is the keyword text, with one pool "P1" whose terms are unset as
// the line parser leaves them before the keywords.
struct KeywordLine : Cursor {
  pool *pip = nullptr;
  int32_t prefund_kind = 2;

  explicit KeywordLine(const char *text, int32_t level = 0,
                       uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : Cursor(text, level) {
    deal.rec_file_kind = file_kind;
    cm_set_tolerance_defaults(&deal);
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "P1");
    pip->pi_origterm = pip->pi_remterm = pip->pi_bv_remterm = pip->pi_pars_wala = CMO_PI_UNSET_INT;
    pip->pi_wala = pip->pi_bv_wala = pip->pi_balloon = pip->pi_prefund_mos = CMO_PI_UNSET_INT;
    pip->pi_wac = pip->pi_origbal = pip->pi_factor = pip->pi_servfee = CMO_PI_UNSET_DBL;
  }
  ~KeywordLine() {
    cm_free_pip(&deal, pip);
    cm_free_env_currencies(&deal, &env); // what CURRENCY looked up
    for (int32_t *&v : deal.run.cmo_vcurrencies) cmo_release(&deal, v);
  }

  // Runs one dispatcher call; the jump value that ended it, 0 if none.
  int run(int32_t mode, const int32_t *allowed = nullptr, int is_new = 1, pool *prev = nullptr) {
    return land([&] {
      cm_pars_pool_keywords(&deal, &pip, 0, is_new, prev, 'M', allowed, nullptr, nullptr,
                            &prefund_kind, mode);
    });
  }
};
