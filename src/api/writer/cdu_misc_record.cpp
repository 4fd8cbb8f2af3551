// The whole update file's MISCVARS section (see api/writer/cdu_misc_record.h).
#include "api/writer/cdu_misc_record.h"

#include <algorithm>
#include <cstring>

#include "api/writer/cdu_collat_history.h"
#include "api/writer/cdu_miscvars.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"
#include "symbols/functions/definevar_eval.h"
#include "symbols/functions/symvar_values.h"

namespace {

constexpr const char *kTimestampName = "#_COLLAT_TIMESTAMP";
constexpr int32_t kStdTypeZeroMarked = 46; // a zero value is carried as 1e-20 without a name
constexpr uint8_t kPaybackFalse = 2;       // the shortfall is never paid back: not carried
constexpr int32_t kStickyTrigger = 991;
constexpr int32_t kPrincipalAmounts = 9152;
constexpr int32_t kMaxIndexTriggers = 501;

// The DEFINE variables whose update-month values the section carries: standardized variables
// and COLLAT variables, other than those of sub-kind 7 or '[' and the standardized COLLAT ones.
bool carried(const definevar &dv) {
  const bool standardized = dv.is_stdvar != 0;
  const bool collat = dv.kind == CMO_DEFVAR_COLLAT;
  if (!standardized && !collat) return false;
  if (dv.subkind == 7 || dv.subkind == '[') return false;
  return !(standardized && collat) && dv.symvar_slot > 0;
}

// The carried variables in the order of their symbol-variable entries.
std::vector<definevar *> carried_variables(cmop deal) {
  std::vector<definevar *> list;
  for (definevar *dv = deal->definevars; dv; dv = dv->next)
    if (carried(*dv)) list.push_back(dv);
  std::sort(list.begin(), list.end(),
            [](const definevar *a, const definevar *b) { return a->symvar_slot < b->symvar_slot; });
  return list;
}

void add_value(cdu_misc_record &r, const std::string &name, double value) {
  r.names.push_back(name);
  r.values.push_back(value);
}

// Each carried variable evaluated for the current period, by the slot that holds the period's
// value (a ROLLING array's ring moves on every period).
void variables(cdu_write_state &w, int32_t timestamp, cdu_misc_record &r) {
  cmop deal = w.deal;
  const int32_t period = deal->clock.run_per;
  bool timestamp_taken = false;
  uint8_t from_wk1 = 0; // the hook's answer, kept from one question to the next
  for (definevar *dv : carried_variables(deal)) {
    cm_eval_dynamic_definevar_full(deal, dv->symvar_slot, dv, period, 0, 0);
    const symvar *entry = cm_symvar_entry(deal, cm_translate_rolling_array(deal, dv->symvar_slot, period));
    const symvar *named = cm_symvar_entry(deal, dv->symvar_slot);
    if (!entry || !named) continue;
    std::string name = named->sv_name;
    double value = entry->sv_value;
    if (timestamp && name == kTimestampName) {
      value = timestamp;
      timestamp_taken = true;
    }
    if (dv->is_stdvar && dv->std_type == kStdTypeZeroMarked && value == 0.0) {
      name.clear();
      value = 1e-20;
    }
    w.ask(cdu_format("SYMVAR_FROM_WK1:%d", static_cast<int>(r.names.size())), &from_wk1);
    add_value(r, name, value);
  }
  if (timestamp && !timestamp_taken) add_value(r, kTimestampName, timestamp);
}

// A class whose carried shortfall of the kind is paid back and at least a cent.
bool carries(const cmo_class &c, int32_t kind) {
  return c.class_shortfalls_payback[kind] != kPaybackFalse &&
         c.class_carried_shortfalls[kind] >= 0.01;
}

// The class lists; more entries than the record holds are counted, so that the section writer
// refuses them with its message.
void classes(cmop deal, OCMO_WCDUMISC &m) {
  for (const cmo_class *c = deal->items.cmo_classp_list; c; c = c->class_next) {
    if (carries(*c, CMO_SHORTFALL_ALLOCATION)) {
      if (m.wcdumisc_n_alloc_classes < OCMO_WCDUMISC_MAX_CLASSES)
        m.wcdumisc_alloc_classes[m.wcdumisc_n_alloc_classes] = c->class_no;
      ++m.wcdumisc_n_alloc_classes;
    }
    if (carries(*c, CMO_SHORTFALL_WDBALINT)) {
      if (m.wcdumisc_n_wdbalint_classes < OCMO_WCDUMISC_MAX_CLASSES)
        m.wcdumisc_wdbalint_classes[m.wcdumisc_n_wdbalint_classes] = c->class_no;
      ++m.wcdumisc_n_wdbalint_classes;
    }
  }
}

// Schedules held by a sticky trigger and principal-amount schedules with a shortfall; the
// record keeps the first OCMO_WCDUMISC_MAX_SCHEDS.
void schedules(cmop deal, OCMO_WCDUMISC &m) {
  for (const cmo_sched *s = deal->items.schedules; s; s = s->s_next) {
    const bool triggered = s->sch_trigger_kind == kStickyTrigger && s->sch_triggered;
    const bool shortfall = s->s_kind == kPrincipalAmounts && s->sch_shortfall >= 0.00001;
    if (!triggered && !shortfall) continue;
    if (m.wcdumisc_n_scheds >= OCMO_WCDUMISC_MAX_SCHEDS) return;
    const int32_t i = m.wcdumisc_n_scheds++;
    m.wcdumisc_sched_numbers[i] = s->s_no;
    m.wcdumisc_sched_triggered[i] = triggered ? 1 : 0;
    m.wcdumisc_sched_shortfalls[i] = shortfall ? s->sch_shortfall : 0.0;
  }
}

void index_triggers(cmop deal, cdu_misc_record &r) {
  for (int32_t i = 0; i <= deal->cmo_nindex_info && deal->vindex_info; ++i) {
    const cmo_vindex_info *x = deal->vindex_info[i];
    if (x && x->cmi_init_from_trigger && static_cast<int32_t>(r.index_triggers.size()) < kMaxIndexTriggers)
      r.index_triggers.push_back(i);
  }
}

// The record's pointers into the owned arrays, set once the arrays are complete.
void point(cdu_misc_record &r) {
  r.name_ptrs.clear();
  for (std::string &n : r.names) r.name_ptrs.push_back(n.data());
  r.m.wcdumisc_names = r.name_ptrs.data();
  r.m.wcdumisc_values = r.values.data();
  r.m.wcdumisc_n_values = static_cast<int32_t>(r.values.size());
  r.m.wcdumisc_index_triggers = r.index_triggers.data();
  r.m.wcdumisc_n_index_triggers = static_cast<int32_t>(r.index_triggers.size());
}

} // namespace

void cm_wcdu_fill_misc_record(cdu_write_state &w, int32_t timestamp, cdu_misc_record &r) {
  cmop deal = w.deal;
  const cmo_section_fields &s = deal->sect;
  r.m.wcdumisc_accounts[0] = s.cmo_acct[CMO_ACCT_TOTAL];
  r.m.wcdumisc_deal_amounts[0] = s.cmo_miscvar2;
  r.m.wcdumisc_deal_amounts[1] = s.cmo_miscvar3;
  r.m.wcdumisc_deal_amounts[2] = deal->clock.clock_months == 1 ? s.cmo_miscvar4 : 0.0;
  variables(w, timestamp, r);
  classes(deal, r.m);
  schedules(deal, r.m);
  index_triggers(deal, r);
  point(r);
}

void cm_wcdu_write_misc_section(cdu_write_state &w) {
  int32_t timestamp = 0;
  w.ask("SYMVAR_NEED_COLLAT_TIMESTAMP:", &timestamp);
  cdu_misc_record r;
  cm_wcdu_fill_misc_record(w, timestamp, r);
  if (timestamp)
    w.out.putf("!\n ifndef %s\n   define VARNAMES %s\n!\n", kTimestampName, kTimestampName);
  w.ask("WCDUMISCP:", &r.m);
  cm_wcdu_misc_env env;
  env.deal = w.deal;
  env.handle = w.h;
  env.category = w.h->ocmo_deal_category;
  env.update_date = w.update_date;
  env.ngroups = w.deal->top_groupno;
  const std::string text = cm_wcdu_miscvars_text(env, r.m);
  if (!text.empty()) w.out.put(text);
  ocmo_write_miscvars_collatcf(w, r.m);
}
