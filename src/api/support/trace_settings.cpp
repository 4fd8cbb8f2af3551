// The trace window and switches of the payment steps, and their propagation to child deals.
#include "api/support/trace_settings.h"

#include <cstdlib>

#include "api/ocmo_debug.h"
#include "api/support/deal_tree_walk.h"
#include "deal/errors/errdie.h"

// Turns the five integers of a trace request into a deal's trace settings and hands them down its
// tree. Signs and large thresholds in the arguments carry extra switches, which are stripped off
// before the rest is stored as the trace window. The deal's own record is filled first, because
// the propagation copies from it.
const char CMO_MSG_NULL_DBGINFOP[] = "Internal error CMO_TALK_A_LOT: Null cmo_dbginfop";

namespace {

// The switches encoded above a period number: each threshold, from the highest, sets its switch
// and is taken off the number.
struct encoded_switch {
  int32_t threshold;
  uint8_t cmo_dbginfo::*flag;
};
constexpr encoded_switch kFirstPeriodSwitches[] = {
    {100000, &cmo_dbginfo::dbg_rule_display},
    {10000, &cmo_dbginfo::dbg_define_detail},
    {1000, &cmo_dbginfo::dbg_collat_detail},
};
constexpr encoded_switch kLastPeriodSwitches[] = {{1000, &cmo_dbginfo::dbg_rule_steps}};

// Works only with thresholds in descending order, since each remainder feeds the next test. With
// the first-period table, 101005 sets rule display, leaves 1005, clears define detail, sets
// collateral detail and returns 5.
template <size_t N>
int32_t decode(cmo_dbginfo &d, int32_t value, const encoded_switch (&switches)[N]) {
  for (const encoded_switch &s : switches) {
    d.*s.flag = value >= s.threshold ? 1 : 0;
    if (value >= s.threshold) value %= s.threshold;
  }
  return value;
}

// What a child takes of its parent's settings; the enabled switch only when asked.
void copy_settings(const cmo_dbginfo &from, cmo_dbginfo &to, bool keep_enabled) {
  // The sense is inverted: a true `keep_enabled` leaves the child's own switch alone.
  if (!keep_enabled) to.dbg_enabled = from.dbg_enabled;
  to.dbg_out_fcn = from.dbg_out_fcn;
  to.dbg_expr_entry = from.dbg_expr_entry;
  to.dbg_cash_detail = from.dbg_cash_detail;
  to.dbg_suppressed = from.dbg_suppressed;
  to.dbg_first_per = from.dbg_first_per;
  to.dbg_last_per = from.dbg_last_per;
  to.dbg_first_date = from.dbg_first_date;
  to.dbg_last_date = from.dbg_last_date;
  to.dbg_win2_end = from.dbg_win2_end;
  to.dbg_sched_end = from.dbg_sched_end;
  to.dbg_collat_detail = from.dbg_collat_detail;
  to.dbg_rule_display = from.dbg_rule_display;
  to.dbg_define_detail = from.dbg_define_detail;
  to.dbg_trace_io = from.dbg_trace_io;
  to.dbg_rule_steps = from.dbg_rule_steps;
}

} // namespace

void cmo_propagate_talk_a_lot(cmop deal, int32_t keep_enabled) {
  cm_walk_child_deals(deal, [keep_enabled](cmop parent, cmop child) {
    if (!child->cmo_dbginfop) {
      cm_errdie(child, 0, nullptr, CMO_MSG_NULL_DBGINFOP, "", "");
      return;
    }
    // The source is the immediate parent, not the top deal, so a grandchild gets new settings only
    // if its parent was updated before it.
    copy_settings(*parent->cmo_dbginfop, *child->cmo_dbginfop, keep_enabled != 0);
  });
}

extern "C" {

void cmo_talk_a_lot(cmo *deal, int32_t first_per, int32_t last_per, int32_t first_date,
                    int32_t last_date) {
  if (!deal->cmo_dbginfop) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_NULL_DBGINFOP, "", "");
    return;
  }
  cmo_dbginfo &d = *deal->cmo_dbginfop;
  // The signs must be read here, before std::abs drops them below.
  d.dbg_cash_detail = first_per < 0 ? 1 : 0;
  d.dbg_suppressed = last_per < 0 ? 1 : 0;
  const bool quiet_children = last_date < 0;
  first_per = decode(d, std::abs(first_per), kFirstPeriodSwitches);
  last_per = decode(d, std::abs(last_per), kLastPeriodSwitches);
  d.dbg_enabled = 1;
  d.dbg_expr_entry = d.dbg_silent = 0;
  d.dbg_first_per = first_per;
  d.dbg_last_per = last_per;
  d.dbg_first_date = first_date;
  d.dbg_last_date = std::abs(last_date);
  d.dbg_win2_end = 999;
  d.dbg_sched_end = -1;
  d.dbg_header = 0;
  // A negative `last_date` holds back the propagation only while `pw.copies` is unset.
  if (deal->pw.copies || !quiet_children) cmo_propagate_talk_a_lot(deal, 0);
}

// These three entry points do nothing when called.
void wcmo_open_debug_files(void) {}
void wcmo_close_debug_files(void) {}
void break_check(void) {}

} // extern "C"
