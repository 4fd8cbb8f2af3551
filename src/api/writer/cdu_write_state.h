// What one call of the update-file writer works with: the handle and its deal, the output, the
// caller hook, the legend's options, the flags and dates computed on entry, and the running
// balances that the balance checks and the summary lines compare.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_legend.h"
#include "api/writer/cdu_sink.h"

// The per-group collateral balances have slots for groups 1 to 255.
constexpr int32_t CMO_WCDU_GROUP_SLOTS = 256;

struct cdu_write_state {
  OCMO *h = nullptr;
  cmop deal = nullptr;
  cdu_sink out;
  ocmo_cdu_hook_fcn hook = nullptr;
  cdu_legend legend;
  int32_t variance_kind = 0; // of the update file read last: OK 0 ... EECOL 6
  bool portfolio = false;
  bool full_check = false;
  bool no_distr = false;
  int32_t update_date = 0;   // yyyymmdd, first of the update month
  int32_t yymm = 0;          // the update month
  int32_t next_paydate = 0;  // the deal's pay day in the month after it
  double size = 0.0;         // the deal size: the original balances of the deal's blocks
  // Running balances.
  double deal_bal = 0.0;
  double block_bal = 0.0;
  double collat_bal = 0.0;
  double group_bal[CMO_WCDU_GROUP_SLOTS] = {};
  int32_t top_group = 0;
  // Results of the tranche variance check.
  double variance = 0.0;
  double max_pct = -1.0;
  int32_t max_pct_trno = -1;

  // Calls the hook, when there is one, with the tag (copied into a writable buffer) and the
  // pointer.
  void ask(const std::string &tag, void *pointer, void *third = nullptr) const;
  // The context prefix of a group's record: the hook, asked with "CONTEXSEN:" and a buffer that
  // holds a NUL and the group number, may leave a text there to go before the record.
  std::string context_prefix(int32_t groupno) const;
};

// The wide deal categories (WL, AGENCY_CREDIT, AGENCY_CREDIT_INSURANCE, AGENCY_REPERFORMING).
bool cm_wcdu_wide_category(int32_t category);

// The deal's next payment date after an update month (yyyymm01): the month after it with the
// deal's pay day for that month (a clock segment's own, else the deal's pay day, as the deal
// clock gives it), not the day of the deal's first pay date, which may lie off the regular day.
int32_t cm_wcdu_next_paydate(cmop deal, int32_t update_date);
