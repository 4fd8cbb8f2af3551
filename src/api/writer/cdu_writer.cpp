// The whole-file update writer `ocmo_write_cdu`: the frame of an update file (first line, as-of
// line, legend, deal size, tranche factors, the deal-level records, the tranche variance check,
// the collateral section, the balance summary and the variance footer), the output file and the
// caller hook.
//
// A file that the writer opens itself is written under a temporary name beside the update file
// and renamed into place only once the footer is written: a failed write removes the temporary
// file and leaves any earlier update file of the month as it was, so that no reader ever finds a
// half-written update file.
//
// An update file states the deal as of its update month. A cash-flow run leaves the blocks,
// credit balances, expenses and the rest of the deal's current state at the run's end; the
// writer puts the deal back at the state the run started from (the update month's, as the deal
// stood after its opening) before it writes, through the run's own initialisation. The results
// the run stored stay, so that the distribution tables still carry its statistics. A forecasted
// file is written where its run stopped.
//
// The footer comment is followed by the CDU VARIANCE record that the update-file reader of this
// library requires as the file's last record, with the same amount and the kind the footer
// names; without it the reader refuses the file as incomplete.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_blocks.h"
#include "api/writer/cdu_collateral_section.h"
#include "api/writer/cdu_credit_record.h"
#include "api/writer/cdu_dist_tables.h"
#include "api/writer/cdu_expense_records.h"
#include "api/writer/cdu_hedge_records.h"
#include "api/writer/cdu_irr_balances.h"
#include "api/writer/cdu_misc_record.h"
#include "api/writer/cdu_optredeem.h"
#include "api/writer/cdu_tranche_factors.h"
#include "api/writer/cdu_trigger_records.h"
#include "api/writer/cdu_write_state.h"
#include "clock/deal_clock.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/driver/update_frames.h"
#include "parser/lexer/keywords.h"
#include "payment/period/run_init.h"
#include "deal/record/deal_alloc.h"
#include "util/alloc.h"
#include "util/calendar.h"
#include "util/case_files.h"

const char CMO_MSG_WCDU_CANT_CREATE[] = " -- can't create! check the disk";
const char CMO_MSG_WCDU_NOT_SUPPORTED[] = "Update-file %s are not supported yet";

namespace {

// The name prefixes of deals built from agency pool data.
const char *const kPoolDealPrefixes[] = {"G#", "M#", "D#", "C#", "F#", "Q#", "P#", "S#", nullptr};

bool pool_deal_name(const char *name) {
  for (const char *const *p = kPoolDealPrefixes; *p; ++p)
    if (std::strncmp(name, *p, 2) == 0) return true;
  return false;
}

// The output file: opened under a temporary name, renamed into place by commit(), removed on
// every other way out.
struct cdu_output_file {
  std::string final_name, temp_name;
  FILE *fp = nullptr;
  ~cdu_output_file() {
    if (fp) std::fclose(fp);
    if (!temp_name.empty()) std::remove(temp_name.c_str());
  }
  bool commit() {
    const bool closed = std::fclose(fp) == 0;
    fp = nullptr;
    if (!closed || std::rename(temp_name.c_str(), final_name.c_str()) != 0) return false;
    temp_name.clear();
    return true;
  }
};

// Opens <dir>/<yymm>/<deal>.CDU (lower-cased as every file of the library) under its temporary
// name, making the missing directories once when the first open fails.
void open_output(cdu_write_state &w, const char *cdu_dir, cdu_output_file &file) {
  const char *dir = cdu_dir ? cdu_dir : (w.deal->cdu_dir ? w.deal->cdu_dir : "");
  const std::string name = cdu_format("%s%c%4.4d%c%s.CDU", dir, '/', w.yymm, '/',
                                      w.deal->deal_name.c_str());
  file.final_name = locase_file_name(name.c_str());
  file.temp_name = file.final_name + cdu_format(".tmp%ld", static_cast<long>(getpid()));
  file.fp = std::fopen(file.temp_name.c_str(), "wb");
  if (!file.fp) {
    orvexsys_try_mkdirs(file.final_name.c_str(), cmo_ctx(w.deal));
    file.fp = std::fopen(file.temp_name.c_str(), "wb");
  }
  if (!file.fp) {
    file.temp_name.clear();
    const std::string message = name + CMO_MSG_WCDU_CANT_CREATE;
    cm_errdie(w.deal, CMO_ERRCHK_FATAL, nullptr, message.c_str(), "", "");
  }
}

void not_supported(cdu_write_state &w, const char *what) {
  cm_errdief(w.deal, CMO_ERRCHK_FATAL, CMO_MSG_WCDU_NOT_SUPPORTED, what);
}

// The deals and deal items whose update-file records are not written yet: the first one met is
// named, so that a file never leaves them out unseen. Returns false when one was raised.
bool check_supported(cdu_write_state &w, ocmo_cdu_update_fcn update_fcn) {
  const cmo *d = w.deal;
  const char *missing = nullptr;
  if (w.update_date <= 0) missing = "records of deals without an update month";
  else if (update_fcn) missing = "tranche-update captures";
  else if (w.legend.cda) missing = "sections of CDA collections";
  else if (cm_wcdu_wide_category(w.h->ocmo_deal_category))
    missing = "records of deals of the wide categories (WL, AGENCY_CREDIT and the like)";
  else if (pool_deal_name(d->deal_name.c_str())) missing = "records of agency pool deals";
  else if (w.variance_kind == CMO_CDU_VARIANCE_AUTO ||
           w.variance_kind == CMO_CDU_VARIANCE_NOTIONAL ||
           w.variance_kind == CMO_CDU_VARIANCE_EECOL)
    missing = "reported block values (variance kinds AUTO, NOTIONAL and EECOL)";
  else if (w.h->ocmo_pmt_to_pmt_mode) missing = "records of deals paid payment by payment";
  else if (cm_wcdu_expenses_have_reported_paid(w.deal)) missing = CMO_MSG_WCDU_REPORTED_PAID;
  else if (const char *hedges = cm_wcdu_hedges_unsupported(d)) missing = hedges;
  if (!missing) return true;
  not_supported(w, missing);
  return false;
}

// Whether a run has moved the deal off the state its opening left: a run was started on the
// handle, or the deal's clock stands past the run's first period (a run that failed puts the
// handle's stage back, not the deal).
bool moved_by_a_run(const OCMO *h, const cmo *deal) {
  constexpr int32_t kStageOpened = 1;
  return h->ocmo_run_stage > kStageOpened || deal->curper != deal->clock.startper;
}

// A deal a run has moved goes back to the state the run started from (the run's initialisation
// without known periods, as after the opening). A forecasted file ("FORECASTED_CDU") states the
// month its run stopped at: that deal stays where the run left it.
void restore_update_month(cdu_write_state &w) {
  if (!w.legend.forecast && moved_by_a_run(w.h, w.deal)) cm_payinit(w.deal, 0);
}

void set_up(cdu_write_state &w, OCMO *h, FILE *fp, const char *legend, ocmo_cdu_hook_fcn hook) {
  w.h = h;
  w.deal = h->ocmo_cmop;
  w.out = cdu_sink{w.deal, fp, nullptr};
  w.hook = hook;
  w.legend = ocmo_process_legend(legend);
  w.variance_kind = w.deal->hdr.cdu.cmo_cdu_variance_kind;
  const bool notional = w.variance_kind == CMO_CDU_VARIANCE_NOTIONAL ||
                        w.variance_kind == CMO_CDU_VARIANCE_EECOL;
  w.full_check = !notional && !w.legend.xrs_frac && !w.legend.forecast;
  w.portfolio = notional || !w.deal->hdr.payrules_seen;
  w.no_distr = notional;
  // The update month: the one the deal's state stands at, else the latest one read.
  const cmo_clock &c = w.deal->clock;
  w.update_date = c.cur_cdu_date    ? c.cur_cdu_date
                  : c.latest_cdu_date ? c.latest_cdu_date
                                      : c.issue_cdu_date;
  w.yymm = conv_yyyymmdd_to_yymm(w.update_date);
  w.next_paydate = cm_wcdu_next_paydate(w.deal, w.update_date);
  for (const block *b = w.deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (!b->blk_outside_of_deal) w.size += b->blk_origbal;
}

// The first line, the information-only question, the as-of line and the comments after it.
// Returns whether the information-only question was asked.
bool header(cdu_write_state &w, const char *legend, int32_t &info_only) {
  const int32_t version = 8;
  std::string line = cdu_format("! %s.CDU  Version %d ", w.deal->deal_name.c_str(), version);
  line.resize(line.size() + 4096, '\0');
  w.ask("PARTIAL_CDU:", line.data());
  line = line.c_str();
  if (w.portfolio) line += " PORTFOLIO";
  line.resize(line.size() + 4096, '\0');
  w.ask("CKEY:", line.data());
  w.out.put(std::string(line.c_str()) + "\n");
  info_only = 0;
  const bool asked = w.portfolio && w.deal->portfolio != "INFO_ONLY" && w.deal->hdr.payrules_seen;
  if (asked) w.ask("INFO_ONLY_RUN:", &info_only);
  const int32_t coll_paydate = cm_cdu_date_to_coll_paydate(w.deal, w.update_date);
  const int32_t determ = cm_coll_paydate_to_determdate(w.deal, coll_paydate);
  const long asof = w.deal->hdr.cdu.asof_date2;
  const char *info = info_only ? "" : "NOT_INFO_ONLY ";
  const long today = today_yyyymmdd();
  const char *dated = "as of %ld (%ld) Determination %ld %sGenerated on %ld\n!\n";
  if (asof == 99999999)
    w.out.putf(dated, static_cast<long>(w.update_date),
               static_cast<long>(determ > coll_paydate ? determ : coll_paydate),
               static_cast<long>(coll_paydate), info, today);
  else if (asof > 0)
    w.out.putf(dated, static_cast<long>(w.update_date), asof, static_cast<long>(coll_paydate),
               info, today);
  else
    w.out.putf("as of %ld %sGenerated on %ld\n!\n", static_cast<long>(w.update_date), info, today);
  if (info_only) w.out.put("! PORTFOLIO_STRING \"INFO_ONLY\"\n!\n");
  if (legend && *legend)
    w.out.putf(std::strcmp(legend, "FORECASTED_CDU NO_CHECK") == 0 ? "! %s\n!\n" : "!! %s\n!\n",
               legend);
  w.out.putf("!  Deal size: %15.2f\n!\n", w.size);
  return asked;
}

// The tranche factors, the outstanding deal balance and the distribution tables or, without
// them, the groups' original balances.
void tranche_records(cdu_write_state &w) {
  w.deal_bal = ocmo_write_cdu_reported_deal_bal(w);
  ocmo_write_cdu_tfac(w);
  if (w.variance_kind == CMO_CDU_VARIANCE_FLASH)
    w.out.put("!\n! FLASH Agency Tranche Factors\n!\n");
  else
    w.out.putf("!\n!  Outstanding deal balance = $%.2f\n", w.deal_bal);
  if (!w.no_distr) {
    int32_t flag = 0;
    w.ask("NODISTR:", &flag);
    w.no_distr = flag != 0;
  }
  if (!w.no_distr) {
    cm_wcdu_write_dist_tables(w);
    return;
  }
  for (int32_t g = 0; g <= w.deal->top_groupno; ++g) {
    const group *gp = cm_group_at(w.deal, g);
    if (!gp || gp->gp_kind == CMO_GROUP_XRS || gp->gp_kind == CMO_GROUP_XRS_WACIO) continue;
    if (gp->gp_orig_bal > 0.0)
      w.out.putf(" COLLAT_ORIGBAL %s %.2f\n", cm_entity_name(w.deal, CMO_ENTITY_GROUP, g).c_str(),
                 gp->gp_orig_bal);
  }
  w.out.put("!\n");
}

// The interest-only collateral groups: by number, or by name in double quotes; NONE without.
void interest_only_groups(cdu_write_state &w) {
  std::string line = " COLLAT_GROUPS INTEREST_ONLY";
  bool any = false;
  for (int32_t g = 0; g <= w.deal->top_groupno; ++g) {
    const group *gp = cm_group_at(w.deal, g);
    if (!gp || gp->gp_pure_io != CMO_GP_PURE_IO_WACIO) continue;
    any = true;
    const char *name = cm_longname(&gp->gp_name);
    line += name && *name ? cdu_format(" \"%s\"", name) : cdu_format(" %d", g);
  }
  if (!any) line += " NONE";
  w.out.put("ifdef #_CMOVER_3.1a2 _\n" + line + "\n!\n");
}

// The groups' delinquency availability codes, loan-level and aggregate.
void delinquency_codes(cdu_write_state &w) {
  const std::vector<cmo_delinq_avail> &codes = w.deal->hdr.delinq_avail_codes;
  const char *const words[2] = {"LOANLEVEL", "AGGREGATE"};
  for (int32_t g = 0; g <= w.deal->top_groupno && g < static_cast<int32_t>(codes.size()); ++g) {
    if (!cm_group_at(w.deal, g)) continue;
    for (int k = 0; k < 2; ++k) {
      if (codes[g][k] <= 0) continue;
      const std::string prefix = w.context_prefix(g);
      w.out.putf("%s DELINQ_AVAIL_CODE %s %s = %d\n", prefix.c_str(), words[k],
                 cm_entity_name(w.deal, CMO_ENTITY_GROUP, g).c_str(), codes[g][k]);
    }
  }
}

// The deal's user strings between two "!" lines, one DEAL_USERSTR record each; nothing when the
// deal has none. The update reader keeps each text once, so restating them adds none.
void ocmo_prt_deal_userstr(cdu_write_state &w) {
  const std::vector<std::string> &texts = w.deal->hdr.deal_userstrs;
  if (texts.empty()) return;
  w.out.put("!\n");
  for (const std::string &text : texts) w.out.putf("DEAL_USERSTR \"%s\"\n", text.c_str());
  w.out.put("!\n");
}

// The deal-level records from the delinquency losses to the trigger records, as far as the deal
// has them (check_supported refused the others).
void deal_records(cdu_write_state &w) {
  w.out.put("!\n");
  cm_wcdu_write_blocks(w);
  cm_wcdu_write_credits(w);
  cm_wcdu_write_expenses(w);
  cm_wcdu_write_irr_balances(w);
  interest_only_groups(w);
  ocmo_write_cdu_hedge_info(w);
  w.out.put("!\n"); // group loan-status tables
  if (w.deal->hdr.mega_is_wavg) w.out.put("MEGA_IS_WAVG\n");
  char shelf[4096] = {};
  w.ask("SHELF_FOR_LOANATTR:", shelf);
  if (shelf[0])
    w.out.putf("IFDEF #CMOVER_3.0G1 \n    DEFINE SETTINGS SHELF_FOR_LOANATTR %s\n!\n", shelf);
  delinquency_codes(w);
  if (!w.legend.collar_word.empty())
    w.out.putf("!\n! COLLARS WANTED %4.4d %s\n!\n", w.yymm, w.legend.collar_word.c_str());
  else
    w.out.put("!\n");
  if (w.deal->items.records.n_optredeems > 0) ocmo_write_optredeem(w);
  ocmo_prt_deal_userstr(w);
  cm_wcdu_write_misc_section(w);
  cm_wcdu_write_triggers(w);
}

// The footer comment and the variance record after it.
void footer(cdu_write_state &w) {
  const char *kind = cmo_cdu_variance_kinds[w.variance_kind];
  const double shown = std::fabs(w.variance) < 0.005 ? 0.0 : w.variance;
  std::string record;
  if (w.legend.collat_scaled) {
    w.out.put("!\n! CDU variance = $0.00    COLLAT_SCALED\n");
    record = " CDU VARIANCE 0.00 COLLAT_SCALED\n";
  } else if (!w.deal->hdr.payrules_seen) {
    w.out.putf("!\n! CDU variance = $%.2f   NORULE\n", shown);
    record = cdu_format(" CDU VARIANCE %.2f NORULE\n", shown);
  } else if (w.max_pct >= 0.0) {
    const char *name = w.max_pct_trno >= 0
                           ? cm_longname(&w.deal->items.cmo_vtranches[w.max_pct_trno]->t_name)
                           : "";
    w.out.putf("!\n! CDU variance = $%.2f MAX_TRANCHE_PCT %s %f\n", shown, name, w.max_pct);
    record = cdu_format(" CDU VARIANCE %.2f %s MAX_TRANCHE_PCT \"%s\" %f\n", shown, kind, name,
                        w.max_pct);
  } else {
    w.out.putf("!\n! CDU variance = $%.2f\n", w.variance);
    record = cdu_format(" CDU VARIANCE %.2f %s\n", w.variance, kind);
  }
  w.out.put(record);
}

void write_file(cdu_write_state &w, const char *legend) {
  int32_t info_only = 0;
  const bool asked = header(w, legend, info_only);
  tranche_records(w);
  deal_records(w);
  cm_wcdu_tranche_variance(w);
  w.ask("COLLAT:", w.h);
  w.ask("CDUSCHED:", w.out.fp);
  w.ask("IDXSET:", nullptr);
  // FLASH factors stand for the blocks: the deal balance is the blocks' and nothing varies.
  if (w.variance_kind == CMO_CDU_VARIANCE_FLASH) {
    w.deal_bal = w.block_bal;
    w.variance = 0.0;
    w.max_pct = 0.0;
  }
  w.ask("LSCHED:", w.out.fp);
  w.ask("PCHTBL:", w.out.fp);
  cm_wcdu_collateral_section(w);
  footer(w);
  if (asked && !info_only) w.ask("CDU_PORT_STR:", w.out.fp);
  w.ask("CDU_DEAL_COMMENT_STR:", w.out.fp);
}

} // namespace

extern "C" OCMO_API int32_t ocmo_write_cdu(OCMO *ocmop, FILE *fp, const char *cdu_dir,
                                           const char *legend, ocmo_cdu_update_fcn update_fcn,
                                           ocmo_cdu_hook_fcn hook) {
  return ocmo_entry(ocmop, "OCMO_WRITE_CDU", [&] {
    cdu_write_state w;
    set_up(w, ocmop, fp, legend, hook);
    if (!check_supported(w, update_fcn)) return;
    restore_update_month(w);
    cdu_output_file file;
    if (!fp) {
      open_output(w, cdu_dir, file);
      if (!file.fp) return;
      w.out.fp = file.fp;
    }
    write_file(w, legend);
    if (file.fp && !file.commit()) {
      const std::string message = file.final_name + CMO_MSG_WCDU_CANT_CREATE;
      cm_errdie(w.deal, CMO_ERRCHK_FATAL, nullptr, message.c_str(), "", "");
    }
  });
}
