// Group loan status during a run: each collateral group keeps thirteen months of loan-status
// records (slot 0 the current month, slot k the month k back) in its run record
// (`group_run::gp_loanstat`). The period step shifts every group's history by one month and
// puts a record of the period in front; the run start clears the history and seeds it from the
// update file or from the period-0 delinquencies, as the caller's assumptions ask.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;
struct loanstat;
struct cmo_loanstat_bucket;

// The status rows of a loan-status record that the run fills (loanstat_namelist order).
enum : int32_t {
  CMO_LSTAT_CURRENT = 0, // "00"
  CMO_LSTAT_30 = 1,
  CMO_LSTAT_60 = 2,
  CMO_LSTAT_90 = 3,
  CMO_LSTAT_SOLD_REO = 7,
  CMO_LSTAT_180 = 13,
};

// Historical-delinquency settings of the caller's assumptions (`cfa_use_hist_delinq`).
constexpr int32_t CMO_HIST_DELINQ_UPDATE_FILE = 1; // the update file's records
constexpr int32_t CMO_HIST_DELINQ_VECTORS = 2;     // built from the delinquency vectors

// A new loan-status record of the group's current period, built from its balance, its
// scheduled payment and net loss, and its delinquency vectors (the group's and each XRS
// band's delinquent-balance vector and 30/60/90-day vectors). The caller owns the record.
loanstat *cm_make_cur_group_loanstat(cmop deal, group *g);

// A new loan-status record copied from an update-file table of the group (14 rows, no
// per-state vectors); NULL for no table.
loanstat *cm_copy_update_loanstat(cmop deal, const cmo_loanstat_bucket *table);

// Once a period: every group's history moves one month back (the 12-month record leaves it)
// and slot 0 receives the period's record: built, or with the closing-schedule flag copied from
// the group's current update-file table (empty when the group has none).
void cm_update_group_loanstat(cmop deal);

// Run start: every group's loan count (gp_nloans) becomes the pools its tree holds
// (gp_npools_tree) and its thirteen records are freed; from the latest update, setting 1 copies
// the update file's thirteen tables and setting 2 builds the current record.
void cm_init_group_loanstat(cmop deal, int32_t use_latest_update);
