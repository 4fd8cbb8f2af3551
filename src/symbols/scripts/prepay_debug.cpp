// The PREPAY script debug file and the debugger trace of stored values. The file and its state
// live on the top deal, so that the loans of every child deal of the tree write to one file.
#include "symbols/scripts/prepay_debug.h"

#include <cstdio>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "util/case_files.h"

const char CMO_PREPAYSCRIPT_DEBUG_FILE[] = "c:/temp/PrepayScriptDbg.txt";

namespace {

const char kCantOpen[] =
    "CM_DBG_PREPAYSCRIPT_OUT: Unable to open PrepayScript debugging output file %s";

const char *bit_text(int32_t code, int32_t bit, const char *text) {
  return code & bit ? text : "";
}

// The open debug file of the top deal, opened with its header on first use; NULL when the open
// failed and the error came back.
std::FILE *debug_file(cmop deal, cmop top) {
  cmo_prepay_script_fields &s = top->pps;
  if (s.prepayscript_debug_file) return s.prepayscript_debug_file;
  s.prepayscript_debug_file = locase_fopen(CMO_PREPAYSCRIPT_DEBUG_FILE, "w");
  if (!s.prepayscript_debug_file) {
    cm_errdief(deal, 0, kCantOpen, CMO_PREPAYSCRIPT_DEBUG_FILE);
    return nullptr;
  }
  const int32_t code = s.prepayscript_debug_code;
  std::fprintf(s.prepayscript_debug_file, "PrepayScript Debug Output.  Debug code=%d (%s%s%s)",
               code, bit_text(code, CM_PPSDBG_STORED, "Show prepay/loss calc,"),
               bit_text(code, CM_PPSDBG_VARS, "Show #vars calc,"),
               bit_text(code, CM_PPSDBG_CF, "Show CF$ calc"));
  return s.prepayscript_debug_file;
}

} // namespace

const char *cm_prepay_pool_name(const pool *pip) {
  if (!pip) return "";
  return pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum;
}

void cm_dbg_prepayscript_out(cmop deal, const pool *pip, int32_t period, const char *text) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  cmo_prepay_script_fields &s = top->pps;
  if (s.prepayscript_debug_code == 0) return;
  std::FILE *file = debug_file(deal, top);
  if (!file) return;
  if (pip != s.prepayscript_debug_lastpip) {
    std::fprintf(file, "\n\n Mo  %s loan %s", deal->deal_name.c_str(), cm_prepay_pool_name(pip));
    if (pip && pip->pi_cmop) std::fprintf(file, "  (under %s)", pip->pi_cmop->deal_name.c_str());
    std::fprintf(file, "\n---  ------------------------");
    s.prepayscript_debug_lastpip = pip;
    s.prepayscript_debug_lastper = -1;
  }
  if (period != s.prepayscript_debug_lastper) {
    std::fprintf(file, "\n%3d", period);
    s.prepayscript_debug_lastper = period;
  }
  std::fprintf(file, "  %s", text);
}

void cm_trace_prepay_value(cmop deal, const pool *pip, const mb *block, const char *keyword,
                           double value) {
  const int32_t period = block->mb_workp->fx.w_per;
  if (cm_thread_get_matriarch_cmop(deal)->pps.prepayscript_debug_code & CM_PPSDBG_STORED) {
    char item[96];
    std::snprintf(item, sizeof item, "%s=%11.4f", keyword, value);
    cm_dbg_prepayscript_out(deal, pip, period, item);
  }
  // The deal debugger keeps no period and date windows yet, so a trace cannot tell whether the
  // value falls inside them.
  if (deal->hdr.predefined.dbg_on)
    cm_not_supported(deal, "Deal debugger trace of PREPAY values", "cm_enter_or_expr");
}

void cm_trace_prepay_symvar(cmop deal, scrhdlp h, const char *name, double value) {
  if (!(cm_thread_get_matriarch_cmop(deal)->pps.prepayscript_debug_code & CM_PPSDBG_VARS)) return;
  if (h->args.size() < 2) return;
  const auto *pip = static_cast<const pool *>(h->args[0].v.p);
  const auto *block = static_cast<const mb *>(h->args[1].v.p);
  if (!block || !block->mb_workp) return; // not a run for a loan: no period to file it under
  char item[160];
  std::snprintf(item, sizeof item, "%s=%11.4f", name, value);
  cm_dbg_prepayscript_out(deal, pip, block->mb_workp->fx.w_per, item);
}

void cm_close_prepayscript_debug_file(cmop deal) {
  cmo_prepay_script_fields &s = deal->pps;
  if (s.prepayscript_debug_file) std::fclose(s.prepayscript_debug_file);
  s.prepayscript_debug_file = nullptr;
  s.prepayscript_debug_lastpip = nullptr;
  s.prepayscript_debug_lastper = -1;
}

void cm_debug_prepayscript(cmop deal, pool *, mb *block) {
  if (!(cm_thread_get_matriarch_cmop(deal)->pps.prepayscript_debug_code & CM_PPSDBG_CF)) return;
  if (!block || !block->mb_workp || !block->mb_workp->w_wadp) {
    cm_errdie(deal, 0, nullptr, "CM_DEBUG_PREPAYSCRIPT: wp->w_wadp is NULL", nullptr, nullptr);
    return;
  }
  // The line's end balance adds the amounts the work record holds apart from the balance,
  // which the work record does not name yet.
  cm_not_supported(deal, "PrepayScript debugging", "cash-flow line of a loan period");
}
