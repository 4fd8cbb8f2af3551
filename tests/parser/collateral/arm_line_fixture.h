// Test support for the ARM items of collateral lines: a deal whose environment knows the
// built-in index names, a pool "P1" whose terms are unset as the line parser leaves them before
// the keywords, and one keyword pass over a text of the given line kind.
#pragma once

#include "deal/items/group_setup.h"
#include "support/message_head.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "deal/items/pool_record.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_vectors.h"
#include "parser/collateral/line_pool.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"

// Index numbers of the built-in list that the tests name.
constexpr int32_t kLibor1mo = 0;
constexpr int32_t kLibor6mo = 2;
constexpr int32_t kCmt1yr = 5;

struct ArmLine : FrontDeal {
  pool *pip = nullptr;
  int32_t prefund_kind = 2;

  explicit ArmLine(const char *text, int32_t level = 0, uint8_t file_kind = CMO_PARSE_DEAL_FILE)
      : FrontDeal(text, level) {
    deal.rec_file_kind = file_kind;
    cm_set_tolerance_defaults(&deal);
    cm_setup_group(&deal, 0); // the completion adds the pool to its group
    pip = new_line_pool(&deal);
    cm_alloc_cmo_vindex_info(&deal); // the records that index registration marks
  }
  ~ArmLine() {
    cm_free_pip(&deal, pip);
    cm_free_cmo_vindex_info(&deal);
  }

  // One dispatcher call over the text (mode as cm_pars_pool_keywords); the jump value, 0 if none.
  int run(int32_t mode = CMO_PK_MODE_PLAIN, int32_t line_kind = 'M', int is_new = 1,
          pool *prev = nullptr, const int32_t *allowed = nullptr) {
    return land([&] {
      cm_pars_pool_keywords(&deal, &pip, 0, is_new, prev, line_kind, allowed, nullptr, nullptr,
                            &prefund_kind, mode);
    });
  }
  // Sets the text of a further pass over the same pool.
  void next(const char *text) { set(text); }

  // The n-th record of the pool's ARM chain (0: pi_armp); NULL when the chain is shorter.
  pi_arm *arm(int n = 0) const {
    pi_arm *a = pip->pi_armp;
    while (a && n-- > 0) a = a->piarm_next;
    return a;
  }
  std::string text() { return message_head(msg()); }
};

// The first message the trap took is `expected`; with NULL the trap took none.
inline void expect_first_message(const TakingTrap &trap, const char *expected,
                                 const std::string &label) {
  if (!expected) {
    EXPECT_TRUE(trap.messages.empty()) << label << ": " << trap.messages[0];
    return;
  }
  ASSERT_FALSE(trap.messages.empty()) << label;
  EXPECT_EQ(trap.messages[0], expected) << label;
}
