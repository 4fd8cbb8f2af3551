// Rolling an adjustable-rate pool forward (its reset counters and its coupon), and the
// collateral fix-up of a child deal that backs its parent: the child is parsed again as of the
// top deal's first update month, its pool lines of that time are aged to the present and given
// the present factors, and forbearance lines are spread over the pools of their group.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pi_arm;
struct pool;

void cm_adjust_arm_tillreset(cmop deal, pi_arm *arm, int32_t months);
void cm_adjust_arm_coupon(cmop deal, pool *pip, int32_t months);
// Parses the child deal once more for the deal, with the settings the deal holds at the call
// (the child-deal layer's parse); NULL when the parse stopped and its error came back.
using cm_child_reparse_fcn = cmop (*)(cmop deal, cmop child);
// Sets the child's collateral up again from its fixed lines (the child-deal layer's set-up: note
// associations, clustering, terms and vectors); `had_balloons` tells whether the child had
// balloon loans before the fix-up.
using cm_child_collat_setup_fcn = void (*)(cmop deal, cmop child, bool had_balloons);
// The child-deal layer's part of the fix-up.
struct cm_child_fixup_hooks {
  cm_child_reparse_fcn reparse = nullptr;
  cm_child_collat_setup_fcn setup = nullptr;
};
// The fix-up of the child's collateral for the deal's pool line `ref`: the child is re-parsed
// through `hooks.reparse` as of the top deal's first update month; the child's views of its
// lines are dropped and the re-parse's collateral marks and loan-data names carried over; the
// chains are fixed from it and the child's collateral set up again through `hooks.setup`. The
// re-parsed child is freed with the lines put aside, on every way out. A missing hook stops the
// fix-up with "Re-parse of child deal <name> is not supported yet" or "Collateral set-up after
// the fix-up of child deal <name> is not supported yet" before any line changes hands.
void cm_fix_tax_collat(cmop deal, cmop child, pool *ref, const cm_child_fixup_hooks &hooks);
// The fix-up's chain step: walking both chains in step, each re-parsed line's loan data are
// handed over to the child (its names must be the child's already); a re-parsed line fixed from
// the current one takes its place (a current line that backs a child deal keeps its own), forbearance lines
// are spread over their group; the lines put aside go to the re-parsed child. A set-aside loan
// goes with the deal whose new chain keeps one of its note pools, the others with the re-parsed
// child. A count mismatch is fatal after the chains are rebuilt.
void cm_fix_tax_collat_chains(cmop deal, cmop child, cmop reparsed, pool *ref);
void cm_fix_tax_collat_1pool(cmop deal, cmop child, pool *ref, pool *r, pool *c);
void cm_fix_tax_collat_forbear_1grp(cmop deal, pool *ref, pool *kept, int32_t groupno,
                                    double amount);
