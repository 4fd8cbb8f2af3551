// DEAL_AMENDED_ON sections, DEAL_RELATED_TO records and the application of amendments.
#include "parser/credit/amendment_records.h"

#include <string>

#include "clock/clock_setup.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/group_balances.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "deal/items/text_sets.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/driver/rectype.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/lexer/tranche_numbers.h"
#include "parser/sections/group_refs.h"

// Dates are 32-bit yyyymmdd integers and print through %d.
const char CMO_MSG_AMEND_DATE_ORDER[] =
    "For deal %.200s DEAL_AMENDED_ON date %d should be same as one of the preceeding or later "
    "than the latest preeceding DEAL_AMEND date ";
const char CMO_MSG_AMEND_DUPLICATED[] =
    "For deal %.200s \"%s\" duplicated within the same DEAL_AMENDED_ON %d ";
const char CMO_MSG_AMEND_QUOTE[] = "Tranche name with quote expected";
const char CMO_MSG_AMEND_ONE_REPLACED[] =
    "For deal %.200s DEAL_AMENDED_ON SET_DEAL_REPLACED allows only one referenced deal name ";
const char CMO_MSG_AMEND_MAKECDU[] =
    "Makecdu run for deal %.200s with DEAL_AMENDED_ON section requires #_MAKECDU_YYYYMM ";
const char CMO_MSG_AMEND_NO_OPTR[] =
    "For deal %.200s: DEAL_AMENDED_ON %d AMENDED_OPTR_DATE \"%s\" - OPTIONAL_REDEMPTION is not "
    "defined in the deal ";
// Raised when the date parameter of AMENDED_OPTR_DATE is applied although the name parameter
// before it found no redemption. AMENDED_STANDARDIZE has its counterpart below.
const char CMO_MSG_AMEND_OPTR_INTERNAL[] =
    "Internal error: For deal %.200s: DEAL_AMENDED_ON %d AMENDED_OPTR_DATE \"%s\" ";
const char CMO_MSG_AMEND_NO_STDVAR[] =
    "For deal %.200s: DEAL_AMENDED_ON %d AMENDED_STANDARDIZE \"%s\" variable is not defined in the "
    "deal as STANDARDIZE";
const char CMO_MSG_AMEND_STDVAR_INTERNAL[] =
    "Internal error: For deal %.200s: DEAL_AMENDED_ON %d AMENDED_STANDARDIZE \"%s\" ";

namespace {

constexpr int32_t kPrefix = 0;
constexpr int32_t kRelatedStart = 4;
constexpr int32_t kNameStep = 4;

const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

// The amendment of that date: an earlier one of the same date, else a new one at the end. A
// later date passed on the way is refused (NULL).
cmo_amendment *amendment_for(cmop deal, cmo_amendments *a, int32_t date) {
  // The walk holds the address of a link, so a new record goes into an empty list or after the
  // last one by the same assignment. Because a date is added only after passing smaller ones, the
  // list stays in ascending da_date order. With 20200101 and 20210601 listed, 20200101 returns the
  // first record, 20201231 is refused at the second, and 20220101 is appended.
  cmo_amendment **slot = &a->list;
  for (; *slot; slot = &(*slot)->da_next) {
    if ((*slot)->da_date == date) return *slot;
    if ((*slot)->da_date > date) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_DATE_ORDER, deal_name(deal), date);
      return nullptr;
    }
  }
  *slot = cmo_alloc_record<cmo_amendment>(deal);
  // The allocation may give NULL. The list then still ends where it did, and the caller gets that
  // NULL.
  if (*slot) (*slot)->da_date = date;
  return *slot;
}

// Actions are linked at the tail, so they are later applied in the order of their lines. The
// action joins the list before its parameters are read, so one whose parameters fail to parse
// stays listed with those it received.
cmo_amend_action *new_action(cmop deal, cmo_amendment *m, int32_t code) {
  cmo_amend_action *act = cmo_alloc_record<cmo_amend_action>(deal);
  if (!act) return nullptr;
  act->dac_code = code;
  cmo_amend_action **tail = &m->da_actions;
  while (*tail) tail = &(*tail)->dac_next;
  *tail = act;
  return act;
}

// Items being collected (names, related-deal pairs), released on every way out unless handed
// over.
template <class T> struct owned_list {
  cmop deal;
  void (*free_one)(cmop, T *&);
  T **items = nullptr;
  int32_t n = 0;
  // Whoever takes the whole vector must clear both items and n, or it is freed here as well.
  // Whoever takes a single item nulls its slot. That slot is still passed to free_one, which
  // therefore has to accept a null pointer.
  ~owned_list() {
    for (int32_t i = 0; i < n; ++i) free_one(deal, items[i]);
    cmo_release(deal, items);
  }
};
void free_text(cmop deal, char *&text) { cmo_release(deal, text); }

// AMENDED_TRANCHE_DISPLAY_ORDER: quoted tranche names, each kept once.
void display_order(cmop deal, cmo_amend_action *act) {
  // Parameter 0 receives the number of distinct names and parameter 1 the vector itself. The names
  // "A", "B", "A" give a count of 2.
  owned_list<char> names{deal, &free_text};
  bool ok = true;
  do {
    pars_skip_blanks(deal);
    if (!pars_peek_char(deal, '"')) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AMEND_QUOTE);
      ok = false;
      break;
    }
    cmo_itemname f;
    cm_pars_item_name(deal, &f, CMO_ITEMNAME_SIZE - 1, CMO_KEEP_COPY, "Tranche");
    // The long name is read out of f, so this has to come before f's long name is freed.
    cm_add_unique_string_to_vector(deal, &names.items, &names.n, cm_longname(&f), kNameStep);
    cmo_free_embed_longname(deal, &f);
  } while (pars_block_separator(deal));
  cm_add_cmoda_act_param(deal, act, 0, CMO_DAV_INTEGER, names.n, nullptr);
  cmo_amend_param *p = cm_add_cmoda_act_param(deal, act, 1, CMO_DAV_POINTER, 0, nullptr);
  // After a missing quote, or without a value record to hold them, the names are not handed over
  // and the destructor of the list releases them.
  if (!ok || !p || !p->dap_value) return;
  p->dap_value->dav_names = names.items;
  p->dap_value->dav_n_names = names.n;
  // The value record owns the vector from here on. Clearing both fields keeps the destructor from
  // freeing it a second time.
  names.items = nullptr;
  names.n = 0;
}

void set_deal_replaced(cmop deal, cmo_amend_action *act) {
  // The list lives inside the lambda so that its destructor has run before the error below is
  // raised. Nothing is then left allocated if cm_errdief does not return.
  const int32_t n = [&] {
    owned_list<cmo_related_deal> read{deal, &cm_free_related_deal};
    cm_pars_deal_related(deal, 1, &read.items, &read.n);
    cm_add_cmoda_act_param(deal, act, 0, CMO_DAV_NONE, 0, nullptr);
    cmo_amend_param *p = cm_add_cmoda_act_param(deal, act, 1, CMO_DAV_POINTER, 0, nullptr);
    // The pair is handed over only when exactly one was read. With none or with two, the parameter
    // stays without a pair, whatever was read is released, and the count is reported.
    if (read.n == 1 && p && p->dap_value) {
      p->dap_value->dav_pair = read.items[0];
      read.items[0] = nullptr;
    }
    return read.n; // the vector itself goes here, with any pair not handed over
  }();
  if (n != 1) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_ONE_REPLACED, deal_name(deal));
}

} // namespace

// A termination date and a reinvestment end date may occur once per amendment, while the other
// actions may repeat. Sections of the same date share one amendment, so the check spans them too.
// It comes before new_action, so a refused duplicate leaves the action list as it was.
void cm_pars_deal_amend_action(cmop deal, cmo_amendment *m, int32_t code) {
  if (code == CMO_AMEND_TERMINATE || code == CMO_AMEND_REINV_END_DATE)
    for (const cmo_amend_action *a = m->da_actions; a; a = a->dac_next)
      if (a->dac_code == code) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_DUPLICATED, deal_name(deal),
                   deal_amend_actions_list[code], m->da_date);
        return;
      }
  cmo_amend_action *act = new_action(deal, m, code);
  if (!act) return;
  switch (code) {
  case CMO_AMEND_TERMINATE:
  case CMO_AMEND_REINV_END_DATE: {
    const int32_t date = pars_date_chk_errlevel(deal, 0);
    // The parameter indexes set in this switch are the ones apply_param tests. Here index 0 is a
    // placeholder and the date sits at index 1, so moving a parameter means changing both places.
    cm_add_cmoda_act_param(deal, act, 0, CMO_DAV_NONE, 0, nullptr);
    cm_add_cmoda_act_param(deal, act, 1, CMO_DAV_DATE, date, nullptr);
    return;
  }
  case CMO_AMEND_STANDARDIZE: {
    pars_skip_blanks(deal);
    char *name = cm_pars_word_malloc(deal);
    // The name goes in at index 1 and the number at index 2. Application walks the parameters in
    // the order they were added, and the number can be applied only once the name has been
    // resolved.
    cm_add_cmoda_act_param(deal, act, 0, CMO_DAV_NONE, 0, nullptr);
    cm_add_cmoda_act_param(deal, act, 1, CMO_DAV_TEXT, 0, name);
    pars_exact_char(deal, '=');
    cm_add_cmoda_act_param(deal, act, 2, CMO_DAV_DOUBLE, pars_dbl(deal), nullptr);
    return;
  }
  case CMO_AMEND_OPTR_DATE: {
    pars_skip_blanks(deal);
    char *name = nullptr;
    cm_pars_quoted_string(deal, &name, 1, 0, "parsing AMENDED_OPTR_DATE ", "");
    // Unlike AMENDED_STANDARDIZE, the name is at index 0 here and the value at index 1. The name
    // must still come first, because the date is written to the redemption that the name finds.
    cm_add_cmoda_act_param(deal, act, 0, CMO_DAV_TEXT, 0, name);
    cm_add_cmoda_act_param(deal, act, 1, CMO_DAV_DATE, pars_date_chk_errlevel(deal, 0), nullptr);
    return;
  }
  case CMO_AMEND_COLLAT_BALANCE:
    cm_add_cmoda_act_param(deal, act, 0, CMO_DAV_NONE, 0, nullptr);
    cm_add_cmoda_act_param(deal, act, 1, CMO_DAV_DOUBLE, pars_dbl(deal), nullptr);
    return;
  case CMO_AMEND_TRANCHE_DISPLAY_ORDER: display_order(deal, act); return;
  case CMO_AMEND_SET_DEAL_REPLACED: set_deal_replaced(deal, act); return;
  default: return;
  }
}

// Reads the header record, then one action per following record until one does not start with an
// action name. It returns 1 once it has moved past its header record, and 0 when it gives up while
// still on it.
int cm_pars_deal_amended(cmop deal, int32_t) {
  cmo_amendments *a = cm_deal_amends(deal);
  if (!a) return 0;
  const int32_t date = pars_date_chk_errlevel(deal, 0);
  pars_exact(deal, "CDU_DATE");
  const int32_t cdu_date = pars_date_chk_errlevel(deal, 0);
  cmo_amendment *m = amendment_for(deal, a, date);
  if (!m) return 0;
  // A section that repeats an earlier date reuses that amendment and overwrites its CDU date, so
  // the actions read earlier also follow the newer CDU date.
  m->da_cdu_date = cdu_date;
  for (;;) {
    if (cm_drive_next_record(deal)) return 1;
    pars_skip_blanks(deal);
    char *const start = deal->rec_cursor;
    // Records that start with an exclamation mark are skipped without ending the section.
    if (*start == '!') continue;
    const int32_t code = pars_ith_name_from_list2(deal, deal_amend_actions_list, 0, 0, kPrefix, -1);
    if (code < 0) {
      // This record belongs to whatever follows the section. The cursor goes back to its first
      // non-blank character, so it can be read again from there.
      deal->rec_cursor = start;
      return 1;
    }
    cm_pars_deal_amend_action(deal, m, code);
  }
}

// Reads pairs of an optional relation type and a deal name, separated by a vertical bar, until the
// record ends. "A | B" appends two pairs, and an empty rest of the record appends none.
void cm_pars_deal_related(cmop deal, int in_amendment, cmo_related_deal ***vector,
                          int32_t *count) {
  while (pars_data_remains(deal)) {
    cmo_related_deal *pair = cmo_alloc_record<cmo_related_deal>(deal);
    // The pair enters the vector before it is filled, so the vector's owner already holds it if
    // reading stops halfway. Only a pair that could not be appended is freed here.
    if (!pair || !cmo_append_vect(deal, *vector, *count, pair, kRelatedStart)) {
      cm_free_related_deal(deal, pair);
      return;
    }
    const int32_t rel = pars_ith_name_from_list2(deal, deal_related_type_list, 0, 0, kPrefix, -1);
    // A name without a relation type counts as a replacement inside an amendment and as a plain
    // relation in a record of its own.
    pair->rel_type = rel >= 0 ? rel : in_amendment ? CMO_REPLACED_BY : CMO_RELATED_TO;
    pars_skip_blanks(deal);
    pair->rel_name = cm_pars_word_malloc(deal);
    if (pars_data_remains(deal) && !pars_exact_char(deal, '|')) return;
  }
}

int cm_pars_deal_related_record(cmop deal, int32_t) {
  cmo_amendments *a = cm_deal_amends(deal);
  if (a) cm_pars_deal_related(deal, 0, &a->related, &a->n_related);
  return 0;
}

// ---- Application ----

namespace {

// State shared by the parameters of one action: an earlier parameter looks up the object by name
// and a later one changes it. Each action gets a fresh one, so a failed lookup cannot fall back on
// the object of the action before.
struct apply_call {
  cmop deal;
  cmo_amendment *m;
  cmo_amendments *a;
  optrp optr = nullptr;         // the redemption found by this action's name
  std::string optr_name;        // and that name, for the messages of its date
  definevar *stdvar = nullptr;  // the standardized variable found by this action's name
  std::string stdvar_name;      // and that name
};

// AMENDED_STANDARDIZE: the name (parameter 1) resolves once to the standardized variable, which
// the value records then point at; the value (parameter 2) replaces the variable's, saving the
// previous one: its symbol variable's the first time, its own current value later.
void apply_standardize(apply_call &c, cmo_amend_param *p) {
  cmop deal = c.deal;
  cmo_amend_value *v = p->dap_value;
  cmo_amend_value *saved = p->dap_saved;
  if (p->dap_index == 1) {
    if (v->dav_type == CMO_DAV_TEXT) {
      // The name is copied because the text is released once it has been resolved, while the
      // messages still need it when the lookup fails.
      c.stdvar_name = v->dav_text ? v->dav_text : "";
      c.stdvar = cm_find_stdvar_by_name(deal, c.stdvar_name.c_str());
      if (!c.stdvar) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_NO_STDVAR, deal->deal_name.c_str(),
                   c.m->da_date, c.stdvar_name.c_str());
        return;
      }
      cmo_release(deal, v->dav_text);
      // The value now points at a variable it did not allocate, so its ownership mark is cleared.
      // With the type changed to pointer, a later application takes the branch below and skips the
      // lookup.
      v->dav_owned = 0;
      v->dav_type = saved->dav_type = CMO_DAV_POINTER;
      v->dav_stdvar = saved->dav_stdvar = c.stdvar;
    } else {
      c.stdvar = v->dav_stdvar;
    }
    return;
  }
  if (p->dap_index != 2) return;
  if (!c.stdvar) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_STDVAR_INTERNAL, deal->deal_name.c_str(),
               c.m->da_date, c.stdvar_name.c_str());
    return;
  }
  definevar *dv = c.stdvar;
  // With a symbol value of 5.0 and amendments to 4.5 and then 4.0, the first saves 5.0 and the
  // second 4.5. Each saved record thus holds what its own amendment replaced. Without a symbol
  // entry the first one saves std_value.
  if (!dv->amended) {
    const symvar *sv = cm_symvar_entry(deal, dv->symvar_slot);
    saved->dav_double = sv ? sv->sv_value : dv->std_value;
    dv->amended = 1;
  } else {
    saved->dav_double = dv->std_value;
  }
  dv->std_value = v->dav_double;
  // A constant also carries its number in value, which has to follow std_value. Other kinds keep
  // their value untouched.
  if (dv->kind == CMO_DEFVAR_CONSTANT) dv->value = v->dav_double;
}

// Applies one parameter. For the dates and numbers it changes, it first stores the current setting
// in the saved record and then overwrites it, so the order of the two steps matters. Balances of
// 90 and then 80 over an original 100 save 100 and 90 and leave 80 in force.
void apply_param(apply_call &c, int32_t code, cmo_amend_param *p) {
  cmop deal = c.deal;
  cmo_amend_value *v = p->dap_value;
  cmo_amend_value *saved = p->dap_saved;
  if (!v || !saved) return;
  switch (code) {
  case CMO_AMEND_TERMINATE:
    if (p->dap_index != 1) return;
    saved->dav_int = deal->hdr.settlement_terminate_date;
    // The termination date is kept in the header and in the clock as well as being passed to the
    // setter, so all three must get the same date.
    deal->hdr.settlement_terminate_date = v->dav_int;
    deal->clock.terminate_date = v->dav_int;
    cm_set_deal_terminate_date(deal, v->dav_int, 0);
    return;
  case CMO_AMEND_REINV_END_DATE:
    if (p->dap_index != 1) return;
    saved->dav_int = deal->clock.reinv_end_date;
    cm_set_deal_reinv_end_date(deal, v->dav_int);
    return;
  case CMO_AMEND_STANDARDIZE:
    apply_standardize(c, p);
    return;
  case CMO_AMEND_OPTR_DATE:
    if (p->dap_index == 0) {
      if (v->dav_type == CMO_DAV_TEXT) {
        c.optr_name = v->dav_text ? v->dav_text : "";
        c.optr = cm_name_to_optrp(deal, c.optr_name.c_str());
        if (!c.optr) {
          cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_NO_OPTR, deal->deal_name.c_str(),
                     c.m->da_date, c.optr_name.c_str());
          return;
        }
        // The name gives way to the redemption's number.
        cmo_release(deal, v->dav_text);
        v->dav_owned = 0;
        v->dav_type = saved->dav_type = CMO_DAV_INTEGER;
        v->dav_int = saved->dav_int = c.optr->optr_no;
      } else {
        // On a later application the value already holds the redemption's number, so the lookup
        // goes by number.
        c.optr = cm_optrno_to_optrp(deal, v->dav_int);
      }
      return;
    }
    if (!c.optr) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_OPTR_INTERNAL, deal->deal_name.c_str(),
                 c.m->da_date, c.optr_name.c_str());
      return;
    }
    saved->dav_int = c.optr->date;
    c.optr->date = v->dav_int;
    return;
  case CMO_AMEND_COLLAT_BALANCE:
    if (p->dap_index != 1) return;
    saved->dav_double = c.a->amended_coll_orig_bal;
    c.a->amended_coll_orig_bal = v->dav_double;
    return;
  case CMO_AMEND_TRANCHE_DISPLAY_ORDER: {
    if (p->dap_index != 1) return;
    // The deal keeps its display order as tranche numbers: each name is resolved.
    int32_t *order = cmo_alloc_vector<int32_t>(deal, v->dav_n_names + 1);
    // The new order is built completely before the old one is released, so an undeclared tranche
    // leaves the deal's present order in place. The extra element keeps the vector non-empty even
    // for zero names.
    if (!order) return;
    for (int32_t i = 0; i < v->dav_n_names; ++i) {
      // The lookup is given a writable copy, so the stored name stays unchanged for the message
      // below.
      std::string name = v->dav_names[i];
      order[i] = get_tranche_int_choice(deal, name.data());
      if (order[i] < 0) {
        cmo_release(deal, order);
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRANCHE_NOT_DECLARED, v->dav_names[i]);
        return;
      }
    }
    cmo_block_fields &f = deal->blocks;
    cmo_release(deal, f.cmo_vtranches_display_order);
    f.cmo_vtranches_display_order = order;
    f.ntranches_display_order = v->dav_n_names;
    f.cmo_display_order_capacity = v->dav_n_names + 1;
    return;
  }
  case CMO_AMEND_SET_DEAL_REPLACED:
    if (p->dap_index == 1 && v->dav_pair)
      cmo_append_vect(deal, c.a->replaced_by, c.a->n_replaced_by, v->dav_pair, kRelatedStart);
    return;
  default: return;
  }
}

// An amendment is in force from its CDU date on: at a cut-off on or after that date.
bool in_force(const cmo_amendment *m, int32_t cutoff) { return m->da_cdu_date <= cutoff; }

// The cut-off of the amendments: in a make-CDU run the update-file date it makes (0 when the
// run names none), else the deal's latest update-file date.
int32_t amend_cutoff(cmop deal) {
  return deal->run.makecdu_mode ? cm_get_makecdu_cdu_date(deal) : deal->clock.latest_cdu_date;
}

} // namespace

// Applies the amendments in force in ascending order of their amendment dates, so where two set
// the same item the later one wins. It also records how many applied and the largest numbers of
// actions and parameters met.
void cm_apply_deal_amends(cmop deal) {
  cmo_amendments *a = deal->items.records.amends;
  if (!a || !a->list) return;
  const int32_t cutoff = amend_cutoff(deal);
  if (deal->run.makecdu_mode && cutoff == 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMEND_MAKECDU, deal->deal_name.c_str());
    return;
  }
  a->n_applied = a->max_actions = a->max_params = 0;
  // The amended balance starts from the deal's original collateral balance, so it is also right
  // when no amendment in force changes it.
  a->amended_coll_orig_bal = cm_coll_orig_bal(deal, 0);
  for (cmo_amendment *m = a->list; m; m = m->da_next) {
    // The list is sorted by amendment date, not by CDU date, so the walk has to continue past an
    // amendment that is not yet in force. At a cut-off of 20221201, a CDU date of 20230101 is
    // skipped and one of 20221201 is applied.
    if (!in_force(m, cutoff)) continue;
    m->da_applied = 1;
    ++a->n_applied;
    int32_t n_actions = 0;
    for (cmo_amend_action *act = m->da_actions; act; act = act->dac_next, ++n_actions) {
      apply_call c{deal, m, a, nullptr, {}, nullptr, {}};
      int32_t n_params = 0;
      for (cmo_amend_param *p = act->dac_params; p; p = p->dap_next, ++n_params)
        apply_param(c, act->dac_code, p);
      if (n_params > a->max_params) a->max_params = n_params;
    }
    // Both maxima run over the applied amendments only: two of them with 2 and 3 actions leave
    // max_actions at 3.
    if (n_actions > a->max_actions) a->max_actions = n_actions;
  }
}

// Tells whether an amendment sets a reinvestment end date at all, whether or not it is in force at
// the cut-off.
bool cm_deal_amends_reinv_end_date(const cmo *deal) {
  const cmo_amendments *a = deal->items.records.amends;
  if (!a) return false;
  for (const cmo_amendment *m = a->list; m; m = m->da_next)
    for (const cmo_amend_action *act = m->da_actions; act; act = act->dac_next)
      if (act->dac_code == CMO_AMEND_REINV_END_DATE) return true;
  return false;
}

// Works out the reinvestment end date that the amendments in force lead to, without changing the
// deal. It follows the same cut-off and list order as the application, so the two must be kept in
// step. With 20260101 and then 20270101 in force, the result is 20270101; with none in force, it
// is the date passed in.
int32_t cm_deal_amended_reinv_end_date(cmop deal, int32_t unamended) {
  const cmo_amendments *a = deal->items.records.amends;
  if (!a) return unamended;
  const int32_t cutoff = amend_cutoff(deal);
  if (deal->run.makecdu_mode && cutoff == 0) return unamended; // the application refuses it
  int32_t date = unamended;
  for (const cmo_amendment *m = a->list; m; m = m->da_next) {
    if (!in_force(m, cutoff)) continue;
    for (const cmo_amend_action *act = m->da_actions; act; act = act->dac_next) {
      if (act->dac_code != CMO_AMEND_REINV_END_DATE) continue;
      for (const cmo_amend_param *p = act->dac_params; p; p = p->dap_next)
        if (p->dap_index == 1 && p->dap_value) date = p->dap_value->dav_int;
    }
  }
  return date;
}
