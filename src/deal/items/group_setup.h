// Creation, sizing and removal of the deal's collateral groups. The deal reaches every group by
// its number through `v_groups`; `cm_setup_group` makes a group when its number is first met and
// brings its per-period vectors to the deal's current vector size, `cm_remove_group` drops one.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// Group numbers of a deal file go up to 255, those of any other source up to 383.
constexpr int32_t CMO_GROUP_LIMIT_DEAL_FILE = 256;
constexpr int32_t CMO_GROUP_LIMIT = 384;

// Bits of the deal's coll_need_flags: what the deal's formulas and settings need of the
// collateral runs. Some decide which group vectors exist and what the groups collect
// (COLL_NET_LIFECAP, COLL_REMTERM, the payment-in-kind items, the writedown and defeased-balance
// items, an unmodified rate, XRS_IO_RATE, the coupon-cap shortfall items, N_UNITS, WAL_PRINC); the
// expression front end sets most of them, the loan-data list the defeased-balance bit.
enum : uint32_t {
  CMO_COLL_SYM_NET_LIFECAP = 0x1,
  CMO_COLL_SYM_REMTERM = 0x2,
  CMO_COLL_SYM_PIK = 0x4, // PIKBAL, PIKAMT or PIKPMT
  CMO_COLL_SYM_END_NETRATE = 0x8,
  CMO_COLL_SYM_WRITEDOWNS = 0x40, // writedown items: the groups collect the writedown vectors
  // LOAN_UNMODIFIED or COLL_UNMODIFIED, or USE_UNMODIFIED_COUPON_FOR_OPTINT or
  // USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO.
  CMO_COLL_SYM_UNMODIFIED = 0x80,
  CMO_COLL_SYM_XRS_IO_RATE = 0x100,     // XRS_IO_RATE of COLL_UNMODIFIED or COLL_MODIFIED
  // Defeased-balance items; also set by a loan-data DEF_STAT "F", whose loan counts as defeased.
  CMO_COLL_SYM_DEFEASED = 0x200,
  CMO_COLL_SYM_END_XRS_IO_RATE = 0x400, // END_XRS_IO_RATE of the same (set with 0x100)
  CMO_COLL_SYM_FORBEARANCE = 0x800,     // a forbearance attribute of the LOAN family
  CMO_COLL_SYM_UNADVANCED_INTLOSS = 0x1000,
  CMO_COLL_SYM_COUPON_CAP_SHORT = 0x2000, // COUPONCAPSHORT, REPAY_COUPONCAPSHORT
  CMO_COLL_SYM_ADVANCED_PRINC = 0x4000,
  CMO_COLL_SYM_N_UNITS = 0x8000,
  CMO_COLL_SYM_WAL_PRINC = 0x10000,
};

extern const char CMO_MSG_GROUP_NO_LIMIT[];   // "Group no %d exceeds max possible # of GROUPS - %d"
extern const char CMO_MSG_GROUP_AFTER_PARSE[]; // "For deal %.200s new group %d could not be ..."

// Returns group n, creating it (and the table's slots up to n) when its slot is empty, and makes
// every per-period vector of the group exist at the deal's current size. A number above the
// limit, or a number that would grow the table once the group tree is final, is a fatal error;
// when an error trap takes it, NULL is returned and nothing changed.
group *cm_setup_group(cmop deal, int32_t n);
// Sets every group that exists up again, in group-number order (the deal's first ARM pool).
void cm_setup_existing_groups(cmop deal);

// Grows the group table to hold group numbers up to `capacity` (max_groupno becomes at least
// that); the new slots stay empty and the highest group number is unchanged.
void cm_reserve_group_slots(cmop deal, int32_t capacity);

// The group depends on index `index` (one of the deal's numbers; others are ignored): each
// number once in gp_index_deps, and a number this adds gets a private copy of `name` (NULL: "")
// in its slot of gp_index_dep_names.
void cm_add_group_index_dep(cmop deal, group *g, int32_t index, const char *name);

// Frees group n (1 to top_groupno; group 0 is never removed) and lowers top_groupno past the
// empty slots below a removed highest group. A number out of range, no table or an empty slot
// does nothing. max_groupno stays, so the table keeps its size.
void cm_remove_group(cmop deal, int32_t n);
