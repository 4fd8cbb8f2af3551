// Class waterfall allocation: inside a class tree with WATERFALL settings, principal allocated
// to a class beyond its balance is collected and handed to other classes by the tree's rules
// (SUBORD: offered to the next subclass first; SHARE: re-spread over the whole subtree; UP:
// passed to the level above), and a root list runs the procedure per root. Only the classes'
// principal allocations move; no cash moves here.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_WATERFALL_GROUND[]; // "HANDLE_WATERFALL: ground class must be CLASSWTF_RULES"
extern const char CMO_MSG_WATERFALL_LEFT[];   // "Month (%d): waterfall allocation $%.2f left in ..."

// DISTRIB_WATERFALL modes of the free balance.
enum : int32_t { CMO_WTF_FREE_PRINCIPAL = 1, CMO_WTF_FREE_BALANCE = 2 };

// The class's free balance: mode 1 its allocation, mode 2 its balance less its allocation,
// other modes 0.
double get_waterfall_freebal(cmop deal, classp c, int32_t mode);
// Takes the amount out of the class's allocation (a negative amount gives back).
void collect_waterfall(cmop deal, classp c, double amount);
// Allocates as much of `amount` as the class and its subtree can take, in proportion to the
// subclasses' free balances; `amount` is lowered by what was allocated.
void distr_waterfall_tree(cmop deal, classp c, double &amount);
// Runs the class's WATERFALL rule on its subtree and returns what it frees for the level above.
double handle_waterfall_tree(cmop deal, classp c);
// Runs a root's waterfall and allocates a remainder below TOLERANCE ROOT_WATERFALL_CLEANUP to
// the root's tree again.
void handle_waterfall_root(cmop deal, classp c);
// Runs every waterfall root: each top class that carries a WATERFALL setting.
void cm_handle_waterfall_roots(cmop deal);
