// The collateral sections: master records, the section's record loop with its REAL_COLLAT
// merge, the section's end, and the dispatcher's COLLATERAL handler.
#include "parser/collateral/collat_sections.h"

#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/lookups.h"
#include "deal/items/phase_loan.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/child_fraction.h"
#include "parser/collateral/collateral_rolldown.h"
#include "parser/collateral/collateral_lines.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/collateral/paiddown_removal.h"
#include "parser/collateral/parsed_pool_checks.h"
#include "parser/collateral/phase_lines.h"
#include "parser/collateral/partial_groups.h"
#include "parser/collateral/pool_liveness.h"
#include "parser/driver/dispatch.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/rectype.h"
#include "parser/features/commercial_property.h"
#include "parser/features/loan_schedules.h"
#include "parser/features/promissory_notes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "parser/records/prepayment_history.h"

const char CMO_MSG_COLLAT_EOF[] = "Unexpected end-of-file";
const char CMO_MSG_BAD_GNMA_TAPE[] = "CDU has bad GNMA_TAPE id";
const char CMO_MSG_CONTEXSEN_KEY[] = "Must have context sensitive keyword after COLLAT_CONTEXSEN";
const char CMO_MSG_PROPERTY_OR_PNOTE[] = "PROPERTY or PNOTE expected";
const char CMO_MSG_LOANRULE_BROKEN[] = "LOANRULE is broken since 3.0d";
const char CMO_MSG_BAD_COLLAT_RECORD[] = "Bad collateral record";
const char CMO_MSG_REAL_COLLAT_MORE[] = "REAL_COLLAT: CDU loan count > CDI loan count";
const char CMO_MSG_REAL_COLLAT_NONE[] = "REAL_COLLAT: No loans found in CDU";
const char CMO_MSG_REAL_COLLAT_FEWER[] = "REAL_COLLAT: CDI loan count > CDU loan count";

namespace {

// Bits of alto_ignore_descriptive_info that the sections test.
constexpr int32_t kIgnorePropertyBit = 1;
constexpr int32_t kIgnoreModTermsBit = 2;
constexpr int32_t kIgnoreCprBit = 32;

int32_t ignore_descriptive(const cmo *deal) {
  return deal->alteropt ? deal->alteropt->alto_ignore_descriptive_info : 0;
}

void fatal(cmop deal, const char *message) {
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, message, "", "");
}

// The state of one call of cm_pars_collat.
struct collat_section {
  cmop deal;
  int new_pool;
  pool *cur = nullptr;    // the pool of the last collateral line
  pool *tail = nullptr;   // new-pool mode: the last pool; merge mode: the one before cur
  pool *phase = nullptr;  // the phase pool the last line declared
  int cpr_seen = 0;
  bool end = false;
  bool handover = false; // a record ended the section: the dispatcher takes it after the end
  bool instruct_pools = false; // the pool writer's lines are read first, then the input's
};

// The record whose first character is not '!' and that is not empty: the master record.
void read_master_record(cmop deal) {
  for (;;) {
    if (cm_drive_next_record(deal)) {
      fatal(deal, CMO_MSG_COLLAT_EOF);
      return;
    }
    pars_skip_blanks(deal);
    if (*deal->rec_cursor != '!') return;
  }
}

// A new pool appended at the section's tail (new-pool mode) or after the last pool.
pool *append_new_pool(collat_section &s, bool count) {
  cmop deal = s.deal;
  pool *pip = cm_new_pip(deal);
  if (!pip) return nullptr;
  if (count) ++deal->run.n_pools;
  if (s.new_pool) {
    if (s.tail) s.tail->pi_next = pip;
    else deal->run.pools = pip;
    s.tail = pip;
    return pip;
  }
  pool *last = deal->run.pools;
  while (last && last->pi_next) last = last->pi_next;
  if (last) last->pi_next = pip;
  else deal->run.pools = pip;
  return pip;
}

// The pool the next merge line updates: the one after the current pool, or the list head.
pool *next_merge_pool(collat_section &s) {
  cmop deal = s.deal;
  pool *next = s.cur ? s.cur->pi_next : deal->run.pools;
  if (next) return next;
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_REAL_COLLAT_MORE);
  return append_new_pool(s, false);
}

bool counts_live(const collat_section &s, const pool *pip) {
  const cmo *deal = s.deal;
  if (!cm_pool_live_section(pip)) return false;
  const bool real_collat = deal->hdr.real_collat;
  if (s.new_pool)
    return !(deal->rec_file_kind == CMO_PARSE_DEAL_FILE && real_collat &&
             deal->coll.latest_cdu_found);
  return deal->rec_file_kind == CMO_PARSE_UPDATE_FILE && real_collat;
}

// A phase loan counts as one pool: at its first phase.
bool later_phase(pool *pip) {
  const cm_loan_phase *ph = cm_phase_entry(pip);
  return ph && ph != &cm_pool_phase_list(cm_loan_pip(pip)->pi_cmpiservp)->phases.front();
}

// Step F: one collateral line, its kind at the cursor.
void collateral_line(collat_section &s, char kind) {
  cmop deal = s.deal;
  if (s.cur) cm_check_parsed_pip(deal, s.cur, s.new_pool, s.cpr_seen);
  s.cpr_seen = 0;
  s.phase = nullptr;
  pool *pip = s.new_pool ? append_new_pool(s, true) : next_merge_pool(s);
  if (!pip) return;
  if (!s.new_pool) {
    if (s.cur) s.tail = s.cur;
    cm_roll_down_real_collat_info(deal, pip);
  }
  s.cur = pip;
  cmo_pars_collat_line_to_pip(deal, &s.cur, 1, s.new_pool, kind, &s.tail, &s.phase);
  if (s.cur && counts_live(s, s.cur) && !later_phase(s.cur)) ++deal->coll.n_live_pools;
}

// The CPR record of the current pool: six CPR values, MHP or PSA, six PSA values, then an
// optional STATE item.
void cpr_record(collat_section &s) {
  cmop deal = s.deal;
  s.cpr_seen = 1;
  pool *pip = s.cur;
  if (ignore_descriptive(deal) & kIgnoreCprBit) return;
  const bool keep_all = deal->alteropt && deal->alteropt->alto_keep_independent_groups;
  if (!keep_all && cm_partial_groups_in_force(deal) && pip->pi_groupno != 0 &&
      !cm_group_in_partial_groups_list(deal, pip->pi_groupno))
    return;
  pars_prephist(deal, pip->pi_cpr_hist, 1);
  if (!pars_maybe_word(deal, "MHP")) pars_exact_word(deal, "PSA");
  pars_prephist(deal, pip->pi_psa_hist, 0);
  if (pars_maybe_word(deal, "STATE")) pars_state(deal, pip);
}

int dispatch_first_char(collat_section &s);

// "! COLLAT_CONTEXSEN key ...": a key that applies hands the rest of the record to the
// first-character table. Returns 1 when the skip of a key that does not apply left the next
// record current.
int contexsen_record(collat_section &s) {
  cmop deal = s.deal;
  switch (cm_pars_collat_contexsen(deal)) {
  case CMO_CONTEXSEN_NEXT_CURRENT:
    return 1;
  case CMO_CONTEXSEN_AT_END:
    s.end = true;
    return 0;
  case CMO_CONTEXSEN_APPLIES:
    pars_skip_blanks(deal);
    return *deal->rec_cursor ? dispatch_first_char(s) : 0;
  default:
    return 0;
  }
}

// A SCHEDULE record naming a loan schedule kind (SCHEDULE AMORT ...): a block of the loan of the
// line before it, whose rows the schedule reader takes; the cursor stays.
bool loan_schedule_record(cmop deal) {
  char *at = deal->rec_cursor;
  pars_skip_blanks(deal);
  const bool found = pars_maybe_word(deal, "SCHEDULE") &&
                     pars_ith_name_from_list2(deal, cmo_loan_sched_kinds, 0, 0, 2, -1) >= 0;
  deal->rec_cursor = at;
  return found;
}

// Step E: a record of a known type. Returns 1 when the next record is already current.
int keyword_record(collat_section &s, int32_t rectype) {
  cmop deal = s.deal;
  if (cmo_test_end_of_collat(deal, rectype)) {
    s.end = s.handover = true;
    return 0;
  }
  if (rectype == CMO_RT_SCHEDULE && s.cur && loan_schedule_record(deal))
    return cm_pars_loan_schedule(deal, s.cur, s.new_pool);
  if (rectype == CMO_RT_COLLAT_CONTEXSEN) return contexsen_record(s);
  if (rectype != CMO_RT_CPR && rectype != CMO_RT_STATE) return 0;
  cm_rectype_resolve(deal); // past the record keyword
  if (!s.cur) return 0;
  if (rectype == CMO_RT_CPR) cpr_record(s);
  else pars_state(deal, s.cur);
  return 0;
}

// Step G: PROPERTY or PNOTE.
void property_record(collat_section &s) {
  cmop deal = s.deal;
  if (pars_maybe_word(deal, "PROPERTY")) {
    if (ignore_descriptive(deal) & kIgnorePropertyBit) return;
    // A phase line's property belongs to the loan the phase is part of.
    if (s.phase) {
      pars_commercial_property(deal, cm_loan_pip(s.phase));
      return;
    }
    pars_commercial_property(deal, s.cur);
    if (!s.cur) return;
    if (group *g = cm_resolve_groupno(deal, s.cur->pi_groupno)) g->gp_has_property = 1;
    return;
  }
  if (pars_maybe_word(deal, "PNOTE")) {
    pars_pnote_info(deal, s.cur, s.new_pool);
    return;
  }
  fatal(deal, CMO_MSG_PROPERTY_OR_PNOTE);
}

// The first-character table of a record that is no keyword record. Returns 1 when the block of
// an S line left the next record current.
int dispatch_first_char(collat_section &s) {
  cmop deal = s.deal;
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  switch (c) {
  case '\0':
    return 0;
  case 'B':
  case 'C':
  case 'D':
  case 'M':
  case 'R':
  case 'T':
  case 'U':
    collateral_line(s, c);
    return 0;
  case 'W':
    if (cm_is_blank(deal->rec_cursor[1])) {
      collateral_line(s, c);
      return 0;
    }
    [[fallthrough]];
  case 'F':
  case 'G':
    pars_agency(deal);
    return 0;
  case 'S': {
    pool *cur = s.cur;
    return cmo_pars_collat_line_to_pip(deal, &cur, 1, s.new_pool, 'S', nullptr, nullptr);
  }
  case 'P':
    property_record(s);
    return 0;
  case '{':
    fatal(deal, CMO_MSG_LOANRULE_BROKEN);
    return 0;
  default:
    fatal(deal, CMO_MSG_BAD_COLLAT_RECORD);
    return 0;
  }
}

// Step C, 2 to 7. Returns false when no record is to be read.
bool section_start(collat_section &s) {
  cmop deal = s.deal;
  // The pools of an INSTRUCT deal are the collateral callback's, read (as merge text) as the
  // section's first lines.
  if (deal->instruct_fcns[CMO_INSTRUCT_COLLAT_FCN] && deal->rec_source == 0) {
    int (*writer)(cmop, std::string &) = cm_drive_handlers(deal).wrmem_one_pool;
    if (!writer) {
      cm_not_supported(deal, "INSTRUCT", "collateral writer");
      return false;
    }
    cm_drive_read_instruct_text(deal, cm_drive_instruct_chain_text(deal, writer));
    s.instruct_pools = true;
  }
  if (deal->parent) cm_set_child_held_frac(deal);
  cmo_collat_fields &c = deal->coll;
  c.max_origterm = c.max_remterm = c.max_mos_to_balloon = 0;
  c.collat_flag = 0;
  if (c.noi_flag) cmo_add_req_loandata(deal, "NOI", 3);
  if (ignore_descriptive(deal) & kIgnoreModTermsBit) {
    if (deal->hdr.real_collat) cmo_add_req_loandata(deal, "MAT_DATE", 1);
    cmo_add_req_loandata(deal, "MOD_TERMS_UNKNOWN_RATE", 1);
  }
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (deal->v_groups && deal->v_groups[g])
      cm_group_accum_at_parsing(deal, deal->v_groups[g], nullptr);
  return true;
}

// Step H.
void section_end(collat_section &s) {
  cmop deal = s.deal;
  if (s.cur) cm_check_parsed_pip(deal, s.cur, s.new_pool, s.cpr_seen);
  if (!s.new_pool) {
    if (!s.cur) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_REAL_COLLAT_NONE);
    else if (s.cur->pi_next)
      cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_REAL_COLLAT_FEWER);
  }
  // Phase loans get their terms from their phases first: until then a loan has no factor and
  // would count as paid down.
  if (deal->coll.has_phase_loans) cm_refresh_phase_loan_info(deal);
  const bool ignore_paiddown = deal->alteropt && deal->alteropt->alto_ignore_paiddown_collat;
  const bool pricing_top = (deal->open_mode == 0 || deal->open_mode == 5) && !deal->parent;
  if (ignore_paiddown && (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE || pricing_top ||
                          deal->coll.collat_from_cdi))
    cm_remove_paiddown_collat(deal);
  if (cm_wants_reremic_replines(deal)) cm_convert_reremic_replines(deal);
}

// Skipped collateral still has its records: they are passed over up to the record that ends
// the section. Returns true when such a record is current.
bool pass_over_section(cmop deal) {
  while (!cm_drive_next_record(deal)) {
    const int32_t rectype = cm_test_rectype(deal);
    if (rectype >= 0 && cmo_test_end_of_collat(deal, rectype)) return true;
  }
  return false;
}

// The section's records up to its end. Returns true when a record ended the section: that
// record is current and has not been dispatched.
bool read_section(cmop deal, int new_pool) {
  collat_section s{deal, new_pool};
  if (new_pool) cm_free_pool_list(deal, deal->run.pools);
  if (!section_start(s)) return false;
  int pending = 0;
  while (!s.end) {
    if (!pending && (s.instruct_pools ? cm_drive_next_record_past_merge(deal)
                                      : cm_drive_next_record(deal)))
      break;
    pending = 0;
    const int32_t rectype = cm_test_rectype(deal);
    if (rectype == -2) pending = dispatch_first_char(s);
    else if (rectype >= 0) pending = keyword_record(s, rectype);
  }
  // The section is complete before the dispatcher reads on: a later section makes a list of its
  // own, and this section's checks must not reach into it.
  section_end(s);
  return s.handover;
}

} // namespace

int cm_pars_collat_contexsen(cmop deal) {
  pars_skip_blanks(deal);
  pars_maybe_char(deal, '!');
  pars_skip_blanks(deal);
  pars_maybe_word(deal, "COLLAT_CONTEXSEN");
  pars_skip_blanks(deal);
  int skip = 0;
  if (!cm_have_context_sens_key(deal, &skip)) {
    fatal(deal, CMO_MSG_CONTEXSEN_KEY);
    return CMO_CONTEXSEN_REFUSED;
  }
  if (!skip) return CMO_CONTEXSEN_APPLIES;
  return cm_skip_contexsen_section(deal) ? CMO_CONTEXSEN_NEXT_CURRENT : CMO_CONTEXSEN_AT_END;
}

void cm_pars_master_collat(cmop deal) {
  read_master_record(deal);
  cmo_collat_fields &c = deal->coll;
  pars_skip_blanks(deal);
  c.collat_agency = pars_agency(deal);
  pars_skip_blanks(deal);
  pars_date_chk_errlevel(deal, 0);
  pars_skip_blanks(deal);
  c.master_int = pars_longint(deal);
  pars_skip_blanks(deal);
  pars_longint(deal);
  if (!pars_data_remains(deal)) return;
  if (pars_maybe_len(deal, "TRUEFALSE")) c.master_tristate = 2;
  else c.master_tristate = static_cast<int8_t>(pars_true_false(deal));
}

void cm_pars_upd_master_collat(cmop deal) {
  if (pars_maybe_word(deal, "FACTOR")) {
    pars_skip_blanks(deal);
    pars_exact(deal, "DATE"); // a ":" may follow directly
    pars_skip_blanks(deal);
    pars_maybe_char(deal, ':');
    pars_skip_blanks(deal);
    pars_date_chk_errlevel(deal, 0);
  }
  if (!pars_maybe_word(deal, "GNMA_TAPE")) return;
  pars_skip_blanks(deal);
  const char id = *deal->rec_cursor;
  if (id != 'A' && id != 'B' && id != 'C') {
    fatal(deal, CMO_MSG_BAD_GNMA_TAPE);
    return;
  }
  ++deal->rec_cursor;
  deal->coll.gnma_tape_id = id;
}

void cm_pars_collat(cmop deal, int new_pool) {
  if (deal->pars_skip_collat == 1) {
    const bool handover = pass_over_section(deal);
    cm_pars_skip_collat(deal);
    if (handover) cm_pars_cdiu_events(deal, CMO_CDIU_COLLAT_END);
    return;
  }
  if (read_section(deal, new_pool)) cm_pars_cdiu_events(deal, CMO_CDIU_COLLAT_END);
}

void cm_pars_collat_lines(cmop deal) {
  // Skipped collateral would replace the deal's own groups' placeholder pools and terms.
  if (deal->pars_skip_collat == 1) {
    cm_not_supported(deal, "Caller collateral lines with", "PARS_SKIP_COLLAT");
    return;
  }
  read_section(deal, 1);
}

int cm_drive_collateral(cmop deal, int32_t) {
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE) {
    cm_pars_master_collat(deal);
    cm_pars_collat(deal, 1);
  } else {
    cm_pars_upd_master_collat(deal);
    cm_pars_collat(deal, deal->hdr.real_collat ? 0 : 1);
  }
  return 1;
}
