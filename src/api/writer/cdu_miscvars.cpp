// The MISCVARS section of an update file. Lines that only deals of the wide categories read
// (the deal line, variable values, allocation shortfalls, schedules, index triggers) begin with
// "!" for every other deal, so that there they stand as comments; account, student-loan,
// write-down interest shortfall and price/yield basis lines are read by every deal.
#include "api/writer/cdu_miscvars.h"

#include "api/foundation/entry_shell.h"
#include "api/ocmo_queries.h"
#include "api/writer/cdu_sink.h"
#include "api/writer/cdu_write_state.h"
#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/entity_names.h"
#include "deal/items/lookups.h"
#include "parser/sections/system_varnames.h"
#include "util/text.h"

const char CMO_MSG_WCDUMISC_MAX_CLASS[] = "WCDUMISC_MAX_CLASS_VECTSIZE limit exceeded";
const char CMO_MSG_WCDUMISC_MAX_SCHED[] = "WCDUMISC schedule count %d outside 0 to %d";

namespace {

// The account words, in the record's order, as the MISCVARS reader lists them.
const char *const kAccountWords[] = {"TOTAL", "INTEREST", "PRINCIPAL"};
enum { kTotal, kInterest, kPrincipal };
const char *const kStlAccountWords[] = {"ISP", "SAP"};

// Reports a fatal error when a count exceeds its array and returns false, so that the caller stops
// before any loop reads past the array's end.
bool fits(cmop deal, int32_t n, int32_t most, bool classes) {
  if (n <= most) return true;
  if (classes)
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_WCDUMISC_MAX_CLASS, "", "");
  else
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_WCDUMISC_MAX_SCHED, n, most);
  return false;
}

// Step of the forecast: a variable of value exactly 0 is not carried into a forecast month.
void drop_zero_values(OCMO_WCDUMISC &m) {
  // Blanking the name in place is enough, because variables() skips empty names; the entry keeps
  // its index and value. The caller's own name strings are changed. A tiny nonzero value such as
  // 1e-20 keeps its name.
  for (int32_t i = 0; i < m.wcdumisc_n_values; ++i)
    if (m.wcdumisc_values[i] == 0.0 && m.wcdumisc_names[i]) m.wcdumisc_names[i][0] = '\0';
}

void deal_line(char lead, const OCMO_WCDUMISC &m, std::string &text) {
  const double total = m.wcdumisc_accounts[kTotal];
  const double *a = m.wcdumisc_deal_amounts;
  // Half a cent is the least amount that %.2f shows as 0.01. One amount that reaches it writes the
  // whole line, so the others may stand there as 0.00; negative amounts alone write nothing.
  if (total >= 0.005 || a[0] >= 0.005 || a[1] >= 0.005 || a[2] >= 0.005)
    text += cdu_format("%c MISCVARS %.2f %.2f %.2f %.2f 0.00\n", lead, total, a[0], a[1], a[2]);
}

// The deal's accounts. On a payment-rule update date under closing-schedule case 1 or 2 the
// INTEREST and TOTAL lines carry group 0's amounts, which the cash-flow history then leaves out.
void deal_accounts(const cm_wcdu_misc_env &env, OCMO_WCDUMISC &m, std::string &text) {
  const int32_t sched_case = env.deal->closing_sched_case;
  const bool payrule_date = cm_is_payrule_cdu_date(env.deal, env.update_date) != 0;
  for (int32_t k = kTotal; k <= kPrincipal; ++k) {
    const double v = m.wcdumisc_accounts[k];
    if (v > 0.005) {
      text += cdu_format(" MISCVARS ACCOUNT %s %.2f\n", kAccountWords[k], v);
      // The marks are set only for a line really written, and they stay in the record for the
      // cash-flow history writer, which gets the same record afterwards. The text must therefore
      // be built before the history.
      if ((sched_case == 1 || sched_case == 2) && payrule_date) {
        if (k == kInterest) m.wcdumisc_interest_written = 1;
        if (k == kTotal) m.wcdumisc_total_written = 1;
      }
    } else if (k == kPrincipal && v < -0.005) {
      // Only PRINCIPAL has a form for a negative balance, and the amount keeps its sign: -12.5
      // becomes "ACCOUNT PRINCIPAL DUE -12.50".
      text += cdu_format(" MISCVARS ACCOUNT %s DUE %.2f\n", kAccountWords[k], v);
    }
  }
}

void group_accounts(const cm_wcdu_misc_env &env, const OCMO_WCDUMISC &m, std::string &text) {
  // TOTAL has no group lines, so the loop starts at INTEREST. A null array means that no group has
  // amounts for that account.
  for (int32_t k = kInterest; k <= kPrincipal; ++k) {
    const double *v = m.wcdumisc_group_accounts[k];
    if (!v) continue;
    // The arrays are indexed by group number, so they need ngroups + 1 entries; entry 0 is not
    // read here.
    for (int32_t g = 1; g <= env.ngroups; ++g) {
      if (v[g] <= 0.005) continue;
      const std::string entity = cm_entity_name(env.deal, CMO_ENTITY_GROUP, g);
      text += cdu_format("  MISCVARS ACCOUNT %s %s %.2f\n", entity.c_str(), kAccountWords[k], v[g]);
    }
  }
}

void stl_accounts(cmop deal, const OCMO_WCDUMISC &m, std::string &text) {
  for (int32_t k = 0; k < 2; ++k) {
    const double *v = m.wcdumisc_stl_accounts[k];
    if (!v) continue;
    // Unlike the group accounts, this includes group 0, skips numbers that have no group in the
    // deal, and writes negative amounts too.
    for (int32_t g = 0; g <= deal->max_groupno; ++g)
      if (cm_group_at(deal, g) && v[g] != 0.0)
        text += cdu_format("  MISCVARS STL_ACCOUNT %s GROUP %d %.2f\n", kStlAccountWords[k],
                           static_cast<int>(g), v[g]);
  }
}

// DEFINE variables by name; the library's own system variables are never carried.
void variables(char lead, const OCMO_WCDUMISC &m, std::string &text) {
  for (int32_t i = 0; i < m.wcdumisc_n_values; ++i) {
    const char *name = m.wcdumisc_names[i];
    // An empty name marks an entry that must not be written, such as a zero dropped for a
    // forecast. It is tested before the system list is searched.
    if (!name || !*name || cmpmemclist(name, define_system_varnames_list) >= 0) continue;
    // The line break is added after the trimming, so that the number is still the end of the text
    // being trimmed.
    text += cdu_trimmed(cdu_format("%c MISCVARS %s %.15f", lead, name, m.wcdumisc_values[i]));
    text += "\n";
  }
}

// The record supplies only class numbers; the amounts are read from the classes themselves, by
// shortfall kind. With no classes, even the enclosing "!" lines are left out.
void shortfalls(cmop deal, const char *prefix, const char *keyword, int32_t kind, int32_t n,
                const int32_t *classes, std::string &text) {
  if (n <= 0) return;
  text += "!\n";
  for (int32_t i = 0; i < n; ++i) {
    const classp c = cmo_classno_p(deal, classes[i]);
    if (!c) return;
    text += cdu_format("%sMISCVARS %s \"%s\" %.2f\n", prefix, keyword,
                       cm_longname(&c->class_name), c->class_carried_shortfalls[kind]);
  }
  text += "!\n";
}

bool has_tranche0(const cmo *deal) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == 0) return true;
  return false;
}

// Price/yield bases, behind the 3.1a2 version gate, only for a deal with a formula basis.
void py_bases(cmop deal, const OCMO_WCDUMISC &m, std::string &text) {
  const double *basis = m.wcdumisc_py_basis;
  if (!deal->run.cmo_has_py_basis_formula || !basis) return;
  text += "!\nifdef #_CMOVER_3.1a2 _\n";
  const int32_t first = has_tranche0(deal) ? 0 : 1;
  // The basis array is indexed by tranche number up to and including cmo_ntranches. Entry 0 counts
  // only when the deal's list really holds a tranche 0.
  for (int32_t n = first; n <= deal->items.cmo_ntranches; ++n) {
    if (basis[n] <= 0.0) continue;
    const trp t = cmo_trancheno_p(deal, n);
    if (!t) return;
    text += cdu_format("MISCVARS PY_BASIS \"%s\" %.2f", cm_longname(&t->t_name), basis[n]);
    const double *prev = m.wcdumisc_prev_py_basis;
    // The previous basis is optional, both as an array and per tranche: 99.5 with a previous 98.25
    // ends the line in "99.50 PREV 98.25", and without one in "99.50".
    if (prev && prev[n] > 0.0) text += cdu_format(" PREV %.2f", prev[n]);
    text += "\n";
  }
  text += "!\n";
}

// A schedule with both a trigger and a shortfall gets two records, each with its own Schedule
// line: number 12 with 250 short gives a TRIGGER record, then "SHORTFALL 250.00".
void schedules(char lead, const OCMO_WCDUMISC &m, std::string &text) {
  for (int32_t i = 0; i < m.wcdumisc_n_scheds; ++i) {
    const int n = m.wcdumisc_sched_numbers[i];
    if (m.wcdumisc_sched_triggered[i]) text += cdu_format("%c  Schedule %d\nTRIGGER\n", lead, n);
    if (m.wcdumisc_sched_shortfalls[i] > 0.0)
      text += cdu_format("%c  Schedule %d\nSHORTFALL %.2f\n", lead, n, m.wcdumisc_sched_shortfalls[i]);
  }
}

void index_triggers(const cm_wcdu_misc_env &env, char lead, const OCMO_WCDUMISC &m,
                    std::string &text) {
  for (int32_t i = 0; i < m.wcdumisc_n_index_triggers; ++i) {
    const int32_t indexno = m.wcdumisc_index_triggers[i];
    // An index without a name is reported as an error and ends the list; the lines already built
    // stay in the text.
    const char *name = ocmo_index_name(env.handle, indexno, 0);
    if (!name) {
      cm_index_errdieno(env.deal, indexno);
      return;
    }
    text += cdu_format("%c INITIAL INDEX %s TRIGGER\n", lead, name);
  }
}

} // namespace

// Builds the section in memory, without writing it. An empty result means either a refused count
// or nothing to carry, and both callers then write nothing. The record is changed on the way:
// forecast names are blanked and the account marks set.
std::string cm_wcdu_miscvars_text(const cm_wcdu_misc_env &env, OCMO_WCDUMISC &m) {
  cmop deal = env.deal;
  // The counts are checked before anything else because the code that fills the record goes on
  // counting classes after the array is full, so a count can be larger than the entries stored.
  if (!fits(deal, m.wcdumisc_n_scheds, OCMO_WCDUMISC_MAX_SCHEDS, false) ||
      !fits(deal, m.wcdumisc_n_alloc_classes, OCMO_WCDUMISC_MAX_CLASSES, true) ||
      !fits(deal, m.wcdumisc_n_wdbalint_classes, OCMO_WCDUMISC_MAX_CLASSES, true))
    return "";
  const char lead = cm_wcdu_wide_category(env.category) ? ' ' : '!';
  if (env.forecast) drop_zero_values(m);
  std::string text;
  deal_line(lead, m, text);
  deal_accounts(env, m, text);
  group_accounts(env, m, text);
  stl_accounts(deal, m, text);
  variables(lead, m, text);
  // Allocation shortfalls take the deal's lead character, giving "! MISCVARS" outside the wide
  // categories, while the write-down interest lines below always start with two blanks.
  const std::string alloc_prefix = cdu_format("%c ", lead);
  shortfalls(deal, alloc_prefix.c_str(), "ALLOC_SHORTFALL", CMO_SHORTFALL_ALLOCATION,
             m.wcdumisc_n_alloc_classes, m.wcdumisc_alloc_classes, text);
  shortfalls(deal, "  ", "WDBALINT_SHORTFALL", CMO_SHORTFALL_WDBALINT,
             m.wcdumisc_n_wdbalint_classes, m.wcdumisc_wdbalint_classes, text);
  py_bases(deal, m, text);
  schedules(lead, m, text);
  index_triggers(env, lead, m, text);
  return text;
}

// Writes the caller's record to the file or memory buffer through the same text builder as the
// whole update file, but without the cash-flow history. The record must not be null, and the
// caller sees the marks set in it. The last two arguments are ignored.
extern "C" OCMO_API void ocmo_write_cdu_miscvars(OCMO *ocmop, FILE *fp, char *mem,
                                                 OCMO_WCDUMISC *miscp, int32_t, int32_t) {
  ocmo_entry(ocmop, "OCMO_WRITE_CDU_MISCVARS", [&] {
    cm_wcdu_misc_env env;
    env.deal = ocmop->ocmo_cmop;
    env.handle = ocmop;
    env.category = ocmop->ocmo_deal_category;
    env.update_date = static_cast<int32_t>(ocmop->ocmo_cdu_date);
    env.ngroups = ocmop->ocmo_ngroups;
    cdu_sink out{env.deal, fp, mem};
    const std::string text = cm_wcdu_miscvars_text(env, *miscp);
    if (!text.empty()) out.put(text);
  });
}
