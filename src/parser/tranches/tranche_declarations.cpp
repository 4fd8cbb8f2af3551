// The TRANCHE record: finding or making the tranche, its reset, keywords and type, and the
// hand-over to the block lines.
#include "parser/tranches/tranche_declarations.h"

#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/block_records.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/items/symvar_table.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"
#include "deal/runstate/index_subnames.h"
#include "expr/parseval.h"
#include "parser/driver/drive_slots.h"
#include "parser/driver/rectype.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/currency_codes.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/index_refs.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/py_basis.h"
#include "parser/tranches/tranche_blocks.h"
#include "parser/tranches/tranche_types.h"

const char CMO_MSG_TRANCHE_TWICE[] = "Tranche declared twice: %s";
const char CMO_MSG_REPLACE_UNKNOWN[] = "Can't REPLACE unknown tranche: %s";
const char CMO_MSG_REPLACE_OLD_FORM[] =
    "Can't REPLACE a tranche declared without a quoted name: give REPLACE \"name\"";
const char CMO_MSG_CAB_NEEDS_BASIS[] = "CAB bonds must have CAB_BASIS after tranche type";
const char CMO_MSG_PY_AND_CAB[] =
    "Incompatible tranche keywords: PY_BASIS and CAB_BASIS for deal %.200s tranche %s";
const char CMO_MSG_FORMULA_NEEDS_ORIG_PY[] =
    "For deal %.200s tranche \"%s\" ORIG_PY_BAL is required when the PY_BASIS is FORMULA";
const char CMO_MSG_ANCIENT_NO_LAST[] = "Ancient syntax, NULL last_trp: %s";
const char CMO_MSG_BLOCK_KW_MULTIPLE[] = "Can't REPLACE tranche BLOCK_xxx if multiple blocks: %s";
const char CMO_MSG_BLOCK_COUPON_STEPS[] = "Can't REPLACE tranche BLOCK_COUPON if step caps: %s";
const char CMO_MSG_PAID_DOWN_WHEN_TWICE[] =
    "For deal %.200s tranche \"%s\" duplicated PAID_DOWN_WHEN formula ";

namespace {

// The generic tranche keywords; the index is the keyword's code. "!!" and "!" are read before
// the table.
const char *const tranche_keyword_list[] = {
    "PSEUDO",                      // 0
    "COMPONENT",                   // 1
    "AGENT",                       // 2
    "BALANCE",                     // 3
    "SYMVAR",                      // 4
    "BLOCK_BALANCE",               // 5
    "BLOCK_COUPON",                // 6
    "PAYDOWN_TOLERANCE",           // 7
    "PASS_THRU",                   // 8
    "NO_CLAMP",                    // 9
    "EXCHANGE",                    // 10
    "INDEX_DEPS",                  // 11
    "NO_CUSIP_OK",                 // 12
    "CURRENCY",                    // 13
    "PAID_DOWN_WHEN",              // 14
    "CAB_BASIS",                   // 15
    "SYMVARS",                     // 16
    "NO_INT_REWRITE",              // 17
    "MODELING",                    // 18
    "NO_WRITEDOWN",                // 19
    "SUGGESTED_DISC_MARGIN_INDEX", // 20
    nullptr,
};
enum : int32_t {
  TK_PSEUDO, TK_COMPONENT, TK_AGENT, TK_BALANCE, TK_SYMVAR, TK_BLOCK_BALANCE, TK_BLOCK_COUPON,
  TK_PAYDOWN_TOLERANCE, TK_PASS_THRU, TK_NO_CLAMP, TK_EXCHANGE, TK_INDEX_DEPS, TK_NO_CUSIP_OK,
  TK_CURRENCY, TK_PAID_DOWN_WHEN, TK_CAB_BASIS, TK_SYMVARS, TK_NO_INT_REWRITE, TK_MODELING,
  TK_NO_WRITEDOWN, TK_SUGGESTED_DISC_MARGIN_INDEX,
};

constexpr int32_t kModePrefix = 0;
constexpr int32_t kModeWord = 2;
constexpr int32_t kDisplayOrderStep = 30;
constexpr uint8_t kDefinedAhead = 'c'; // t_declared of a tranche made ahead by DEFINE TRANCHE
constexpr char kNotValidKeyword[] = "Not a valid keyword";

const char *trname(const trp t) { return cm_longname(&t->t_name); }
const char *dealname(cmop deal) { return deal->deal_name.c_str(); }

// The tranche at the tail of the list, NULL for an empty list.
trp last_tranche(cmop deal) {
  trp t = deal->items.cmo_trp_list;
  while (t && t->t_next) t = t->t_next;
  return t;
}

// The values every TRANCHE record starts from, for a new tranche, a REPLACE and the residual.
void reset_tranche(cmop deal, trp t, bool symvar_replace) {
  t->t_delay = deal->blocks.cmo_default_delay;
  t->t_declared = symvar_replace ? 0 : 1;
  t->t_dm_index = -1;
  t->t_alt_factor = 1.0;
  t->t_stat_a = -1.0;
  t->t_stat_b = 9999999.0;
  for (double &c : t->t_collars) c = CMO_NOT_REPORTED;
  t->t_collar_speed_type = 13;
  cm_reset_t_reported(deal, t);
}

// The single block of the tranche for BLOCK_BALANCE and BLOCK_COUPON; NULL after the message
// when the tranche has not exactly one.
blkp single_block(cmop deal, trp t) {
  if (t->t_nblocks != 1 || !t->t_blocks) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BLOCK_KW_MULTIPLE, trname(t));
    return nullptr;
  }
  return cmo_link_blockp(deal, t->t_blocks);
}

void kw_block_balance(cmop deal, trp t) {
  const double amount = pars_dbl(deal);
  if (blkp b = single_block(deal, t)) b->blk_curbal = b->blk_origbal = amount;
}

void kw_block_coupon(cmop deal, trp t) {
  const double coupon = pars_dbl(deal);
  blkp b = single_block(deal, t);
  if (!b) return;
  if (b->blk_n_capflr > 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BLOCK_COUPON_STEPS, trname(t));
    return;
  }
  b->blk_origcpn = b->blk_curcpn = b->blk_init_cpn = b->blk_prev_cpn = coupon;
}

void kw_agent(cmop deal, trp t) {
  cmo_itemname agent;
  cm_pars_item_name(deal, &agent, 20, CMO_KEEP_NONE, "Agent");
  std::memset(t->t_agent, 0, sizeof t->t_agent);
  std::memcpy(t->t_agent, agent.text, sizeof t->t_agent);
  cmo_free_embed_longname(deal, &agent);
}

void kw_symvar(cmop deal, trp t) {
  t->t_kind = CMO_TK_SYMVAR;
  t->t_declared = 0;
  t->t_symvar_bucket = cm_symvar_lookup(deal, trname(t));
}

void kw_paid_down_when(cmop deal, trp t) {
  exprp formula = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  cm_pars_end_expr(deal);
  if (t->t_paid_down_when && t->t_paid_down_when != deal->blocks.cmo_default_paid_down_when)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PAID_DOWN_WHEN_TWICE, dealname(deal),
                      trname(t));
  if (t->t_paid_down_when != deal->blocks.cmo_default_paid_down_when)
    free_expr_unlink(t->t_paid_down_when);
  t->t_paid_down_when = formula;
}

// INDEX_DEPS [ONLY] index ...: each index read until the record ends, a "!" or a word that is no
// index is marked as used by the tranche and becomes one of its index dependencies.
void kw_index_deps(cmop deal, trp t) {
  pars_maybe_word(deal, "ONLY");
  for (;;) {
    pars_skip_blanks(deal);
    if (!pars_data_remains(deal) || *deal->rec_cursor == '!') return;
    const int32_t index = cm_pars_index_force(deal, nullptr, 0, nullptr);
    if (index < 0) return;
    cm_set_index_used2(deal, index, "IAC", trname(t), 2, nullptr);
    cmo_push_index_dependency(deal, t, index, nullptr);
  }
}

// The effect of one keyword.
void apply_keyword(cmop deal, trp t, int32_t code) {
  cmo_block_fields &f = deal->blocks;
  switch (code) {
  case TK_PSEUDO: t->t_kind = CMO_TK_PSEUDO; t->t_declared = 0; return;
  case TK_COMPONENT: t->t_component = 1; return;
  case TK_AGENT: kw_agent(deal, t); return;
  case TK_BALANCE: t->t_balance_keyword = pars_dbl(deal); return;
  case TK_SYMVAR:
  case TK_SYMVARS: kw_symvar(deal, t); return;
  case TK_BLOCK_BALANCE: kw_block_balance(deal, t); return;
  case TK_BLOCK_COUPON: kw_block_coupon(deal, t); return;
  case TK_PAYDOWN_TOLERANCE: t->t_paydown_tolerance = pars_dbl(deal); return;
  case TK_PASS_THRU:
    t->t_pass_thru = 1;
    f.cmo_has_pass_thru = 1;
    deal->hdr.pass_thru_tranche = 1;
    return;
  case TK_NO_CLAMP: t->t_no_clamp = 1; return;
  case TK_EXCHANGE:
    t->t_kind = CMO_TK_EXCHANGE;
    t->t_declared = 0;
    f.cmo_has_exchange = 1;
    return;
  case TK_INDEX_DEPS: kw_index_deps(deal, t); return;
  case TK_CURRENCY:
    if (currency_rec *c = cm_pars_currency(deal)) t->t_currency = c;
    return;
  case TK_NO_CUSIP_OK: t->t_no_cusip_ok = 1; return;
  case TK_PAID_DOWN_WHEN: kw_paid_down_when(deal, t); return;
  case TK_CAB_BASIS: t->t_cab_basis = pars_dbl(deal); return;
  case TK_NO_INT_REWRITE: t->t_no_int_rewrite = 1; return;
  case TK_MODELING: t->t_modeling = 2; return;
  case TK_NO_WRITEDOWN:
    t->t_no_writedown = 2;
    f.cmo_no_writedown |= 1;
    return;
  case TK_SUGGESTED_DISC_MARGIN_INDEX: t->t_dm_index = cm_pars_index_force(deal, nullptr, 1, nullptr); return;
  default: return;
  }
}

// The code of the keyword at the cursor, or -1 with the cursor unmoved when the word is none.
// Below SERIOUS a word that begins with a keyword counts as it (its rest skipped), MODELING
// excepted; at SERIOUS and above such a word is a syntax error.
int32_t match_keyword(cmop deal) {
  char *const start = deal->rec_cursor;
  const int32_t code = pars_ith_name_from_list2(deal, tranche_keyword_list, 0, 0, kModeWord, -1);
  if (code >= 0) return code;
  const int32_t prefix =
      pars_ith_name_from_list2(deal, tranche_keyword_list, 0, 0, kModePrefix, -1);
  deal->rec_cursor = start;
  if (prefix < 0 || prefix == TK_MODELING) return -1;
  if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) {
    cm_errdie_with_syntax_at_msg(deal, start, kNotValidKeyword);
    return -1;
  }
  skip_past_end_of_tkn(deal);
  return prefix;
}

// What the reference-table look-up of an index use calls the use: the tranche's coupon timing.
const char *dm_index_use(cmop deal, trp t) {
  if (!t->t_blocks) return "IAC";
  trblk *last = t->t_blocks;
  while (last->next) last = last->next;
  const blkp b = cmo_link_blockp(deal, last);
  return b && b->blk_delay == 0 ? "0DELAY" : "RDELAY";
}

// The name after TRANCHE [REPLACE]: a quoted name into the deal's scratch name; false for the
// old form (a tranche number, read and dropped; the name follows on the next record).
bool read_quoted_name(cmop deal) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '"') {
    if (pars_data_remains(deal)) pars_longint(deal);
    return false;
  }
  cm_pars_tmp_trname(deal);
  return true;
}

// The target of a record with a quoted name: an existing tranche to complete or replace, the
// residual, or a new tranche. `replace` may turn on (a tranche made ahead by DEFINE, or a
// symbol-variable tranche declared again as one); `symvar` marks the latter. NULL after an
// error that came back.
trp quoted_target(cmop deal, bool &replace, bool &symvar) {
  const cmo_itemname &name = deal->items.tmp_trname;
  const char *text = cm_longname(&name);
  trp found = get_tranche_trp_choice(deal, text);
  if (!replace && found) {
    if (found->t_declared == kDefinedAhead) {
      replace = true;
    } else if (found->t_kind == CMO_TK_SYMVAR) {
      char *const at = deal->rec_cursor;
      pars_maybe_word(deal, "PSEUDO");
      if (!pars_maybe_word(deal, "SYMVAR")) {
        deal->rec_cursor = at;
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRANCHE_TWICE, text);
        return nullptr;
      }
      replace = symvar = true;
    } else {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRANCHE_TWICE, text);
      return nullptr;
    }
  }
  if (std::strcmp(text, "R") == 0) {
    trp r = deal->items.cmo_trp_list;
    deal->blocks.cmo_residual_declared = 1;
    if (!r->t_name.text[0]) cm_trname_cpy(deal, &r->t_name, &name, 1);
    cm_add_to_tranches_display_order(deal, r, 1);
    return r;
  }
  if (replace) {
    if (!found) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REPLACE_UNKNOWN, text);
      return nullptr;
    }
    cm_add_to_tranches_display_order(deal, found, 0);
    return found;
  }
  trp t = cm_append_tranche(deal);
  if (!t) return nullptr;
  cm_add_to_tranches_display_order(deal, t, 1);
  cm_trname_cpy(deal, &t->t_name, &name, 1);
  return t;
}

// The type string: the first word after the keywords, or at the end of the record MODELING,
// PSEUDO or nothing by the tranche's kind. A CAB type waits for its CAB_BASIS.
void read_type(cmop deal, trp t) {
  cmo_release(deal, t->t_type);
  pars_skip_blanks(deal);
  if (!*deal->rec_cursor) {
    const char *type = t->t_modeling == 2 ? "MODELING"
                       : (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE)
                           ? "PSEUDO"
                           : "";
    t->t_type = cmo_copy_text(deal, type);
    return;
  }
  const char *start = deal->rec_cursor;
  const char *end = start;
  while (*end && !cm_is_blank(*end)) ++end;
  t->t_type = cmo_copy_text(deal, std::string(start, end).c_str());
  deal->rec_cursor += end - start;
  if (end - start >= 3 && std::strncmp(start, "CAB", 3) == 0) t->t_cab_basis = -1.0;
  pars_any_tranche_keywords(deal, t, 0, 1);
}

// A positive CAB_BASIS makes the price/yield basis the principal balance; a FORMULA basis needs
// ORIG_PY_BAL.
void check_cab_and_py_basis(cmop deal, trp t) {
  if (t->t_cab_basis < 0.0) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_CAB_NEEDS_BASIS, "", "");
    return;
  }
  if (t->t_cab_basis > 0.0) {
    if (t->t_py_basis_kind != 0)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PY_AND_CAB, dealname(deal),
                        trname(t));
    t->t_py_basis_kind = 1;
    free_expr_unlink(t->t_py_formula);
    t->t_py_formula = nullptr;
  }
  if (t->t_py_basis_source == 5) {
    if (t->t_orig_py_bal_set) t->t_py_basis = t->t_orig_py_bal;
    else
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_FORMULA_NEEDS_ORIG_PY, dealname(deal),
                        trname(t));
  }
}

// The old form: the name on the next record. "R" merges the new tranche into the residual,
// which then stands for it; the tranche the record works on is returned.
trp read_old_form_name(cmop deal, trp t) {
  cm_drive_next_record(deal);
  cm_pars_tmp_trname(deal);
  const cmo_itemname &name = deal->items.tmp_trname;
  if (std::strcmp(cm_longname(&name), "R") != 0) {
    cm_trname_cpy(deal, &t->t_name, &name, 1);
    return t;
  }
  trp before = deal->items.cmo_trp_list;
  while (before && before->t_next != t) before = before->t_next;
  if (!before) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ANCIENT_NO_LAST, cm_longname(&name));
    return t;
  }
  before->t_next = t->t_next;
  trp r = deal->items.cmo_trp_list;
  cm_trname_cpy(deal, &r->t_name, &name, 1);
  r->t_delay = deal->blocks.cmo_default_delay;
  r->t_declared = t->t_declared;
  cmo_release(deal, r->t_type);
  r->t_type = t->t_type;
  t->t_type = nullptr;
  // The merged tranche's display-order entry now stands for the residual.
  cmo_block_fields &f = deal->blocks;
  for (int32_t i = 0; i < f.ntranches_display_order; ++i)
    if (f.cmo_vtranches_display_order[i] == t->t_trno) f.cmo_vtranches_display_order[i] = 0;
  cmo_free_tranche(deal, &t);
  --deal->items.cmo_ntranches;
  f.cmo_residual_declared = 1;
  return r;
}

// Blocks of a whole-loan REV tranche take no part in credit support.
void clear_rev_block_flags(cmop deal, trp t) {
  for (trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = cmo_link_blockp(deal, link);
    if (b) b->blk_flags &= static_cast<uint16_t>(~3u);
  }
}

// Steps after the type: markers, type check, default PAID_DOWN_WHEN, the blocks, the schedule
// check, REV blocks and the discount-margin index. Returns the block reader's result.
int finish_tranche(cmop deal, trp t, bool replace, bool modeling) {
  const int rev = cm_apply_tranche_type(deal, t, modeling);
  if (t->t_kind == CMO_TK_SYMVAR) return 0;
  cm_validate_tranche_types(deal, t);
  if ((t->t_kind == CMO_TK_ORDINARY || t->t_kind == CMO_TK_EXCHANGE) && !t->t_paid_down_when)
    t->t_paid_down_when = deal->blocks.cmo_default_paid_down_when;
  const int pending = cm_pars_tranche_blocks(deal, t, replace ? 1 : 0);
  cm_validate_tr_pb_pbbr_list(deal, t);
  if (rev) clear_rev_block_flags(deal, t);
  if (t->t_dm_index >= 0)
    cm_set_index_used2(deal, t->t_dm_index, dm_index_use(deal, t), trname(t), 2, nullptr);
  return pending;
}

} // namespace

trp cm_make_residual_tranche(cmop deal) {
  if (!deal->items.cmo_trp_list) deal->items.cmo_trp_list = cmo_alloc_record<tranche>(deal);
  return deal->items.cmo_trp_list;
}

void cm_reset_t_reported(cmop, trp t) {
  for (double &v : t->t_reported) v = CMO_NOT_REPORTED;
  t->t_pmt_date = 0.0;
}

trp cm_append_tranche(cmop deal) {
  trp t = cmo_alloc_record<tranche>(deal);
  if (!t) return nullptr;
  if (trp last = last_tranche(deal)) last->t_next = t;
  else deal->items.cmo_trp_list = t;
  t->t_trno = static_cast<int16_t>(++deal->items.cmo_ntranches);
  return t;
}

void cm_add_to_tranches_display_order(cmop deal, trp t, int force) {
  cmo_block_fields &f = deal->blocks;
  if (!force)
    for (int32_t i = 0; i < f.ntranches_display_order; ++i)
      if (f.cmo_vtranches_display_order[i] == t->t_trno) return;
  if (f.ntranches_display_order >= f.cmo_display_order_capacity) {
    const int32_t capacity = f.cmo_display_order_capacity + kDisplayOrderStep;
    int32_t *grown = cmo_alloc_vector<int32_t>(deal, capacity);
    if (!grown) return;
    if (f.ntranches_display_order)
      std::memcpy(grown, f.cmo_vtranches_display_order,
                  sizeof(int32_t) * static_cast<size_t>(f.ntranches_display_order));
    cmo_release(deal, f.cmo_vtranches_display_order);
    f.cmo_vtranches_display_order = grown;
    f.cmo_display_order_capacity = capacity;
  }
  f.cmo_vtranches_display_order[f.ntranches_display_order++] = t->t_trno;
}

int pars_any_tranche_keywords(cmop deal, trp t, int, int after_type) {
  bool after_bang = false;
  for (;;) {
    // "!" is a separator here, not the end of the data.
    pars_skip_blanks(deal);
    if (!*deal->rec_cursor) return 0;
    if (pars_peek_len(deal, "!!")) {
      deal->rec_cursor += std::strlen(deal->rec_cursor);
      return 0;
    }
    if (pars_maybe_char(deal, '!')) {
      after_bang = true;
      continue;
    }
    if (cm_pars_maybe_py_basis_info(deal, t, 0)) continue;
    const int32_t code = match_keyword(deal);
    if (code >= 0) {
      apply_keyword(deal, t, code);
      continue;
    }
    // Below SERIOUS a word after a "!" is passed over.
    if (after_bang && !cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) {
      skip_past_end_of_tkn(deal);
      continue;
    }
    if (after_type) cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, kNotValidKeyword);
    return 0;
  }
}

int cm_pars_tranche(cmop deal, trp *out) {
  cmo_block_fields &f = deal->blocks;
  f.cmo_tranche_seen = 1;
  // The placeholder tranche of an INSTRUCT body gives way to the tranche callback's records,
  // which are read (as merge text) after it.
  if (deal->instruct_fcns[CMO_INSTRUCT_TRBLK_FCN] && deal->rec_source == 0 &&
      cm_drive_at_instruct_placeholder(deal)) {
    void (*writer)(cmop, std::string &) = cm_drive_handlers(deal).wrmem_tranches;
    if (!writer) return cm_not_supported(deal, "INSTRUCT tranches: writer", "cm_wrmem_tranches");
    std::string text;
    writer(deal, text);
    return cm_drive_parse_instruct_text(deal, text);
  }
  bool replace = pars_maybe_word(deal, "REPLACE") != 0;
  const bool quoted = read_quoted_name(deal);
  if (!quoted && replace) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_REPLACE_OLD_FORM, "", "");
    return 0;
  }
  bool symvar = false;
  trp t = quoted ? quoted_target(deal, replace, symvar) : cm_append_tranche(deal);
  if (!t) return 0;
  if (!quoted) cm_add_to_tranches_display_order(deal, t, 1);
  if (out) *out = t;
  reset_tranche(deal, t, symvar);
  pars_any_tranche_keywords(deal, t, replace, 0);
  const bool modeling = t->t_modeling == 2;
  read_type(deal, t);
  check_cab_and_py_basis(deal, t);
  if (t->t_component && t->t_declared != 1) t->t_kind = 2;
  if (!t->t_name.text[0]) {
    t = read_old_form_name(deal, t);
    if (out) *out = t;
  }
  return finish_tranche(deal, t, replace, modeling || t->t_modeling == 2);
}

int cm_pars_tranche_record(cmop deal, int32_t) {
  if (!cm_make_residual_tranche(deal)) return 0;
  return cm_pars_tranche(deal, nullptr);
}
