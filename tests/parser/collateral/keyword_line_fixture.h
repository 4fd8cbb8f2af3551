// Test support for the pool keyword handlers: a deal whose current record is a keyword text and
// one pool "P1" with its terms unset, as the line parser leaves them before the keywords, in
// group 0; a run is one dispatcher call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/currencies.h"
#include "parser/collateral/line_pool.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/message_head.h"
#include "support/taking_trap.h"

struct KeywordLine : Cursor {
  pool *pip = nullptr;
  int32_t prefund_kind = 2;

  explicit KeywordLine(const char *text, int32_t level = 0,
                       uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : Cursor(text, level) {
    deal.rec_file_kind = file_kind;
    cm_set_tolerance_defaults(&deal);
    cm_setup_group(&deal, 0);
    pip = new_line_pool(&deal);
  }
  ~KeywordLine() {
    cm_free_pip(&deal, pip);
    cmo_free_loandata_table(&deal); // the names that loan-data lists registered
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
    cm_free_env_currencies(&deal, &env); // what CURRENCY looked up
    for (int32_t *&v : deal.run.cmo_vcurrencies) cmo_release(&deal, v);
  }

  // The terms a full-mode pass needs for its completion: a live 360-month loan of 100 at 6.
  void complete_terms() {
    pip->pi_factor = 1.0;
    pip->pi_origbal = 100.0;
    pip->pi_wac = 6.0;
    pip->pi_servfee = 0.0;
    pip->pi_remterm = pip->pi_bv_remterm = pip->pi_origterm = 360;
    pip->pi_pars_wala = pip->pi_wala = pip->pi_bv_wala = 0;
  }

  // Runs one dispatcher call on a line of the kind (plain mode by default: the completion is not
  // what most tests look at); the jump value that ended it, 0 if none.
  int run(int32_t mode = CMO_PK_MODE_PLAIN, const int32_t *allowed = nullptr, int is_new = 1,
          pool *prev = nullptr, int line_kind = 'M') {
    return land([&] {
      cm_pars_pool_keywords(&deal, &pip, 0, is_new, prev, line_kind, allowed, nullptr, nullptr,
                            &prefund_kind, mode);
    });
  }
  // The message of the error that ended the run, without the place the parse adds after it.
  std::string text() { return message_head(msg()); }
};

// The trap took the expected message (somewhere among its messages), or with none expected took
// nothing; the failure shows the first message taken.
inline ::testing::AssertionResult took_as_expected(const TakingTrap &trap, const char *message) {
  const bool ok = message ? trap.took(message) : trap.messages.empty();
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "took: " << (trap.messages.empty() ? "(nothing)" : trap.messages[0]);
}
