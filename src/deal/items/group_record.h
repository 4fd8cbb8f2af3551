// The collateral group record as far as the look-ups, the membership tests and the argument
// parser read and mark it: number, name, subset kind, ground flags, constituent groups,
// membership and exclusion formulas, association table, note association names, and the marks
// that formulas set. The group declarations and the collateral set-up fill the rest of the record
// when they are built.
//
// The record is plain: its vectors and formulas belong to the deal and are released by its
// teardown, so the pointers here only refer.
#pragma once

#include <cstdint>

#include "deal/runstate/groups.h"
#include "deal/items/item_name.h"

struct cmo_oc_struct;

// Subset kinds of a group.
enum : int8_t {
  CMO_GROUP_ORDINARY = 0,
  CMO_GROUP_SUBSET = 1,
  CMO_GROUP_XRS = 2,
  CMO_GROUP_XRS_WACIO = 3,
  CMO_GROUP_PNOTE = 4,
  CMO_GROUP_PNOTE_MAIN = 5,
  CMO_GROUP_PNOTE_TRUST = 6,
  CMO_GROUP_HMBS = 7,
};

struct group {
  int32_t g_no = 0;                // group number (0: the deal's whole collateral)
  cmo_itemname g_name;             // empty when the group has no name
  int8_t g_subset_kind = CMO_GROUP_ORDINARY;
  int8_t g_ground = 0;             // bit value 1: pools added directly; 2: declared GROUND
  int16_t g_nconst = 0;            // constituent groups
  int16_t *g_vconst = nullptr;
  char *g_member_expr = nullptr;   // SUBSET FORMULA (expression handle); NULL on ordinary groups
  char *g_exclude_expr = nullptr;  // EXCLUDE_WHEN (expression handle); may be NULL
  uint8_t *g_assoc = nullptr;      // per group number; bit value 2: that group lies below
  char **g_note_names = nullptr;   // quoted names after PNOTE, PNOTE_MAIN or PNOTE_TRUST
  int32_t g_n_note_names = 0;
  cmo_oc_struct *g_oc = nullptr;   // the group's OC structure, when it has one
  uint8_t g_optredeem_mark = 0;    // an optional redemption targets it: largest target kind + 1
  // Marks set by formulas.
  uint8_t shift_used = 0;          // SHIFT% names the group
  uint8_t um_used = 0;             // COLL_UNMODIFIED names the group
  uint8_t avg_hist_used = 0;       // AVG_COLL needs the group's history
  // The pass-through rate of the group's collateral, when it has one (group_rates.h).
  uint8_t gp_pass_thru_kind = 0;   // set: gp_pass_thru_rate holds the rate
  double gp_pass_thru_rate = 0.0;  // percent
  group_run run{};                 // run state (deal/runstate/groups.h)
};

// A group with either ground bit is a ground group.
inline bool cm_group_is_ground(const group *g) { return (g->g_ground & 3) != 0; }
