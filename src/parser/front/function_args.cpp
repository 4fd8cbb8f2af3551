// The function-argument parser's frame: the dispatch over argument types, in-place replacement,
// the argument-expression table, the forms the types share, state codes, loan-identifier
// references and the index record of coupon formulas (see parser/front/function_args.h).
#include "parser/front/function_args.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/temp_buffers.h"
#include "deal/items/int_sets.h"
#include "expr/parseval.h"
#include "parser/front/arg_types.h"
#include "parser/front/arg_types_symvars.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

namespace {

constexpr const char *kBadFamilyMsg = "CM_PARS_ARGS: bad family type";
constexpr const char *kTooLongMsg = "Record too long for expression replacement";
constexpr const char *kBadStateMsg =
    "LOAN( \"STATE\", arg ) problem: arg isn't a 2-char state, e.g. \"CA\"";
constexpr const char *kLoanIdCompareMsg =
    "For deal %.200s LOAN(\"ID\") must be followed by \"EQ\" or \"NE\" ";
constexpr const char *kUnavailableMsg =
    "CM_PARS_ARGS: argument type %d needs %s, which is not supported yet";

constexpr int32_t kMaxType = 128;
// A replacement may not make a record in the record buffer this long or longer.
constexpr int32_t kRecordLimit = 16383;
// The record buffer's span in which replacements are checked and mirrored.
constexpr int32_t kRecBufSpan = 16384;

// The dispatch table, indexed by argument type, built once from the families' cases (items,
// collateral, symbol variables); each type belongs to one family.
struct arg_table {
  cmo_arg_handler handle[kMaxType + 1] = {};
  arg_table() {
    for (const cmo_arg_case *list :
         {cmo_arg_cases_items, cmo_arg_cases_collateral, cmo_arg_cases_symvars})
      for (const cmo_arg_case *c = list; c->handle; ++c) handle[c->type] = c->handle;
  }
};

const arg_table &table() {
  static const arg_table t;
  return t;
}

bool in_rec_buf(cmop deal, const char *p) {
  return deal->rec_buf && p >= deal->rec_buf && p <= deal->rec_buf + kRecBufSpan;
}

void replace_in(char *start, char *end, const char *text, int32_t len) {
  const int32_t old = static_cast<int32_t>(end - start);
  if (len < old) {
    std::memcpy(start, text, static_cast<size_t>(len));
    std::memset(start + len, ' ', static_cast<size_t>(old - len));
  } else {
    if (len > old) std::memmove(start + len, end, std::strlen(end) + 1);
    std::memcpy(start, text, static_cast<size_t>(len));
  }
}

constexpr int32_t kLagmonType = 56; // a LAGMON_n argument of a collateral item
constexpr int32_t kLagvarType = 55; // LAGVAR (variable, lag) and LAGVAR_ACCUM (variable, n)

// The periods a LAGVAR or LAGVAR_ACCUM call at `args` looks back when its second argument is
// written as a whole number: the lag itself, or n - 1 for LAGVAR_ACCUM, which sums the current
// period and the n - 1 before it. -1 when the argument is an expression, whose value only the
// run knows. Read before the arguments are replaced by their numbers.
int32_t written_lag(cmop deal, const char *args) {
  const char *comma = std::strpbrk(args, ",)");
  if (!comma || *comma != ',') return -1;
  char *end = nullptr;
  const long n = std::strtol(comma + 1, &end, 10);
  if (end == comma + 1) return -1;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != ')' || n < 0 || n > INT32_MAX) return -1;
  const bool accum = std::strcmp(cm_arg_fcn(deal), "LAGVAR_ACCUM") == 0;
  return static_cast<int32_t>(accum ? n - 1 : n);
}

// Keeps the deal's look-back, the largest number of past periods its formulas refer to: the
// LAGMON lags of collateral items and the written lags of LAGVAR and LAGVAR_ACCUM. The update
// writer and reader size the collateral history they carry by it.
void keep_lookback(cmop deal, int32_t argtype, int32_t lag) {
  int32_t &lookback = deal->sect.cmo_max_lookback;
  if (argtype == kLagmonType) lookback = std::max(lookback, deal->items.max_lagmon);
  if (argtype == kLagvarType) lookback = std::max(lookback, lag);
}

} // namespace

int32_t cm_pars_args(cmop deal, int32_t argtype, int must) {
  char *const start = deal->rec_cursor;
  const cmo_arg_handler handle =
      argtype >= 1 && argtype <= kMaxType && argtype != CMO_ARGS_STOP ? table().handle[argtype]
                                                                       : nullptr;
  if (!handle) {
    cm_errdieno(deal, kBadFamilyMsg, argtype);
    return CMO_ARG_FAIL;
  }
  const int32_t lag = argtype == kLagvarType ? written_lag(deal, start) : -1;
  const int32_t result = handle(deal, argtype, must, start);
  if (result == CMO_ARG_FAIL) deal->rec_cursor = start;
  else keep_lookback(deal, argtype, lag);
  return result;
}

void cm_pars_replace_tknp(cmop deal, char *start, char *end, const char *text, int32_t len) {
  const int32_t old = static_cast<int32_t>(end - start);
  const bool inside = in_rec_buf(deal, start);
  if (len > old && inside) {
    const size_t tail = std::strlen(end);
    if ((start - deal->rec_buf) + len + static_cast<int32_t>(tail) >= kRecordLimit) {
      cm_errdie(deal, 0, nullptr, kTooLongMsg, "", "");
      return;
    }
  }
  if (deal->rec_asread && inside) {
    char *const a = deal->rec_asread + (start - deal->rec_buf);
    replace_in(a, a + old, text, len);
  }
  replace_in(start, end, text, len);
}

void cm_replace_arg(cmop deal, char *start, char **endp, int32_t value) {
  char digits[16];
  const int32_t len = std::snprintf(digits, sizeof digits, "%d", value);
  cm_pars_replace_tknp(deal, start, *endp, digits, len);
  *endp = start + len;
}

int32_t cm_state_chars_to_int(const char *s) {
  if (!s || !s[0] || !s[1]) return 0;
  return (s[0] - 'A') * 26 + (s[1] - 'A');
}

void cm_pars_state_arg(cmop deal) {
  pars_skip_blanks(deal);
  char *const start = deal->rec_cursor;
  pars_exact_char(deal, '"');
  const char code[3] = {deal->rec_cursor[0], deal->rec_cursor[0] ? deal->rec_cursor[1] : '\0', 0};
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(code[0]) || !letter(code[1])) {
    cm_errdie(deal, 0, nullptr, kBadStateMsg, "", "");
    return;
  }
  deal->rec_cursor += 2;
  pars_exact_char(deal, '"');
  char digits[8];
  const int32_t len = std::snprintf(digits, sizeof digits, "%d", cm_state_chars_to_int(code));
  cm_pars_replace_tknp(deal, start, deal->rec_cursor, digits, len);
}

void cm_add_to_vref_loan_ids(cmop deal) {
  char *const saved = deal->rec_cursor;
  if (pars_maybe_char(deal, ')')) pars_maybe_char(deal, ')');
  if (pars_maybe_char(deal, '+') && pars_peek_char(deal, '"')) {
    deal->rec_cursor = saved;
    return;
  }
  if (!pars_maybe_len(deal, "EQ") && !pars_maybe_len(deal, "NE")) {
    // A symbol variable defined as the identifier itself is marked by its DEFINE parser.
    if (!deal->items.symvar_in_def || pars_data_remains(deal))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kLoanIdCompareMsg, deal->deal_name.c_str());
    deal->rec_cursor = saved;
    return;
  }
  pars_maybe_char(deal, '(');
  cmo_itemname id;
  cm_pars_item_name(deal, &id, 20, CMO_KEEP_NONE, "Loan id");
  deal->rec_cursor = saved;
  cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.n_vref_loan_ids; ++i)
    if (std::strcmp(it.vref_loan_ids[i], id.text) == 0) return;
  const int32_t n = it.n_vref_loan_ids;
  it.vref_loan_ids = static_cast<char **>(orvexsys_realloc(
      it.vref_loan_ids, n * static_cast<int32_t>(sizeof(char *)),
      (n + 1) * static_cast<int32_t>(sizeof(char *)), &deal->ctx, nullptr));
  it.vref_loan_ids[n] = orvexsys_cpymalloc(id.text, &deal->ctx);
  it.n_vref_loan_ids = n + 1;
}

namespace {

void replace_subname(cmop deal, cmo_coupon_formula *cf, const char *subname) {
  if (cf->cf_subname) orvexsys_free(cf->cf_subname, 0, &deal->ctx);
  cf->cf_subname = orvexsys_cpymalloc(subname, &deal->ctx);
}

} // namespace

void cm_set_block_coupon_formula_indextype(cmop deal, blkp blk, int32_t indexno,
                                           const char *subname) {
  if (!blk) return;
  cmo_coupon_formula *cf =
      deal->items.coupon_formula ? deal->items.coupon_formula : &blk->blk_coupon_formula;
  if (cf->cf_indextype < 0) {
    cf->cf_indextype = indexno;
    if (subname) replace_subname(deal, cf, subname);
  } else if (cf->cf_indextype != indexno) {
    cf->cf_indextype = -2;
    replace_subname(deal, cf, "NONAME");
  }
  if (indexno >= 0)
    cmo_add_int_to_vector(deal, indexno, &blk->blk_index_deps, &blk->blk_nindex_deps, 1);
}

void cm_add_block_ref(cmop deal, blkp blk, int32_t blockno) {
  cmo_add_int_to_vector(deal, blockno, &blk->coupon_ref_blocks, &blk->n_coupon_ref_blocks, 1);
}

int32_t cm_add_arg_expr(cmop deal, char *expr) {
  cmo_items &it = deal->items;
  if (it.arg_expr_n >= it.arg_expr_cap - 1) {
    const int32_t cap = 2 * it.arg_expr_cap + 1000;
    auto *grown = static_cast<char **>(orvexsys_sizemalloc_exact(
        (cap + 1) * static_cast<int32_t>(sizeof(char *)), &deal->ctx, nullptr));
    if (it.arg_expr_tab) {
      std::memcpy(grown, it.arg_expr_tab, static_cast<size_t>(it.arg_expr_cap) * sizeof(char *));
      orvexsys_free(it.arg_expr_tab, 0, &deal->ctx);
    }
    it.arg_expr_tab = grown;
    it.arg_expr_cap = cap;
  }
  it.arg_expr_tab[++it.arg_expr_n] = expr;
  return it.arg_expr_n;
}

// ---- Shared forms ----

int32_t cm_arg_fail(cmop deal, int must, const char *fmt, ...) {
  if (must) {
    char buf[CMO_MSGBUF_SIZE];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    cm_errdie(deal, 0, nullptr, buf, "", "");
  }
  return CMO_ARG_FAIL;
}

int32_t cm_arg_quoted_keyword(cmop deal, int must, char *start, const char *const *table,
                              int32_t mode, const int32_t *map) {
  pars_exact_char(deal, '"');
  const int32_t code = pars_ith_name_from_list2(deal, table, 0, must, mode, -1);
  if (code < 0) return CMO_ARG_FAIL;
  pars_exact_char(deal, '"');
  cm_replace_arg(deal, start, &deal->rec_cursor, map ? map[code] : code);
  return code;
}

int32_t cm_arg_bare_keyword(cmop deal, int must, char *start, const char *const *table,
                            int32_t mode, const int32_t *map) {
  const int32_t code = pars_ith_name_from_list2(deal, table, 0, must, mode, -1);
  if (code < 0) return CMO_ARG_FAIL;
  cm_replace_arg(deal, start, &deal->rec_cursor, map ? map[code] : code);
  return code;
}

char *cm_arg_parse_expr(cmop deal, int terminator) {
  return cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, terminator);
}

void cm_arg_paren_form(cmop deal, char *start) {
  const int32_t index = cm_add_arg_expr(deal, cm_arg_parse_expr(deal, 0));
  char *buf = cm_alloc_tmpbuff(deal);
  const int32_t len = std::snprintf(buf, CMO_TMPBUFF_SIZE, "%d,%d", ARG_EXPR_REF, index);
  cm_pars_replace_tknp(deal, start, deal->rec_cursor, buf, len);
  deal->rec_cursor = start + len;
  cm_free_tmpbuff(deal, &buf);
}

int32_t cm_arg_expr(cmop deal, char *start) {
  const int32_t index = cm_add_arg_expr(deal, cm_arg_parse_expr(deal, 1));
  cm_replace_arg(deal, start, &deal->rec_cursor, index);
  return index;
}

int32_t cm_arg_optional(cmop deal, int32_t type, int must) {
  if (!pars_maybe_char(deal, ',')) return 0;
  return cm_pars_args(deal, type, must);
}

const char *cm_arg_quoted_tmp_name(cmop deal) {
  cm_pars_tmp_trname(deal);
  return cm_longname(&deal->items.tmp_trname);
}

const char *cm_arg_fcn(cmop deal) {
  return deal->items.cur_fcn_name ? deal->items.cur_fcn_name : "";
}

int32_t cm_arg_unavailable(cmop deal, int32_t type, const char *what) {
  char buf[256];
  std::snprintf(buf, sizeof buf, kUnavailableMsg, type, what);
  cm_errdie(deal, 0, nullptr, buf, "", "");
  return CMO_ARG_FAIL;
}
