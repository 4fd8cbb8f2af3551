// Pool record completion.
#include "parser/collateral/pool_completion.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/cashflow_types.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/collateral/pool_cftype_facts.h"
#include "parser/front/expr_eval.h"
#include "util/calendar.h"

// Turns what one keyword pass left in a pool record into settled values. cm_complete_pool_record
// drives the steps: the U line check, the basic fields, terms and balance, then the phases and the
// cash-flow type. Fields carry unset markers until a step fills them, and several steps decide by
// those markers, so moving a step that fills defaults forward hides what the line omitted.
// cm_pool_completion carries the state the steps share, including the earlier record an update
// line falls back on.
const char CMO_MSG_GDI_MISSING[] = "For Instrument %s: Missing data - %s";
const char CMO_MSG_GDI_PREFUND[] =
    "CDU with real collat require explicit PREFUND/XPREFUND in U-line for loan %s";
const char CMO_MSG_TERMS_NOT_EQUAL[] = "WALA/AGE + REMTERM not equal to ORIGTERM.";
const char CMO_MSG_SET_TOO_LATE[] =
    "in CDU with real collat %s set too late or twice. If referred in the preceding formula, use "
    "INIT there";

namespace {

constexpr uint8_t kPrefunded = 4;
constexpr int32_t kUAssumedAge = 30; // a U line that gives only a remaining term is this old

bool generic_instrument(const cmo *deal) { return !deal->hdr.generic_instr_desc.empty(); }

// Must run before basic_fields and derived_terms: once derived_terms has turned unset prefund
// months into 0, the omission tested here can no longer be seen.
void instrument_check(cmop deal, const cm_pool_completion &c, const pool *pip) {
  cm_gdi_error_check(deal, pip, c.cur_arm, c.gi_remterm, c.gi_origbal, c.gi_wac, c.gi_index,
                     c.gi_margin, c.gi_next_reset, c.gi_reset_freq);
  if (c.is_new || !c.prev_pip) return;
  // Fatal when the updated pool's prefunding still runs and the line does not restate it. With 6
  // months on the earlier record and a deal age of 4 the line fails; at age 6 it passes.
  if (pip->pi_gtpm_kind == kPrefunded && pip->pi_prefund_mos == CMO_PI_UNSET_INT &&
      c.prev_pip->pi_prefund_mos > cm_collat_deal_age(deal))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GDI_PREFUND, pip->pi_pnum);
}

// One field: default for a new line; for an update line the snapshot's value
// when unset, and the snapshot's value after the late-or-twice report when the field holds its
// default while the snapshot differs.
template <class T>
void settle(cmop deal, const cm_pool_completion &c, T &field, T pool::*member, T unset, T dflt,
            const char *label) {
  if (c.is_new || !c.prev_pip) {
    if (field == unset) field = dflt;
    return;
  }
  const T before = c.prev_pip->*member;
  if (field == unset) {
    field = before;
    return;
  }
  // A field that holds exactly its default is taken as reset by the line. With an earlier FACTOR
  // of 0.85, a line value of 1.0 is reported and put back to 0.85, while 0.9 is kept as a real
  // update. If the earlier value was 1.0 too, nothing is reported.
  if (field == dflt && before != dflt) {
    cm_graded_errdief(deal, c.late_level, CMO_MSG_SET_TOO_LATE, label);
    field = before;
  }
}

void basic_fields(cmop deal, const cm_pool_completion &c, pool *pip) {
  const double ud = CMO_PI_UNSET_DBL;
  const int32_t ui = CMO_PI_UNSET_INT;
  settle(deal, c, pip->pi_origbal, &pool::pi_origbal, ud, 0.0, "ORIGBAL");
  settle(deal, c, pip->pi_factor, &pool::pi_factor, ud, 1.0, "FACTOR");
  pip->pi_factor_prev = pip->pi_factor_pars = pip->pi_factor;
  settle(deal, c, pip->pi_remterm, &pool::pi_remterm, ui, 0, "REMTERM");
  settle(deal, c, pip->pi_balloon, &pool::pi_balloon, ui, 0, "BALLOON");
  // The formula goes first and settle is skipped when it supplied the rate. Otherwise an update
  // line would take the earlier record's rate in place of its formula, or a formula result of 0
  // would be reported as set too late.
  if (!cm_complete_rate_by_formula(deal, pip, &pool::pi_wac, &cmpiserv::cmpiserv_expr_grossrate))
    settle(deal, c, pip->pi_wac, &pool::pi_wac, ud, 0.0, "WAC");
  if (!cm_complete_rate_by_formula(deal, pip, &pool::pi_servfee, &cmpiserv::cmpiserv_expr_servfee))
    settle(deal, c, pip->pi_servfee, &pool::pi_servfee, ud, 0.0, "SERVFEE");
}

// A set age that differs from the terms fails the late-or-twice check and is repaired.
void check_terms(cmop deal, const cm_pool_completion &c, int32_t &value, int32_t expected) {
  if (value == expected) return;
  cm_graded_errdief(deal, c.late_level, "%s", CMO_MSG_TERMS_NOT_EQUAL);
  value = expected;
}

// The terms of a U line.
void u_line_terms(cmop deal, const cm_pool_completion &c, pool *pip) {
  const int32_t unset = CMO_PI_UNSET_INT;
  if (!c.is_new && c.prev_pip) {
    // An update line takes over just the original term here; basic_fields has already settled the
    // remaining term. An omitted age then follows from the two below: 360 less 300 gives 60.
    if (pip->pi_origterm == unset) pip->pi_origterm = c.prev_pip->pi_origterm;
  } else if (pip->pi_pars_wala == unset) {
    if (pip->pi_remterm == unset) pip->pi_remterm = 0;
    if (pip->pi_origterm == unset) pip->pi_origterm = pip->pi_remterm;
    // Equal terms say nothing about age, so the assumed one is added: REMTERM 330 alone gives age
    // 30 and original term 360. Terms of 360 and 300 skip this and give age 60 below, and a zero
    // term stays at age 0.
    if (pip->pi_origterm == pip->pi_remterm && pip->pi_origterm > 0) {
      pip->pi_pars_wala = kUAssumedAge;
      pip->pi_origterm = pip->pi_remterm + kUAssumedAge;
    }
  } else if (generic_instrument(deal) || pip->pi_origterm == unset) {
    // For a generic instrument the sum replaces even a given ORIGTERM, without a report.
    pip->pi_origterm = pip->pi_remterm + pip->pi_pars_wala;
  } else {
    // On a new line with all three values, the original term is the one that yields: 300
    // remaining, age 50 and ORIGTERM 360 are reported and ORIGTERM becomes 350.
    check_terms(deal, c, pip->pi_origterm, pip->pi_remterm + pip->pi_pars_wala);
  }
  if (pip->pi_pars_wala == unset) pip->pi_pars_wala = pip->pi_origterm - pip->pi_remterm;
  else check_terms(deal, c, pip->pi_pars_wala, pip->pi_origterm - pip->pi_remterm);
}

// The terms derived from others when the line leaves them unset.
void derived_terms(pool *pip) {
  const int32_t unset = CMO_PI_UNSET_INT;
  if (pip->pi_origterm == unset) pip->pi_origterm = pip->pi_remterm + pip->pi_pars_wala;
  if (pip->pi_prefund_mos == unset) pip->pi_prefund_mos = 0;
  if (pip->pi_bv_remterm == unset) pip->pi_bv_remterm = pip->pi_remterm;
  // Relies on the two steps above it, since both the original term and pi_bv_remterm must be
  // filled. With an original term of 360 and a given pi_bv_remterm of 290 it yields 70.
  if (pip->pi_bv_wala == unset) pip->pi_bv_wala = pip->pi_origterm - pip->pi_bv_remterm;
  if (pip->pi_origbal == CMO_PI_UNSET_DBL) pip->pi_origbal = 0.0;
  if (pip->pi_factor == CMO_PI_UNSET_DBL) pip->pi_factor = 1.0;
  pip->pi_curbal = pip->pi_origbal * pip->pi_factor;
}

// The servicing of a U line.
void u_line_servicing(cmop deal, cm_pool_completion &c, pool *pip) {
  // Read at the end of cm_complete_pool_record, where this bit is handed to cm_fill_cftype.
  c.cftype_flags |= 1;
  pip->pi_gdi_servfee =
      cm_rate_or_formula(deal, pip, &pool::pi_servfee, &cmpiserv::cmpiserv_expr_servfee);
  cm_adjust_gtpm_term(deal, pip);
}

void run_phase(cmop deal, cm_pool_completion &c, cm_completion_phase phase) {
  if (phase) phase(deal, c);
}

} // namespace

void cm_gdi_error_check(cmop deal, const pool *pip, const pi_arm *arm, int32_t remterm,
                        double origbal, double coupon, int32_t index, double margin,
                        int32_t next_reset, int32_t reset_freq) {
  std::string missing = " ";
  if (remterm == CMO_PI_UNSET_INT) missing += " Remaining Term ";
  if (origbal == CMO_PI_UNSET_DBL) missing += " Original Balance ";
  if (coupon == CMO_PI_UNSET_DBL) missing += " Gross Coupon ";
  if (arm && !arm->arm_stepup) {
    if (index == CMO_PI_UNSET_INDEX) missing += " Index name for ARM";
    if (margin == CMO_PI_UNSET_DBL) missing += " Gross Margin for ARM";
    if (next_reset == CMO_PI_UNSET_INT) missing += " Next Reset period for ARM";
    if (reset_freq == CMO_PI_UNSET_INT) missing += " Reset Frequency for ARM";
  }
  // A length of 1 is the starting blank alone, meaning nothing is missing. All gaps are collected
  // first so that one report names them together; changing the starting text means changing this
  // limit.
  if (missing.size() > 1)
    cm_graded_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GDI_MISSING, pip->pi_pnum, missing.c_str());
}

const cm_completion_phases &cm_pool_completion_phases() {
  static const cm_completion_phases phases;
  return phases;
}

// Returns false both for a rate that is already set and for one without a formula, so a caller
// that needs a value must still test for the unset marker.
bool cm_complete_rate_by_formula(cmop deal, pool *pip, double pool::*rate,
                                 exprp cmpiserv::*formula) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (pip->*rate != CMO_PI_UNSET_DBL || !s || !(s->*formula)) return false;
  // Replaces the unset marker first, so that a formula referring to its own rate computes with 0
  // and not with the marker.
  pip->*rate = 0.0;
  pip->*rate = cm_eval_pool_expr_collatper(deal, pip, nullptr, s->*formula, -1);
  return true;
}

double cm_rate_or_formula(cmop deal, pool *pip, double pool::*rate, exprp cmpiserv::*formula) {
  if (!cm_complete_rate_by_formula(deal, pip, rate, formula) && pip->*rate == CMO_PI_UNSET_DBL)
    pip->*rate = 0.0;
  return pip->*rate;
}

int32_t cm_collat_deal_age(const cmo *deal) {
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE || generic_instrument(deal)) return 0;
  // The latest update file's date; while none is known, the update being read is the latest.
  const int32_t from = deal->hdr.deal_file_settle_date;
  // Preferring the latest date keeps the age the same while older update files are read again; if
  // either date is not positive the age is 0.
  const int32_t to = deal->clock.latest_cdu_date > 0 ? deal->clock.latest_cdu_date
                                                     : deal->clock.cdu_date;
  return from > 0 && to > 0 ? modiff_yyyymmdd(to, from) : 0;
}

void cm_complete_pool_record(cmop deal, cm_pool_completion &c) {
  pool *pip = *c.pipp;
  const bool u_line = c.line_kind == 'U';
  if (u_line) instrument_check(deal, c, pip);
  basic_fields(deal, c, pip);
  if (u_line) u_line_terms(deal, c, pip);
  // Has to follow u_line_terms, which tells an omitted WALA by its unset marker, and precede
  // derived_terms, which adds the age to the remaining term.
  settle(deal, c, pip->pi_pars_wala, &pool::pi_pars_wala, CMO_PI_UNSET_INT, 0, "WALA");
  settle(deal, c, pip->pi_wala, &pool::pi_wala, CMO_PI_UNSET_INT, 0, "WALA");
  derived_terms(pip);
  if (u_line) u_line_servicing(deal, c, pip);
  if (c.subpool_seen && c.cur_arm) {
    // The current balance is already computed, so both amounts need scaling. With 1000000
    // original, factor 0.9 and fraction 0.25 they become 250000 and 225000.
    pip->pi_origbal *= c.subpool_frac;
    pip->pi_curbal *= c.subpool_frac;
  }
  // The phases receive c and not pip, so a record replaced by one phase reaches the next through
  // c.pipp.
  const cm_completion_phases &phases = cm_pool_completion_phases();
  run_phase(deal, c, phases.attributes);
  run_phase(deal, c, phases.arm_steps);
  run_phase(deal, c, phases.amortisation);
  run_phase(deal, c, phases.closing);
  pip = *c.pipp; // a phase may replace the record
  if (c.line_kind == 'T') pip->pi_cftype = CMO_CFTYPE_TREASURY;
  else
    pip->pi_cftype = cm_fill_cftype(deal, cm_pool_cftype_facts(pip), c.cftype_flags & 1, 1, pip->pi_cftype);
  if (generic_instrument(deal))
    cm_not_supported(deal, "Generic instrument", "collateral tranche reset");
}
