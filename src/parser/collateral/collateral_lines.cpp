// Collateral lines into pool records (see parser/collateral/collateral_lines.h): the common head
// of the main kinds (identifier, PRESET keywords, unset terms), the kind's own part, the trailing
// keywords and the line checks, all inside an error frame that frees the line's private copies
// and restores the deal's current pool when an error passes through.
#include "parser/collateral/collateral_lines.h"

#include <cstring>
#include <string>
#include <vector>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/zone_indrefs.h"
#include "deal/input/record_reader.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/line_checks.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_keyword_lists.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/collateral/positional_fields.h"
#include "parser/collateral/raw_collat_text.h"
#include "parser/collateral/reremic_fields.h"
#include "parser/collateral/whole_business_lines.h"
#include "parser/features/loan_dates.h"
#include "parser/features/derivative_assets.h"
#include "parser/features/loan_schedules.h"
#include "parser/features/loan_strats.h"
#include "parser/front/front_state.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_NO_COLLAT_RECORD[] = "unexpected CDI/CDU collat info";
const char CMO_MSG_BAD_LINE_KIND[] = "For loan (%s) - Incorrect collateral record (%.200s) ";
const char CMO_MSG_PRESET_NOT_M_OR_D[] =
    "Only M or D collateral line allowed in OCMOMS_POOL_INFO_CURPER_TBA, buy_collat, "
    "replace_buy_collat or after PRESET collateral line for deal %.200s ";

namespace {

constexpr uint8_t kGroupHoldsReremics = 16;
constexpr uint8_t kGroupHoldsOtherLines = 32;
constexpr int8_t kLineLoandataLevel = 3;
constexpr uint8_t kFicoFlag = 2;

// The loan-data names the deal asked for are registered on its first collateral line; FICO is
// marked.
void register_requested_loandata(cmop deal) {
  std::vector<std::string> &names = deal->coll.req_loandata_names;
  for (const std::string &name : names) {
    const int32_t number = cmo_add_req_loandata(deal, name.c_str(), kLineLoandataLevel);
    if (name != "FICO") continue;
    if (cmo_loandata_entry *e = cmo_loandata_entry_of(deal, number)) e->ld_cluster_flag = kFicoFlag;
  }
  names.clear();
  names.shrink_to_fit();
}

// What one line holds privately: the snapshot of an update line (with its own copy of the first
// ARM step record, whose vectors stay the pool's) and the PRESET text.
struct line_copies {
  cmop deal;
  pool *prev_pip = nullptr;
  std::string preset;

  explicit line_copies(cmop d) : deal(d) {}
  void snapshot(const pool *pip) {
    prev_pip = cmo_alloc_record<pool>(deal);
    if (!prev_pip) return;
    *prev_pip = *pip;
    prev_pip->pi_armp = nullptr;
    if (pip->pi_armp && (prev_pip->pi_armp = cmo_alloc_record<pi_arm>(deal)))
      *prev_pip->pi_armp = *pip->pi_armp;
  }
  void release() {
    if (prev_pip) cmo_release(deal, prev_pip->pi_armp);
    cmo_release(deal, prev_pip);
    preset.clear();
  }
};

// The terms, ages, coupon, fee, balance and factor a line starts from.
void preset_unset(pool *pip) {
  pip->pi_pars_wala = pip->pi_wala = pip->pi_bv_wala = CMO_PI_UNSET_INT;
  pip->pi_remterm = pip->pi_origterm = pip->pi_bv_remterm = CMO_PI_UNSET_INT;
  pip->pi_balloon = pip->pi_prefund_mos = CMO_PI_UNSET_INT;
  pip->pi_wac = pip->pi_servfee = pip->pi_origbal = pip->pi_factor = CMO_PI_UNSET_DBL;
}

struct line_call {
  cmop deal;
  pool **pipp;
  int with_phase;
  int is_new;
  int32_t kind;
  pool **tailpp;
  pool **phasepp;
  line_copies &copies;
  int32_t prefund_kind = 2;
  char *preset_line_at = nullptr; // the line's cursor while the PRESET text is read
  int32_t line_wala = CMO_PI_UNSET_INT; // what the positional fields read
  int32_t line_age = CMO_PI_UNSET_INT;
  int next_current = 0; // an S line's block ended at a record that is now current

  void keywords(const int32_t *allowed, int32_t mode) {
    cm_pars_pool_keywords(deal, pipp, with_phase, is_new, copies.prev_pip, kind, allowed, tailpp,
                          phasepp, &prefund_kind, mode);
  }

  // PRESET: the rest of the line is kept and the next record, an M or D line, is the one read.
  void preset() {
    if (kind != 'M' || !pars_maybe_word(deal, "PRESET")) return;
    pars_skip_blanks(deal);
    copies.preset = deal->rec_cursor;
    const bool read = cm_rdrec_v3(deal, 1, 3, nullptr) == 0;
    const char next = read && deal->rec_buf ? deal->rec_buf[0] : '\0';
    if (next != 'M' && next != 'D') {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PRESET_NOT_M_OR_D, deal->deal_name.c_str());
      return;
    }
    kind = next;
    if (is_new) cm_pip_add_rec_to_raw_collat_string(deal, *pipp);
    deal->rec_cursor = deal->rec_buf;
    skip_past_end_of_tkn(deal);
  }

  void apply_preset() {
    if (copies.preset.empty()) return;
    preset_line_at = deal->rec_cursor;
    deal->rec_cursor = copies.preset.data();
    keywords(allowed_collat_keywords_preset_list, CMO_PK_MODE_UNTIL_WORD);
    deal->rec_cursor = preset_line_at;
    preset_line_at = nullptr;
  }

  void checks(bool only_final) {
    cm_line_check_args a;
    a.pip = *pipp;
    a.prev_pip = copies.prev_pip;
    a.line_kind = kind;
    a.with_phase = with_phase;
    a.is_new = is_new;
    a.tailpp = tailpp;
    a.phasepp = phasepp;
    a.tail = with_phase && tailpp ? *tailpp : nullptr;
    a.phase = with_phase && phasepp ? *phasepp : nullptr;
    a.only_final = only_final;
    a.line_wala = line_wala;
    a.line_age = line_age;
    cm_pars_collat_line_checks(deal, a);
  }

  // A C line: agency, tranche and fraction, its own keyword list to the end of the record, then
  // category, child deal and group; only the final checks follow.
  void reremic_line() {
    cm_pars_reremic_head(deal, *pipp);
    keywords(allowed_reremic_collat_keywords_list, CMO_PK_MODE_PLAIN);
    cm_finish_reremic_line(deal, *pipp);
    checks(true);
  }

  // A D line: swap keywords, the derivative body, swap keywords with the completion, the
  // validation against the reference asset, then the checks.
  void swap_line() {
    keywords(allowed_swap_collat_keywords_list, CMO_PK_MODE_UNTIL_WORD);
    cm_pars_swap_asset(deal, *pipp);
    keywords(allowed_swap_collat_keywords_list, CMO_PK_MODE_FULL);
    cm_validate_parsed_swap_asset(deal, *pipp, 1);
    checks(false);
  }

  // The main kinds: common head, the kind's own part, trailing keywords, checks.
  void main_kind() {
    pool *pip = *pipp;
    if (is_new) cm_pip_add_rec_to_raw_collat_string(deal, pip);
    ++deal->rec_cursor;
    if (!is_new) copies.snapshot(pip);
    if (kind != 'C') {
      if (is_new) {
        std::strcpy(pip->pi_pnum, "000000");
        std::strcpy(pip->pi_pooltype, "MX");
        pip->pi_agency = CMO_AGENCY_WL;
      }
      preset_unset(pip);
    }
    preset();
    pip->pi_pct = pip->pi_int_pct = 100.0;
    pip->pi_init_percap = 1.0;
    if (kind != 'U') {
      cm_pars_loanid(deal, pip, is_new);
      apply_preset();
    }
    if (kind == 'C') {
      reremic_line();
      return;
    }
    if (kind == 'W') {
      cm_pars_whole_business_asset(deal, pipp, cm_pool_line_late_level(deal), is_new,
                                   copies.prev_pip);
      checks(true);
      return;
    }
    if (kind == 'D') {
      swap_line();
      return;
    }
    if (kind != 'U') {
      cm_positional_args a;
      a.pip = pip;
      a.prev_pip = copies.prev_pip;
      a.line_kind = kind;
      a.level = cm_pool_line_late_level(deal);
      a.with_phase = with_phase;
      a.is_new = is_new;
      a.tailpp = tailpp;
      a.phasepp = phasepp;
      a.prefund_kind = &prefund_kind;
      cm_pars_positional_fields(deal, a);
      *pipp = a.pip; // a PHASE line goes on in its phase's record
      line_wala = a.line_wala;
      line_age = a.line_age;
    }
    keywords(nullptr, CMO_PK_MODE_FULL);
    checks(false);
  }

  // An S line starts a block of the loan of the line before it: a STRAT of maximum claim
  // amounts, else a SCHEDULE (or SCENARIO) block. The cursor stays on the record's first word.
  void schedule_or_strat() {
    pars_skip_blanks(deal);
    char *at = deal->rec_cursor;
    const bool strat = pars_maybe_word(deal, "STRAT") != 0;
    deal->rec_cursor = at;
    if (strat)
      cm_pars_loan_strat(deal, *pipp, is_new);
    else
      next_current = cm_pars_loan_schedule(deal, *pipp, is_new);
  }

  void run() {
    switch (kind) {
    case 0:
    case '!': break;
    case 'S':
      schedule_or_strat();
      break;
    case 'B': case 'C': case 'D': case 'M': case 'R': case 'T': case 'U': case 'W':
      main_kind();
      break;
    default:
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_LINE_KIND, (*pipp)->pi_pnum,
                 deal->rec_cursor);
      return;
    }
    mark_group();
  }

  // The group learns the kind of line it holds and, from a live line, the indexes it names.
  void mark_group() {
    group *g = cm_resolve_groupno(deal, (*pipp)->pi_groupno);
    if (!g) return;
    g->gp_collat_kinds |= kind == 'C' ? kGroupHoldsReremics : kGroupHoldsOtherLines;
    if (!cm_pool_live_tail(*pipp)) return;
    cmo_check_zone_index_dependency(deal, &g->gp_index_deps, &g->gp_nindex_deps);
    if (g->gp_nindex_deps > static_cast<int32_t>(g->gp_index_dep_names.size()))
      g->gp_index_dep_names.resize(static_cast<size_t>(g->gp_nindex_deps));
  }
};

// Parses the line while the caller defers parse errors (a purchase template read for a caller
// with a replacement callback): an error is kept in cmo_deferred_msg, the line's state is undone
// and the parse goes on with the next record; the error record is left as it was. The first
// error of the parse is kept. A quiet stop is not deferred.
template <class Undo> void parse_deferring_errors(cmop deal, line_call &call, const Undo &undo) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  const int32_t error_set = e->error_set;
  int value = 0;
  try {
    value = cm_run_in_frame(e, [&] { call.run(); });
  } catch (...) {
    undo();
    throw;
  }
  if (value == 0) return;
  undo();
  if (value == CMO_JUMP_QUIET_STOP) {
    cm_errdie_leave(deal, value);
    return;
  }
  if (deal->run.cmo_deferred_msg.empty()) deal->run.cmo_deferred_msg = e->msgbuf;
  e->error_set = error_set;
}

} // namespace

int cmo_pars_collat_line_to_pip(cmop deal, pool **pipp, int with_phase, int is_new,
                                int line_kind, pool **tailpp, pool **phasepp) {
  if (!pipp || !*pipp) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_NO_COLLAT_RECORD);
    return 0;
  }
  cmo_front_state &front = cm_front_state(deal);
  pool *const saved_cur = front.cur_pip;
  front.cur_pip = *pipp;
  (*pipp)->pi_ocmop = deal->ocmop;
  deal->coll.line_date_marks = 0; // no date converted on this line yet
  register_requested_loandata(deal);
  deal->coll.loan_date_flags &= ~CMO_LOAN_DATE_CONVERTED; // no date of this line converted yet
  line_copies copies(deal);
  cmo_zone_indref_frame zone(deal);
  line_call call{deal, pipp, with_phase, is_new, line_kind, tailpp, phasepp, copies};
  const auto undo = [&] {
    if (call.preset_line_at) deal->rec_cursor = call.preset_line_at;
    copies.release();
    front.cur_pip = saved_cur;
    deal->coll.loan_date_flags &= ~CMO_LOAN_DATE_CONVERTED;
  };
  if (deal->run.cmo_defer_errors)
    parse_deferring_errors(deal, call, undo);
  else
    cm_with_error_frame(deal, [&] { call.run(); }, undo);
  zone.close();
  copies.release();
  front.cur_pip = saved_cur;
  deal->coll.loan_date_flags &= ~CMO_LOAN_DATE_CONVERTED;
  return call.next_current;
}
