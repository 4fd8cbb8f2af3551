// MISCVARS: the account, shortfall, price/yield-basis, settlement-account, cash-flow-history and
// symbol-variable forms of the record.
#include "parser/records/miscvars_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/lexer/bracket_count.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/section_groups.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_MISCVAR_DUE_NEGATIVE[] = "MISCVAR ACCOUNT %s DUE value must be negative";
const char CMO_MSG_MISCVAR_POSITIVE[] = "MISCVAR ACCOUNT %s value must be positive";
const char CMO_MSG_MISCVAR_INTSHORT_SYNTAX[] = "CMOPARS: syntax for interest shortfall has changed";
const char CMO_MSG_MISCVAR_CLASS_UNDECLARED[] = "class undeclared %s";
const char CMO_MSG_NOT_DEFINE_COLLAT[] = "%s must be a define COLLAT #var";
const char CMO_MSG_MISCVAR_NOT_MALLOCED[] = "MISCVAR vector %s not malloced";
const char CMO_MSG_EXPORT_PERIOD[] =
    "EXPORT value of update date %d falls in period %d, outside 0 to 1236";

namespace {

constexpr int kPrefix = 0;
constexpr int kWholeWord = 2;
constexpr double kUnset = -1e20;
constexpr double kReportedZero = 1e-20;

// Sub-keywords, by code (prefix match; no match selects the positional form).
enum { MV_ACCOUNT, MV_RESERVE, MV_INTEREST_SHORTFALL, MV_ALLOC_SHORTFALL, MV_WDBALINT_SHORTFALL,
       MV_COLLAT_CF, MV_PY_BASIS, MV_STL_ACCOUNT };
const char *const kMiscvarKeywords[] = {
    "ACCOUNT",            // MV_ACCOUNT
    "RESERVE",            // MV_RESERVE: obsolete, the rest of the record is ignored
    "INTEREST_SHORTFALL", // MV_INTEREST_SHORTFALL: obsolete form, refused
    "ALLOC_SHORTFALL",    // MV_ALLOC_SHORTFALL
    "WDBALINT_SHORTFALL", // MV_WDBALINT_SHORTFALL
    "COLLAT_CF",          // MV_COLLAT_CF
    "PY_BASIS",           // MV_PY_BASIS
    "STL_ACCOUNT",        // MV_STL_ACCOUNT
    nullptr,
};

const char *const miscvar_account_types[] = {"TOTAL", "INTEREST", "PRINCIPAL", nullptr};
const char *const miscvar_stl_account_names[] = {"ISP", "SAP", nullptr};

// COLLAT_CF vector names (whole word), by code.
enum { CF_DEFINEVAR, CF_GP_FIRST = 1, CF_MB_FIRST = 6, CF_MB_VOPTIMALINTEREST = 20 };
const char *const kCollatCfNames[] = {
    "DEFINEVAR",                // 0: a COLLAT DEFINE variable's values
    "GP_VBONDVALS",             // 1
    "GP_VEXCESSINTCASH",        // 2
    "GP_VSERVCASH",             // 3
    "GP_VNEGAM",                // 4
    "GP_VDRAWS",                // 5
    "MB_VPRINCIPAL",            // 6
    "MB_VINTEREST",             // 7
    "MB_VCASHFLOW",             // 8
    "MB_VBALANCE",              // 9
    "MB_VSCHEDPRINCIPAL",       // 10
    "MB_VLOSSPRINCIPAL",        // 11
    "MB_VRECOVPRINCIPAL",       // 12
    "MB_VLOSSINTEREST",         // 13
    "MB_VPREPAYPENALTY",        // 14
    "MB_VPREPAYPENALTY_POINTS", // 15
    "MB_VDRAWS",                // 16
    "MB_VSERVFEEAMT",           // 17
    "MB_VDEFAULTAMT",           // 18
    "MB_VDEFERINT",             // 19
    "MB_VOPTIMALINTEREST",      // 20
    nullptr,
};
// The group vectors of the GP_ names, in name order.
double *group_run::*const kGpSlots[] = {&group_run::GP_vbondvals, &group_run::GP_vexcessintcash,
                                        &group_run::GP_vservcash, &group_run::GP_vnegam,
                                        &group_run::GP_vdraws};

// The file kind being read (cmo_pars_file_kind) and the update dates (cmo_cur_cdu_date,
// cmo_latest_cdu_date) are the reader's and the deal clock's.
bool reading_deal_file(cmop deal) { return deal->rec_file_kind == CMO_PARSE_DEAL_FILE; }
bool at_latest_update(cmop deal) { return deal->clock.cdu_date == deal->clock.latest_cdu_date; }

// An item name at the cursor: a double-quoted name (as the writers write class names) or a word.
std::string item_word(cmop deal) {
  pars_skip_blanks(deal);
  std::string name;
  if (*deal->rec_cursor == '"') {
    const char *p = deal->rec_cursor + 1;
    const char *end = std::strchr(p, '"');
    if (!end) {
      pars_exact_char(deal, '"'); // reports the missing quote at the cursor
      return name;
    }
    name.assign(p, static_cast<size_t>(end - p));
    deal->rec_cursor = const_cast<char *>(end + 1);
    return name;
  }
  char buf[256];
  const int32_t n = cm_pars_word(deal, buf, 255, 0);
  if (n > 0) name.assign(buf, static_cast<size_t>(n));
  return name;
}

// A symbol variable's value: its deal-file or update-file copy, then its current value.
double set_symvar_value(cmop deal, symvar &sv) {
  const double v = cm_pars_cdi_cdu_dbl(deal, &sv.sv_init_value, &sv.sv_update_value);
  sv.sv_value = v;
  return v;
}

// Form 1: a known symbol variable and its value.
void symvar_form(cmop deal, int32_t slot) {
  symvar &sv = *deal->symtab.entries[static_cast<size_t>(slot)];
  const double v = set_symvar_value(deal, sv);
  definevar *dv = sv.sv_definevar;
  if (!dv) return;
  if (dv->kind == CMO_DEFVAR_EXPORT)
    sv.sv_value = cm_fill_export_val_for_cdu(deal, dv, deal->clock.cdu_date, v);
  if (dv->is_stdvar) dv->std_value = sv.sv_value;
}

// ACCOUNT [GROUP g] [type] [DUE] number.
void account_form(cmop deal) {
  const int32_t g = cm_sect_group(deal);
  if (g < 0) return;
  pars_skip_blanks(deal);
  const int32_t type =
      pars_ith_name_from_list2(deal, miscvar_account_types, 0, 0, kPrefix, CMO_ACCT_TOTAL);
  pars_skip_blanks(deal);
  const bool due = type == CMO_ACCT_PRINCIPAL && pars_maybe_word(deal, "DUE");
  cmo_group_sections *gs = cm_sect_group_values(deal, g);
  double written = 0.0;
  double scratch = 0.0;
  double v = cm_pars_cdi_cdu_dbl(deal, gs ? &gs->acct_orig[type] : &written, &scratch);
  const char *word = miscvar_account_types[type];
  if (due && v > 0.0) {
    cm_graded_errdief(deal, 0, CMO_MSG_MISCVAR_DUE_NEGATIVE, word);
    v = 0.0;
  } else if (!due && v < 0.0) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_MISCVAR_POSITIVE, word);
    v = 0.0;
  }
  cmo_section_fields &s = deal->sect;
  if (g != 0) {
    if (!gs) return; // a group reference whose error came back
    gs->acct[type] = v;
    s.cmo_has_group_accounts = 1;
  } else {
    s.cmo_acct[type] = v;
    if (reading_deal_file(deal)) s.cmo_acct_orig[type] = gs ? gs->acct_orig[type] : written;
  }
}

// ALLOC_SHORTFALL and WDBALINT_SHORTFALL: class name and amount.
void class_shortfall_form(cmop deal, int32_t kind) {
  const std::string name = item_word(deal);
  classp c = get_class_classp_choice(deal, name.c_str());
  if (!c) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MISCVAR_CLASS_UNDECLARED, name.c_str());
    return;
  }
  const double amount = pars_dbl(deal);
  c->class_carried_shortfalls[kind] = amount;
  if (kind != CMO_SHORTFALL_WDBALINT || c->class_nblocks <= 0) return;
  // The blocks' shares: by current balance when the balances sum to more than 0, else equal.
  double total = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i) total += c->class_vblocks[i]->blk_curbal;
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    blkp b = c->class_vblocks[i];
    b->blk_wdbalint_shortfall = total > 0.0 ? amount * b->blk_curbal / total
                                            : amount / c->class_nblocks;
  }
}

// PY_BASIS tranche number [PREV number].
void py_basis_form(cmop deal) {
  std::string name = item_word(deal);
  const int32_t trno = get_tranche_int_choice(deal, name.data());
  trp t = trno >= 0 ? cmo_trancheno_p(deal, trno) : nullptr;
  if (!t) return; // an unknown tranche leaves the record unread
  const double v = pars_dbl(deal);
  t->t_py_basis_cdu = v;
  t->t_py_basis = v;
  pars_skip_blanks(deal);
  t->t_py_basis_prev = pars_maybe_word(deal, "PREV") ? pars_dbl(deal) : 0.0;
}

// Form 4: a [b [c [d [e [s1 s2 ...]]]]].
void positional_form(cmop deal) {
  cmo_section_fields &s = deal->sect;
  s.cmo_acct[CMO_ACCT_TOTAL] =
      cm_pars_cdi_cdu_dbl(deal, &s.cmo_acct_orig[CMO_ACCT_TOTAL], &s.cmo_acct[CMO_ACCT_TOTAL]);
  double *const kept[] = {&s.cmo_miscvar2, &s.cmo_miscvar3, &s.cmo_miscvar4};
  for (double *slot : kept) {
    if (!pars_data_remains(deal)) return;
    const double v = pars_dbl(deal);
    if (!reading_deal_file(deal)) *slot = v;
  }
  if (!pars_data_remains(deal)) return;
  pars_dbl(deal); // the writers write 0.00 there
  cmo_symvar_table &tab = deal->symtab;
  for (int32_t i = 0; i < tab.n_symvars && pars_data_remains(deal); ++i)
    if (symvar *sv = tab.entries[static_cast<size_t>(i)].get()) set_symvar_value(deal, *sv);
}

// The target of a COLLAT_CF name: its vector, or NULL when it is not allocated. `label` gets the
// name for the messages.
double *collat_cf_target(cmop deal, group *gp, int32_t code, std::string &label) {
  label = kCollatCfNames[code];
  if (code == CF_DEFINEVAR) {
    const int32_t slot = cm_pars_varname2(deal, 1, CMO_VARNAME_REFERENCE, 0, 0, 0);
    if (slot < 0) return nullptr;
    symvar &sv = *deal->symtab.entries[static_cast<size_t>(slot)];
    label = sv.sv_name;
    definevar *dv = sv.sv_definevar;
    if (!dv || dv->kind != CMO_DEFVAR_COLLAT) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NOT_DEFINE_COLLAT, sv.sv_name.c_str());
      return nullptr;
    }
    pars_skip_blanks(deal);
    // The value vector is the record's vvals; its weighted-average basis is the weight vector
    // (vweights), which only the weighted and averaged kinds keep: the deal grows it with its
    // periods and divides by it. Another kind has no basis vector to take the values.
    const bool basis = pars_maybe_word(deal, "WAVG_BASIS") > 0;
    if (basis && (dv->subkind < CMO_COLLAT_WT_BY_PREVBAL || dv->subkind > CMO_COLLAT_AVG))
      return nullptr;
    double *&target = basis ? dv->vweights : dv->vvals;
    if (!target) target = cmo_alloc_vector<double>(deal, deal->vect_len + CMO_VECT_EXTRA);
    return target;
  }
  if (code < CF_MB_FIRST) return gp->run.*kGpSlots[code - CF_GP_FIRST];
  mb &m = gp->run.gp_mb;
  if (code == CF_MB_VOPTIMALINTEREST) {
    cmop top = deal->matriarch ? deal->matriarch : deal;
    top->run.cmo_need_optimalint = 1;
    if (!m.mb_voptimalinterest) cmomb_alloc_free_optimalinterest_vects(deal, 1);
    return m.mb_voptimalinterest;
  }
  double *const mb_vects[] = {
      m.mb_vprincipal,     m.mb_vinterest,          m.mb_vcashflow,       m.mb_vbalance,
      m.mb_vschedprincipal, m.mb_vlossprincipal,    m.mb_vrecovprincipal, m.mb_vlossinterest,
      m.mb_vprepaypenalty, m.mb_vprepaypenalty_points, m.mb_vdraws,       m.mb_vservfeeamt,
      m.mb_vdefaultamt,    m.mb_vdeferint,
  };
  return mb_vects[code - CF_MB_FIRST];
}

} // namespace

int32_t cm_collat_cf_history_len(const cmo *deal) {
  const int32_t freq = deal->clock.clock_payrule_freq;
  const int32_t lookback = deal->sect.cmo_max_lookback;
  if (lookback > 0 && lookback + 2 > freq) return std::min(lookback + 2, CMO_MISCVAR_MAX_HIST);
  return freq;
}

double cm_pars_cdi_cdu_dbl(cmop deal, double *cdi, double *cdu) {
  const double v = pars_dbl(deal);
  *(reading_deal_file(deal) ? cdi : cdu) = v;
  return v;
}

double cm_fill_export_val_for_cdu(cmop deal, definevar *dv, int32_t cdu_date, double value) {
  if (!dv || dv->kind != CMO_DEFVAR_EXPORT) return value;
  if (!dv->vvals) dv->vvals = cmo_alloc_vector<double>(deal, CMO_EXPORT_VECT_LEN);
  if (cdu_date <= 0 || !dv->vvals) return value;
  const int32_t per = cm_deal_paydate_to_curper(deal, cm_cdu_date_to_deal_paydate(deal, cdu_date));
  if (per < 0 || per >= CMO_EXPORT_VECT_LEN) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_EXPORT_PERIOD, cdu_date, per);
    return value;
  }
  if (value == kUnset) return dv->vvals[per];
  dv->vvals[per] = value == 0.0 ? kReportedZero : value;
  return dv->vvals[per];
}

void cm_pars_miscvar_stl_account(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t which =
      pars_ith_name_from_list2(deal, miscvar_stl_account_names, 0, 1, kWholeWord, -1);
  if (which < 0) return;
  const int32_t g = cm_sect_group(deal);
  if (g < 0) return;
  const double v = pars_dbl(deal);
  cmo_group_sections *gs = cm_sect_group_values(deal, g);
  if (!gs) {
    cm_group_errdieno(deal, g);
    return;
  }
  if (!reading_deal_file(deal) && !at_latest_update(deal)) return;
  gs->stl_acct[which] = v;
  deal->sect.cmo_has_stl_accounts = 1;
}

void cm_pars_miscvar_collat_cf(cmop deal) {
  const int32_t g = cm_sect_group(deal);
  group *gp = g >= 0 ? cm_group_at(deal, g) : nullptr;
  if (!gp) {
    if (g >= 0) cm_group_errdieno(deal, g);
    return;
  }
  deal->sect.cmo_has_collat_cf_miscvars = 1;
  // The history area sits at the end of each vector: with the mark set, the vectors that grow
  // once the deal's length is known carry it to their new end, where the collateral queries read
  // it, instead of leaving it where the shorter vector ended.
  deal->run.cmo_collat_cf_restored = 1;
  const int32_t keep = cm_collat_cf_history_len(deal);
  while (pars_data_remains(deal)) {
    pars_skip_blanks(deal);
    const int32_t code = pars_ith_name_from_list2(deal, kCollatCfNames, 0, 1, kWholeWord, -1);
    if (code < 0) return;
    std::string label;
    double *v = collat_cf_target(deal, gp, code, label);
    if (!v && cm_graded_errdief(deal, 1, CMO_MSG_MISCVAR_NOT_MALLOCED, label.c_str())) return;
    const int32_t n = pars_bracket_count(deal);
    const bool store = v && at_latest_update(deal);
    for (int32_t i = 0; i < n; ++i) {
      const double x = pars_dbl(deal);
      if (store && i < keep) v[deal->vect_len + CMO_MISCVAR_HIST_OFFSET + i] = x == 0.0 ? kReportedZero : x;
    }
  }
}

int cm_pars_miscvars(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  // A number starts the positional form and is never a variable's name.
  const bool number = std::strchr("0123456789+-.", *start) && *start;
  const int32_t slot = number ? -1 : cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 0, 0, 0);
  if (slot >= 0) {
    symvar_form(deal, slot);
    return 0;
  }
  deal->rec_cursor = start;
  if (*start == '#' || *start == '?') return 0;
  switch (pars_ith_name_from_list2(deal, kMiscvarKeywords, 0, 0, kPrefix, -1)) {
  case MV_ACCOUNT: account_form(deal); break;
  case MV_RESERVE: break;
  case MV_INTEREST_SHORTFALL:
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_MISCVAR_INTSHORT_SYNTAX, "", "");
    break;
  case MV_ALLOC_SHORTFALL: class_shortfall_form(deal, CMO_SHORTFALL_ALLOCATION); break;
  case MV_WDBALINT_SHORTFALL: class_shortfall_form(deal, CMO_SHORTFALL_WDBALINT); break;
  case MV_COLLAT_CF: cm_pars_miscvar_collat_cf(deal); break;
  case MV_PY_BASIS: py_basis_form(deal); break;
  case MV_STL_ACCOUNT: cm_pars_miscvar_stl_account(deal); break;
  default: positional_form(deal); break;
  }
  return 0;
}
