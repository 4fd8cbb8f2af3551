// Collateral balances of a group: its balance some periods back, its balance at the start of
// the current period, its defeased balance, its partial prepayments to and from the due date,
// and the collateral pseudo tranche that stands for it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The group's balance `months` periods back from the current collateral period (0: the end of
// the current period, 1: its start; a negative count looks ahead). A pure-IO group reads its
// notional balance. A balance of exactly 0 before the first period gives cell 0, the starting
// balance.
double cm_coll_bal_lagmon(cmop deal, int32_t groupno, int32_t months);
// The defeased balance `months` periods back, read the same way.
double cm_coll_bal_defeased(cmop deal, int32_t groupno, int32_t months);
// The balance at the start of the current period; before the first period, when that is 0, the
// end balance plus the period's total principal and net loss.
double cm_coll_prev_bal(cmop deal, int32_t groupno);
// Partial prepayments to the due date (`to_due` set) or from it, `months` periods back (cell 0
// for a period before it); 0 when the group has no such vector.
double cm_coll_part_prepay_lagmon(cmop deal, int32_t groupno, int32_t to_due, int32_t months);
// The group's collateral pseudo tranche: the first tranche of a collateral kind (4, 14, 100 and
// above) whose first block lies in the group; NULL when there is none.
trp cm_groupno_to_collat_trp(cmop deal, int32_t groupno);
