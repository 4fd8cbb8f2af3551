// Preparation and parsing of deal formulas.
#include "parser/front/expr_prepare.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/record/environment.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/input/temp_buffers.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/front/function_args.h"
#include "parser/front/name_classes.h"
#include "parser/lexer/parse_cursor.h"
#include "symbols/functions/deal_callbacks.h"
#include "util/strvec.h"

namespace {

constexpr char kNoClosingQuote[] = "For deal %.200s expression string has no closing '\"' ";
constexpr char kMisplacedQuote[] = "Misplaced quote in case-sensitive expr";
constexpr char kOldIndexNotConverted[] =
    "Internal error CM_PARS_EXPR_PRE_PROCESS:  old index is not converted ";
constexpr char kOldSymvarNotConverted[] =
    "Internal error CM_PARS_EXPR_PRE_PROCESS:  old symvar is not converted ";
constexpr char kNameUndefined[] = "Internal error CM_PARS_EXPR_PRE_PROCESS:  NAME_IS_UNDEFINED";
constexpr char kMacroNotDefined[] = ". Macro is not defined: ";
constexpr char kTerminatorRequired[] = "\";\" required after a formula";
constexpr char kExprNoise[] = "EXPRNOISE: %s";
// Longest unrecognised name the preparation steps over.
constexpr int32_t kMaxWord = 100;
// Room the token map starts with.
constexpr size_t kMapStart = 20;

int32_t len32(const char *text) { return static_cast<int32_t>(std::strlen(text)); }

bool is_extra_symchr(char c) { return is_other_symchr(static_cast<unsigned char>(c)) != 0; }

// Removes every blank and control character in place.
void drop_blanks(char *text) {
  char *out = text;
  for (const char *p = text; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)) && !std::iscntrl(static_cast<unsigned char>(*p)))
      *out++ = *p;
  *out = '\0';
}

// A line feed inside a formula reads as '<>' to the expression language; in deal text it only
// separates words, so it is handed over as a blank (string literals are left as written).
void line_feeds_to_blanks(char *text) {
  bool in_literal = false;
  for (char *p = text; *p; ++p) {
    if (*p == '"') in_literal = !in_literal;
    else if (*p == '\n' && !in_literal) *p = ' ';
  }
}

// 1 when the "(" at text[0] is closed by the ")" at text[last] (literals skipped).
bool outer_parens_match(const char *text, size_t last) {
  int32_t depth = 0;
  bool in_literal = false;
  for (size_t i = 0; i <= last; ++i) {
    const char c = text[i];
    if (c == '"') in_literal = !in_literal;
    if (in_literal) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i == last;
  }
  return false;
}

// The place in the as-read copy that mirrors c, when c lies in the record buffer and the record
// has an as-read copy; else NULL.
char *as_read_at(cmop deal, const char *c) {
  const bool inside =
      deal->rec_asread && deal->rec_buf && c >= deal->rec_buf && c < deal->rec_buf + CMO_REC_MAXLEN;
  return inside ? deal->rec_asread + (c - deal->rec_buf) : nullptr;
}

// The unprepared copy of the record's rest and, when the rest has one, of its as-read copy,
// released with their owner. The preparation rewrites names in the record and in its as-read
// copy alike, so putting the rest back as written restores both: the as-read copy keeps lining
// up with the record for the readers that take letters from it.
class unprepared_copy {
public:
  unprepared_copy(cmop deal, const char *rest)
      : deal_(deal), text_(orvexsys_cpymalloc(rest, &deal->ctx)) {
    if (const char *a = as_read_at(deal, rest)) as_read_text_ = orvexsys_cpymalloc(a, &deal->ctx);
  }
  ~unprepared_copy() {
    orvexsys_free(text_, 0, &deal_->ctx);
    orvexsys_free(as_read_text_, 0, &deal_->ctx);
  }
  unprepared_copy(const unprepared_copy &) = delete;
  unprepared_copy &operator=(const unprepared_copy &) = delete;
  char *get() const { return text_; }
  // Puts the copy back from its offset q at `to` in the record, and at the mirror of `to` in the
  // as-read copy when one was taken.
  void put_back(char *to, int32_t q) const {
    std::memmove(to, text_ + q, std::strlen(text_ + q) + 1);
    char *const a = as_read_text_ ? as_read_at(deal_, to) : nullptr;
    const size_t n = a ? std::strlen(as_read_text_) : 0;
    if (a && static_cast<size_t>(q) <= n) std::memmove(a, as_read_text_ + q, n - q + 1);
  }

private:
  cmop deal_;
  char *text_;
  char *as_read_text_ = nullptr;
};

// An expression handle that is freed unless it is handed to the caller.
class expr_owner {
public:
  explicit expr_owner(exprp expr = nullptr) : expr_(expr) {}
  ~expr_owner() { free_expr_unlink(expr_); }
  expr_owner(const expr_owner &) = delete;
  expr_owner &operator=(const expr_owner &) = delete;
  void reset(exprp expr) { expr_ = expr; }
  exprp get() const { return expr_; }
  exprp release() {
    exprp e = expr_;
    expr_ = nullptr;
    return e;
  }

private:
  exprp expr_;
};

// The place where a string literal's letters come from: the as-read copy at the cursor's
// position when the cursor lies in the record buffer, else the text at the cursor.
const char *literal_source(cmop deal, bool *as_read) {
  const char *a = as_read_at(deal, deal->rec_cursor);
  *as_read = a != nullptr;
  return a ? a : deal->rec_cursor;
}

// A string literal at the cursor: its letters as read go into the prepared text and, at the
// literal's place there, into the unprepared copy; the cursor moves past its closing quote.
void prepare_literal(cmop deal, const char *formula_start, char *unprepared,
                     const cmo_tkn_map *map) {
  char *const c = deal->rec_cursor;
  bool as_read = false;
  const char *src = literal_source(deal, &as_read);
  const char *close = std::strchr(src + 1, '"');
  if (!close) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kNoClosingQuote, deal->deal_name.c_str());
    deal->rec_cursor += std::strlen(deal->rec_cursor); // taken: the rest is no formula
    return;
  }
  const int32_t n = static_cast<int32_t>(close - (src + 1));
  const int32_t rest = len32(c);
  if (!(n + 1 < rest && c[n + 1] == '"'))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", kMisplacedQuote);
  const int32_t fit = n < rest - 1 ? n : rest - 1;
  if (fit > 0 && as_read) std::memcpy(c + 1, src + 1, static_cast<size_t>(fit));
  if (fit > 0 && unprepared && map) {
    const int32_t lo = len32(unprepared);
    const int32_t at = cm_get_orig_tkn_len(map, len32(formula_start), lo,
                                           static_cast<int32_t>(c - formula_start));
    // A literal that a rewrite brought in has no place in the unprepared copy: the copy must
    // hold a literal of the same length there.
    if (at >= 0 && at + fit + 1 < lo && unprepared[at] == '"' && unprepared[at + fit + 1] == '"')
      std::memcpy(unprepared + at + 1, c + 1, static_cast<size_t>(fit));
  }
  deal->rec_cursor = c + (n + 2 < rest ? n + 2 : rest);
}

// Makes a deal function the current one for the time of its arguments and puts the previous
// one back on every way out, so that a call inside an argument does not change its caller's.
class current_function {
public:
  current_function(cmop deal, int32_t no)
      : deal_(deal), no_(deal->items.cur_fcn_no), name_(deal->items.cur_fcn_name) {
    const cmo_deal_names &own = cm_deal_names(deal);
    deal->items.cur_fcn_no = no;
    deal->items.cur_fcn_name = no >= 0 && no < own.n_fcn_names ? own.fcn_names[no] : nullptr;
  }
  ~current_function() {
    deal_->items.cur_fcn_no = no_;
    deal_->items.cur_fcn_name = name_;
  }
  current_function(const current_function &) = delete;
  current_function &operator=(const current_function &) = delete;

private:
  cmop deal_;
  int32_t no_;
  const char *name_;
};

// The call of deal function `no` whose name the cursor has just passed: "(" and then each
// argument handed to the argument parser with the type the previous one gave, until ")" closes
// the call (depth change 0) or a type of 30 leaves the remaining arguments to the scan (depth
// change 1, the "(" still open). A change of the text's length over the arguments is recorded in
// the token map at the place after the name.
int32_t prepare_call(cmop deal, int32_t no, const char *formula_start, cmo_tkn_map *map) {
  current_function current(deal, no);
  char *const after_name = deal->rec_cursor;
  const int32_t before = map ? len32(after_name) : 0;
  int32_t type = cm_get_fcn_family_type(deal, no);
  pars_exact_char(deal, '(');
  int32_t depth = 1;
  while (type != CMO_ARGS_STOP) {
    const char *const start = deal->rec_cursor;
    type = cm_pars_args(deal, type, 1);
    if (pars_maybe_char(deal, ')')) {
      depth = 0;
      break;
    }
    if (type == 0) pars_exact_char(deal, ')');
    pars_exact_char(deal, ',');
    // A missing separator whose error a trap took leaves the cursor where it was at the end of
    // the record: nothing more can be read.
    if (deal->rec_cursor == start) break;
  }
  if (map && len32(after_name) != before)
    cm_updt_tkn_map_strv(map, static_cast<int32_t>(after_name - formula_start),
                         len32(after_name) - before);
  return depth;
}

// One name of the formula at the cursor (see cm_pars_expr_pre_process). Returns the change of
// bracket depth: 1 when a deal function's "(" was read.
int32_t prepare_name(cmop deal, const char *const *syms, const char *const *fcns,
                     const char *formula_start, cmo_tkn_map *map) {
  const cmo_deal_names &own = cm_deal_names(deal);
  char *const name = deal->rec_cursor;
  int32_t kind = CMO_NAME_UNDEFINED;
  if (syms != own.sym_names || fcns != own.fcn_names) {
    const int32_t no = cm_pars_sym_fcn(deal, syms, 0, fcns, 0, 0, 0, &kind, 0);
    if ((kind == CMO_NAME_SYMBOL && no >= own.n_sym_names) ||
        (kind == CMO_NAME_FUNCTION && no >= own.n_fcn_names))
      return 0;
    deal->rec_cursor = name;
  }
  const int32_t before = map ? len32(name) : 0;
  cm_set_symbol_flags_and_conv_old_syntax(deal);
  if (map && len32(name) != before)
    cm_updt_tkn_map_strv(map, static_cast<int32_t>(name - formula_start), len32(name) - before);

  const int32_t no = cm_pars_sym_fcn(deal, own.sym_names, 0, own.fcn_names, 0, 0, 0, &kind, 0);
  if (no < 0) {
    // A word too long for a name is fatal; when a trap takes the error the word is stepped over
    // whole, so that the preparation goes on after it instead of meeting it again.
    if (cm_pars_word(deal, nullptr, kMaxWord, 1) < 0) deal->rec_cursor += cm_scan_word(deal);
    return 0;
  }
  switch (kind) {
  case CMO_NAME_SYMBOL: return 0;
  case CMO_NAME_FUNCTION: return prepare_call(deal, no, formula_start, map);
  case CMO_NAME_INDEX:
  case CMO_NAME_INDEX_CALL:
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kOldIndexNotConverted, "", "");
    return 0;
  case CMO_NAME_SYMVAR:
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kOldSymvarNotConverted, "", "");
    return 0;
  default: cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kNameUndefined, "", ""); return 0;
  }
}

// The parse error of a formula: the macro reference it holds, if any, is named; the record's
// rest is put back unprepared; the message is raised as a fatal error.
void raise_parse_error(cmop deal, const char *message, const unprepared_copy &unprepared) {
  std::string text = message;
  const char *open = std::strchr(unprepared.get(), '{');
  const char *close = open && open[1] == '#' ? std::strchr(open, '}') : nullptr;
  if (close) text.append(kMacroNotDefined).append(open, static_cast<size_t>(close - open + 1));
  unprepared.put_back(deal->rec_cursor, 0);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, text.c_str(), "", "");
}

// The terminator check after a formula that did not take the whole text.
void check_terminator(cmop deal) {
  const char c = *deal->rec_cursor;
  if (c == ',' || c == ';' || c == ')' || c == '\0') return;
  char *const at = deal->rec_cursor;
  const bool ok = pars_peek_len(deal, "XEND") || pars_peek_len(deal, "OF");
  deal->rec_cursor = at;
  if (!ok) cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", kTerminatorRequired);
}

// Moves the cursor past the parsed formula, puts the record after it back as written and makes
// the unprepared formula the expression's stored text.
void finish_text(cmop deal, exprp expr, int32_t stop, const unprepared_copy &copy,
                 const cmo_tkn_map *map) {
  char *const start = deal->rec_cursor;
  char *const unprepared = copy.get();
  const int32_t prepared_len = len32(start);
  if (stop < 0) deal->rec_cursor = start + prepared_len;
  if (stop >= 1) deal->rec_cursor = start + (stop - 1);
  if (map && stop >= 1) {
    const int32_t lo = len32(unprepared);
    const int32_t q = cm_get_orig_tkn_len(map, prepared_len, lo, stop - 1);
    if (q >= 0 && q <= lo) {
      copy.put_back(deal->rec_cursor, q);
      unprepared[q] = '\0';
    }
    drop_blanks(unprepared);
    std::strcpy(expr, unprepared);
  }
}

} // namespace

void cm_updt_tkn_map_strv(cmo_tkn_map *map, int32_t pos, int32_t change) {
  int32_t remembered = 0;
  bool found = false;
  size_t insert_at = map->size();
  for (size_t i = 0; i < map->size(); ++i) {
    cmo_tkn_map_entry &e = (*map)[i];
    if (e.pos < pos) {
      remembered = e.shift;
      continue;
    }
    if (insert_at == map->size()) insert_at = i;
    e.shift += change;
    if (e.pos == pos) {
      found = true;
      continue;
    }
    e.pos += change;
    if (e.pos <= pos) e.pos = pos;
  }
  if (!found)
    map->insert(map->begin() + static_cast<std::ptrdiff_t>(insert_at),
                cmo_tkn_map_entry{pos, remembered + change});
}

int32_t cm_get_orig_tkn_len(const cmo_tkn_map *map, int32_t prepared_len, int32_t unprepared_len,
                            int32_t pos) {
  const int32_t plain = pos - (prepared_len - unprepared_len);
  if (!map) return plain;
  int32_t shift = 0;
  for (const cmo_tkn_map_entry &e : *map) {
    if (e.pos >= pos) break;
    shift = e.shift;
  }
  const int32_t at = pos - shift;
  return at < 0 || at > unprepared_len ? plain : at;
}

void cm_pars_expr_pre_process(cmop deal, const char *const *syms, const char *const *fcns,
                              char *unprepared, cmo_tkn_map *map) {
  char *const start = deal->rec_cursor;
  int32_t depth = 0;
  for (;;) {
    char *const c = deal->rec_cursor;
    const char ch = *c;
    if (ch == '\0' || ch == ';') break;
    if (ch == '"') {
      prepare_literal(deal, start, unprepared, map);
      continue;
    }
    if (ch == '(' || ch == '[') {
      ++depth;
      ++deal->rec_cursor;
      continue;
    }
    if (ch == ')' || ch == ']' || ch == ',') {
      if (depth == 0) break;
      if (ch != ',') --depth;
      ++deal->rec_cursor;
      continue;
    }
    if (ch == 'X' && std::strncmp(c, "XEND", 4) == 0) break;
    if (!std::isalpha(static_cast<unsigned char>(ch)) && !is_extra_symchr(ch)) {
      ++deal->rec_cursor;
      continue;
    }
    depth += prepare_name(deal, syms, fcns, start, map);
  }
  deal->rec_cursor = start;
}

exprp cm_pars_expr_full(cmop deal, const char *const *syms, const char *const *fcns, int prepare,
                        int fold, int terminator) {
  pars_skip_blanks(deal);
  line_feeds_to_blanks(deal->rec_cursor);
  const cmo_deal_names &own = cm_deal_names(deal);
  if (!syms) syms = own.sym_names;
  if (!fcns) fcns = own.fcn_names;
  exprp result = nullptr;
  cm_with_error_frame(
      deal,
      [&] {
        unprepared_copy unprepared(deal, deal->rec_cursor);
        cmo_tkn_map map;
        cmo_tkn_map *const mapp = prepare ? &map : nullptr;
        if (prepare) {
          map.reserve(kMapStart);
          cm_pars_expr_pre_process(deal, syms, fcns, unprepared.get(), mapp);
        }
        cmoerrp e = cm_thread_get_cmoerrp(deal);
        int32_t stop = 0;
        expr_owner expr(pars_expr_full(deal->rec_cursor, syms, fcns, e->msgbuf, &stop,
                                       unprepared.get(), nullptr, &deal->ctx));
        if (!expr.get()) {
          const std::string message = e->msgbuf;
          raise_parse_error(deal, message.c_str(), unprepared);
          return;
        }
        finish_text(deal, expr.get(), stop, unprepared, mapp);
        if (stop >= 1 && terminator && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
          check_terminator(deal);
        cm_normalizes_expr_str(deal, expr.get());
        if (fcns == own.fcn_names && own.fcnno_parseval_errchk > 0)
          parseval_set_warn_fcnno(expr.get(), own.fcnno_parseval_errchk);
        cm_setup_exprnoise_check(deal, expr.get(), 0);
        if (fold)
          optimize_expr2(deal, expr.get(), own.fcn_optimizable, cmo_optimizable_check_userfuncs,
                         cmo_eval_userfuncs);
        result = expr.release();
      },
      [] {});
  return result;
}

// The text is read from a temporary buffer that stands in for the record buffer meanwhile
// (without an as-read copy): the rewrites of the preparation make a formula grow, and only in the
// record buffer are they held to a record's length, which the buffer has room for.
exprp cm_pars_expr_str(cmop deal, const char *text) {
  struct restore {
    cmop deal;
    char *cursor;
    char *rec_buf;
    char *asread;
    char *buffer;
    ~restore() {
      deal->rec_cursor = cursor;
      deal->rec_buf = rec_buf;
      deal->rec_asread = asread;
      cm_free_tmpbuff(deal, &buffer);
    }
  } saved{deal, deal->rec_cursor, deal->rec_buf, deal->rec_asread, cm_alloc_tmpbuff(deal)};
  std::snprintf(saved.buffer, CMO_REC_MAXLEN, "%s", text);
  deal->rec_buf = saved.buffer;
  deal->rec_asread = nullptr;
  deal->rec_cursor = saved.buffer;
  return cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 1);
}

exprp cm_pars_stdvar_active_when_expr(cmop deal) {
  const cmo_deal_names &own = cm_deal_names(deal);
  return cm_pars_expr_full(deal, own.stdvar_when_sym_names, own.stdvar_when_fcn_names, 1,
                           !deal->dont_optimize_rules, 1);
}

char *cm_pars_expr_as_str(cmop deal) {
  const cmo_deal_names &own = cm_deal_names(deal);
  struct lists {
    cmop deal;
    char **syms;
    char **fcns;
    ~lists() {
      orvexsys_free(syms, 0, &deal->ctx);
      orvexsys_free(fcns, 0, &deal->ctx);
    }
  } all{deal,
        orvexsys_append_strvect(const_cast<char *const *>(own.sym_names),
                                const_cast<char *const *>(old_sym_list), &deal->ctx),
        orvexsys_append_strvect(const_cast<char *const *>(own.fcn_names),
                                const_cast<char *const *>(old_fcn_list), &deal->ctx)};
  expr_owner expr(cm_pars_expr_full(deal, all.syms, all.fcns, 0, 0, 1));
  return orvexsys_cpymalloc(expr.get(), &deal->ctx);
}

void cm_normalizes_expr_str(cmop, char *text) {
  drop_blanks(text);
  for (size_t n = std::strlen(text);
       n >= 4 && text[0] == '(' && text[1] == '(' && text[n - 1] == ')' && text[n - 2] == ')' &&
       outer_parens_match(text, n - 1);
       n -= 2) {
    std::memmove(text, text + 1, n - 2);
    text[n - 2] = '\0';
  }
}

void cm_setup_exprnoise_check(cmop deal, exprp expr, int force) {
  const bool noise = force || cm_errchk_applies(deal, CMO_ERRCHK_EXPRNOISE);
  expr_set_info(expr, -1.0,
                noise ? reinterpret_cast<expr_noise_fcn>(&cm_expr_noisechk_fcn) : nullptr,
                cm_expr_errdie);
}

int cm_expr_noisechk_fcn(exprp expr, const char *message) {
  auto *deal = static_cast<cmop>(parseval_ufcn_sysp(expr));
  cm_graded_errdief(deal, CMO_ERRCHK_EXPRNOISE, kExprNoise, message);
  return 0;
}
