// The TRIGGER record of deal and update files.
#include "parser/records/trigger_record.h"

#include <cstdio>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/triggers.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"

const char CMO_MSG_TRIGGER_TWICE[] = "TRIGGER %s declared twice";
const char CMO_MSG_TRIGGER_NOT_DECLARED[] = "TRIGGER %s not declared in the deal file";
const char CMO_MSG_TRIGGER_PERIODS_FIRST[] = "TRIGGER %s: %s must come before MISCVAL";
const char CMO_MSG_TRIGGER_UNKNOWN_MISC[] = "TRIGGER %s: unknown MISCVAL \"%s\"";
const char CMO_STICKY_FAIL_FORMULA[] =
    "(IF TRIGGER(-1,\"TRIGGERED\") then TRIG_EFFECTIVE_ALWAYSFAIL else TRIG_EFFECTIVE_YES)";
const char CMO_TRIG_ALL_MONTHS_MARK[] = "FORCECALCEFFECTIVEALLPERS";

namespace {

// The deal-file keywords; the index is the code.
enum {
  K_TESTVAL, K_TARGETVAL, K_TRIGVAL, K_HIDIFF, K_LODIFF, K_HIPASS, K_LOPASS, K_FAIL_PERIODS,
  K_PASS_PERIODS, K_MISCVAL, K_EFFECTIVE_WHEN, K_DELAY_MONTH, K_TRIGGER_ZEROVAL, K_STICKY_FAIL,
  K_ORIG_TESTVAL, K_ORIG_TARGETVAL, K_ORIG_TRIGVAL, K_ORIG_MISCVAL
};
const char *const kKeywords[] = {
    "TESTVAL",         // K_TESTVAL formula
    "TARGETVAL",       // K_TARGETVAL formula
    "TRIGVAL",         // K_TRIGVAL formula
    "HIDIFF",          // K_HIDIFF: the trigger value is TESTVAL - TARGETVAL
    "LODIFF",          // K_LODIFF: TARGETVAL - TESTVAL
    "HIPASS",          // K_HIPASS: passes while TESTVAL is above TARGETVAL
    "LOPASS",          // K_LOPASS: passes while TESTVAL is below TARGETVAL
    "FAIL_PERIODS",    // K_FAIL_PERIODS n formula: the raw value failed in n periods
    "PASS_PERIODS",    // K_PASS_PERIODS n formula: the raw value passed in n periods
    "MISCVAL",         // K_MISCVAL "name" formula
    "EFFECTIVE_WHEN",  // K_EFFECTIVE_WHEN formula | ALL_MONTHS
    "DELAY_MONTH",     // K_DELAY_MONTH n
    "TRIGGER_ZEROVAL", // K_TRIGGER_ZEROVAL: a trigger value of 0 fails too
    "STICKY_FAIL",     // K_STICKY_FAIL: once triggered, stays triggered
    "ORIG_TESTVAL",    // K_ORIG_TESTVAL x
    "ORIG_TARGETVAL",  // K_ORIG_TARGETVAL x
    "ORIG_TRIGVAL",    // K_ORIG_TRIGVAL x
    "ORIG_MISCVAL",    // K_ORIG_MISCVAL "name" x
    nullptr,
};
// The update file's keywords: the as-of values. The update writer of this library writes the
// START_ words; the bare words of older update files are read the same way. The index modulo 4
// is the code.
enum { U_TESTVAL, U_TARGETVAL, U_TRIGVAL, U_MISCVAL, U_NWORDS };
const char *const kUpdateKeywords[] = {
    "START_TESTVAL",   // U_TESTVAL
    "START_TARGETVAL", // U_TARGETVAL
    "START_TRIGVAL",   // U_TRIGVAL
    "START_MISCVAL",   // U_MISCVAL "name"
    "TESTVAL",         // U_TESTVAL, older files
    "TARGETVAL",       // U_TARGETVAL, older files
    "TRIGVAL",         // U_TRIGVAL, older files
    "MISCVAL",         // U_MISCVAL "name", older files
    nullptr,
};

constexpr int kWholeWord = 2;
// The value an update file gives as NR: not available.
constexpr double kNotAvailable = 999999.0;

// The deal's trigger context while a record is read: the current trigger and its number, and
// constant folding of numbers switched off; restored on every way out.
class TriggerContext {
public:
  TriggerContext(cmop deal, cmo_trigger *t)
      : deal_(deal), trigger_(deal->items.cur_trigger), no_(deal->items.cur_trigger_no),
        off_(deal->const_expr_mode_off) {
    deal->items.cur_trigger = t;
    deal->items.cur_trigger_no = t->trig_no;
    deal->const_expr_mode_off = 1;
  }
  ~TriggerContext() {
    deal_->items.cur_trigger = trigger_;
    deal_->items.cur_trigger_no = no_;
    deal_->const_expr_mode_off = off_;
  }
  TriggerContext(const TriggerContext &) = delete;
  TriggerContext &operator=(const TriggerContext &) = delete;

private:
  cmop deal_;
  cmo_trigger *trigger_;
  int32_t no_;
  uint8_t off_;
};

void replace(char *&slot, char *e) {
  if (slot) free_expr_unlink(slot);
  slot = e;
}

double number(cmop deal) {
  pars_skip_blanks(deal);
  return pars_dbl(deal);
}

// The trigger value built from the trigger's own values: TRIGGER(-1, "item"[, n]).
void built_trigval(cmop deal, cmo_trigger *t, const char *item, int32_t n = -1) {
  char text[64];
  if (n >= 0) std::snprintf(text, sizeof text, "TRIGGER(-1,\"%s\",%d)", item, n);
  else std::snprintf(text, sizeof text, "TRIGGER(-1,\"%s\")", item);
  replace(t->trig_trigval_expr, cm_pars_expr_str(deal, text));
}

// "FAIL_PERIODS n formula": the formula is the raw trigger value, kept as the first
// miscellaneous value RAW_TRIGVAL, and the trigger value counts its periods.
void read_periods(cmop deal, cmo_trigger *t, int32_t k) {
  pars_skip_blanks(deal);
  const int32_t n = pars_longint(deal);
  cmo_miscval *first = t->trig_miscvals;
  if (first && std::string(first->mv_name) != "RAW_TRIGVAL") {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRIGGER_PERIODS_FIRST, t->trig_name,
               kKeywords[k]);
    return;
  }
  cmo_miscval *raw = cm_trigmiscvalp(deal, t, "RAW_TRIGVAL", 1);
  if (!raw) return;
  replace(raw->mv_expr, cm_rec_formula(deal));
  built_trigval(deal, t, kKeywords[k], n);
}

void read_item(cmop deal, cmo_trigger *t, int32_t k) {
  pars_skip_blanks(deal);
  switch (k) {
  case K_TESTVAL: replace(t->trig_testval_expr, cm_rec_formula(deal)); break;
  case K_TARGETVAL: replace(t->trig_targetval_expr, cm_rec_formula(deal)); break;
  case K_TRIGVAL: replace(t->trig_trigval_expr, cm_rec_formula(deal)); break;
  case K_HIDIFF:
  case K_LODIFF:
  case K_HIPASS:
  case K_LOPASS: built_trigval(deal, t, kKeywords[k]); break;
  case K_FAIL_PERIODS:
  case K_PASS_PERIODS: read_periods(deal, t, k); break;
  case K_MISCVAL: {
    const std::string name = cm_rec_quoted_text(deal, "TRIGGER", "MISCVAL");
    if (cmo_miscval *m = cm_trigmiscvalp(deal, t, name.c_str(), 1))
      replace(m->mv_expr, cm_rec_formula(deal));
    break;
  }
  case K_EFFECTIVE_WHEN:
    if (pars_maybe_word(deal, "ALL_MONTHS")) t->trig_effective_mark = CMO_TRIG_ALL_MONTHS_MARK;
    else replace(t->trig_effective_when_expr, cm_rec_formula(deal));
    break;
  case K_DELAY_MONTH: t->trig_delay_month = pars_longint(deal); break;
  case K_TRIGGER_ZEROVAL: t->trig_zero_fails = 1; break;
  case K_STICKY_FAIL:
    t->trig_sticky_fail = 1;
    if (!deal->items.sticky_fail_expr)
      deal->items.sticky_fail_expr = cm_pars_expr_str(deal, CMO_STICKY_FAIL_FORMULA);
    break;
  case K_ORIG_TESTVAL: t->trig_orig_testval = number(deal); break;
  case K_ORIG_TARGETVAL: t->trig_orig_targetval = number(deal); break;
  case K_ORIG_TRIGVAL: t->trig_orig_trigval = number(deal); break;
  case K_ORIG_MISCVAL: {
    const std::string name = cm_rec_quoted_text(deal, "TRIGGER", "ORIG_MISCVAL");
    if (cmo_miscval *m = cm_trigmiscvalp(deal, t, name.c_str(), 1)) m->mv_orig = number(deal);
    break;
  }
  }
}

double as_of_value(cmop deal) {
  pars_skip_blanks(deal);
  return pars_maybe_word(deal, "NR") ? kNotAvailable : pars_dbl(deal);
}

// The update file's form: the as-of values of a declared trigger.
void read_update(cmop deal) {
  const std::string name = cm_rec_quoted_text(deal, "TRIGGER", "");
  cmo_trigger *t = cm_trigname_p(deal, name.c_str());
  if (!t || !t->trig_declared) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRIGGER_NOT_DECLARED, name.c_str());
    return;
  }
  while (pars_data_remains(deal)) {
    pars_skip_blanks(deal);
    const int32_t k = pars_ith_name_from_list2(deal, kUpdateKeywords, 0, 1, kWholeWord, -1);
    if (k < 0) return; // the keyword look-up has reported it
    switch (k % U_NWORDS) {
    case U_TESTVAL: t->trig_start_testval = as_of_value(deal); break;
    case U_TARGETVAL: t->trig_start_targetval = as_of_value(deal); break;
    case U_TRIGVAL: t->trig_start_trigval = as_of_value(deal); break;
    case U_MISCVAL: {
      const std::string misc = cm_rec_quoted_text(deal, "TRIGGER", "MISCVAL");
      cmo_miscval *m = cm_trigmiscvalp(deal, t, misc.c_str(), 0);
      if (!m) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRIGGER_UNKNOWN_MISC, name.c_str(),
                   misc.c_str());
        return;
      }
      m->mv_start = as_of_value(deal);
      break;
    }
    }
  }
}

} // namespace

int cm_pars_trigger(cmop deal, int32_t) {
  if (deal->rec_file_kind == CMO_PARSE_UPDATE_FILE) {
    read_update(deal);
    return 0;
  }
  const std::string name = cm_rec_quoted_text(deal, "TRIGGER", "");
  cmo_trigger *t = cm_trigname_p(deal, name.c_str());
  if (t && (t->trig_type != CMO_TRIGGER_DEFINED || t->trig_declared)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRIGGER_TWICE, name.c_str());
    return 0;
  }
  if (!t) t = cm_add_trigger(deal, name.c_str());
  if (!t) return 0;
  TriggerContext in(deal, t);
  while (pars_data_remains(deal)) {
    pars_skip_blanks(deal);
    const int32_t k = pars_ith_name_from_list2(deal, kKeywords, 0, 1, kWholeWord, -1);
    if (k < 0) return 0;
    read_item(deal, t, k);
  }
  t->trig_declared = 1;
  return 0;
}
