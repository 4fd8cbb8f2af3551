// The keywords of the public parser access. Each keyword runs one primitive of the deal language
// at the deal's reader cursor and leaves its result in the parser's work area; the table below
// is tried in its order with a whole, case-sensitive compare of the command word, and the first
// entry that matches runs.
#include "api/parser/parser_keywords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/ocmo_parser.h"
#include "api/parser/caller_pool_list.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/input/record_reader.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/property_note_lists.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/driver/update_frames.h"
#include "parser/features/commercial_property.h"
#include "parser/features/promissory_notes.h"
#include "parser/features/yield_maintenance.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/records/loan_location.h"
#include "parser/records/prepayment_history.h"
#include "parser/reference/index_refs.h"
#include "parser/sections/group_refs.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

constexpr char kUnknownFmt[] = "ocmo_parser: parse type unknown - %s";
constexpr char kNothingHandedFmt[] = "ocmo_parser_free: %s hands over nothing to free";
constexpr char kNameLabel[] = "OCMO_PARSE_NAME ";
constexpr char kCasestrLabel[] = "parsing CASESTR ";
constexpr int32_t kNameMax = 100;
// INDEX at this word gives the placeholder index number.
constexpr int32_t kDummyIndex = -999;
// NEXT's macro modes of the record reader: expanded, or left as written with KEEP_MACRO.
constexpr int kMacrosExpanded = 3;
constexpr int kMacrosKept = 0;

// Results written into the work area, which the returned pointer then points at (only STRING and
// CASESTR return their string itself). The work area lies at an 8-byte boundary of the slot, so
// every value a caller reads through it is aligned.
template <class T> void *put(const cmo_parser_request &r, T value) {
  std::memcpy(r.work, &value, sizeof value);
  return r.work;
}

[[noreturn]] void raise_unknown(cmop deal, const char *command) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kUnknownFmt, command);
  cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
  // A fatal error never comes back unless a trap took it; the call still fails.
  cm_errdie_leave(deal, CMO_JUMP_RUNTIME);
}

void *agency(const cmo_parser_request &r) { return put(r, pars_agency(r.deal)); }

// A zeroed pool record that a feature parser fills for the caller, released with whatever it
// still owns on every way out, a failed parse included.
struct temporary_pool {
  cmop deal;
  pool *pip;
  explicit temporary_pool(cmop d) : deal(d), pip(cm_new_pip(d)) {}
  ~temporary_pool() { cm_free_pip(deal, pip); }
  temporary_pool(const temporary_pool &) = delete;
  temporary_pool &operator=(const temporary_pool &) = delete;
};

// The prepayment-penalty items of the text, each one a collateral-line keyword and its value;
// the work area gets the pool's prepayment-penalty record, which is the caller's from then on.
void *callprot(const cmo_parser_request &r) {
  const temporary_pool t(r.deal);
  if (!t.pip) return nullptr;
  while (pars_data_remains(r.deal))
    cm_pars_yieldmaint(r.deal, t.pip, cm_pool_keyword_code(r.deal));
  ymp *y = t.pip->pi_ymp;
  t.pip->pi_ymp = nullptr;
  return put(r, y);
}

// The tranches tied to the notes of the list (ASSOC_TR) let go of them, before the notes are
// released: the deal keeps no pointer to a freed note.
void untie_notes(cmop deal, const cmo_pnote *first) {
  for (const cmo_pnote *n = first; n; n = n->next)
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      if (t->t_pnote == n) {
        t->t_pnote = nullptr;
        --deal->coll.n_pnote_assoc;
      }
}

// The notes of a failed PNOTE request are untied before they go with the temporary pool.
struct note_ties {
  cmop deal;
  const pool *pip;
  bool kept = false;
  note_ties(cmop d, const pool *p) : deal(d), pip(p) {}
  ~note_ties() {
    if (!kept && pip->pi_loanattrp) untie_notes(deal, pip->pi_loanattrp->la_pnote_list);
  }
  note_ties(const note_ties &) = delete;
  note_ties &operator=(const note_ties &) = delete;
};

// A PNOTE record ("PNOTE" first) read as a deal file's: the work area gets the note record, its
// note pool with it, which are the caller's from then on. The temporary pool the note belongs
// to is released, so the note names no loan.
void *pnote(const cmo_parser_request &r) {
  const temporary_pool t(r.deal);
  if (!t.pip) return nullptr;
  note_ties ties{r.deal, t.pip};
  pars_exact(r.deal, "PNOTE");
  pars_pnote_info(r.deal, t.pip, 1);
  loanattr *a = t.pip->pi_loanattrp;
  cmo_pnote *notes = a ? a->la_pnote_list : nullptr;
  if (a) a->la_pnote_list = nullptr;
  for (cmo_pnote *n = notes; n; n = n->next) n->loan = nullptr;
  ties.kept = true;
  return put(r, notes);
}

// A PROPERTY record (its keyword not written): the work area gets the property list, which is
// the caller's from then on.
void *property(const cmo_parser_request &r) {
  const temporary_pool t(r.deal);
  if (!t.pip) return nullptr;
  pars_commercial_property(r.deal, t.pip);
  loanattr *a = t.pip->pi_loanattrp;
  cmo_property *properties = a ? a->la_property_list : nullptr;
  if (a) a->la_property_list = nullptr;
  return put(r, properties);
}

// Collateral lines read from the parser's input: the work area gets the list of their pools,
// which is the caller's from then on.
void *pool_list(const cmo_parser_request &r) { return put(r, cm_parser_pool_list(r.deal)); }

void *cda_pos(const cmo_parser_request &r) {
  const auto date = static_cast<int32_t>(std::strtol(r.argument, nullptr, 10));
  return put(r, cm_position_cda(r.deal, 1, date, nullptr));
}

// The text is compared where the cursor stands after its blanks, and left unconsumed.
void *check(const cmo_parser_request &r) {
  pars_skip_blanks(r.deal);
  const size_t n = std::strlen(r.argument);
  return put(r, static_cast<int32_t>(std::strncmp(r.deal->rec_cursor, r.argument, n) == 0));
}

void *date(const cmo_parser_request &r) { return put(r, pars_date_chk_errlevel(r.deal, 0)); }

void *dbl(const cmo_parser_request &r) { return put(r, pars_dbl(r.deal)); }

// Blanks count as text here: only the end of the text itself is the end of the record.
void *eor(const cmo_parser_request &r) {
  return put(r, static_cast<int32_t>(*r.deal->rec_cursor == '\0'));
}

void *errdie(const cmo_parser_request &r) {
  cm_errdie(r.deal, CMO_ERRCHK_FATAL, nullptr, r.argument, "", "");
  cm_errdie_leave(r.deal, CMO_JUMP_RUNTIME);
}

void *exact(const cmo_parser_request &r) {
  pars_exact(r.deal, r.argument);
  return r.work;
}

// PARS prepares the formula names unless the caller brings function names of its own; the
// formula is never folded, so that a caller's symbols are evaluated at every EVAL.
void *expr_pars(const cmo_parser_request &r, OCMO_PARSER_EXPR *pe) {
  const char *const *fcns = pe->pe_fcnnames;
  const bool own_fcns = fcns && fcns != cm_deal_names(r.deal).fcn_names;
  exprp e = cm_pars_expr_full(r.deal, pe->pe_symnames, fcns, own_fcns ? 0 : 1, 0, 1);
  cm_pars_end_expr(r.deal);
  return put(r, static_cast<void *>(e));
}

void *expr_eval(const cmo_parser_request &r, OCMO_PARSER_EXPR *pe) {
  if (!pe->pe_symfcn) pe->pe_symfcn = cmo_eval_symnames;
  if (!pe->pe_userfcn) pe->pe_userfcn = cmo_eval_userfuncs;
  return put(r, eval_expr_full(r.deal, static_cast<exprp>(pe->pe_expr), pe->pe_symfcn,
                               pe->pe_userfcn, 1, nullptr, nullptr, 0.0));
}

void *expr_free(const cmo_parser_request &r, OCMO_PARSER_EXPR *pe) {
  free_expr_unlink(static_cast<exprp>(pe->pe_expr));
  pe->pe_expr = nullptr;
  return put(r, int32_t{0});
}

// The command is an OCMO_PARSER_EXPR record; the word after EXPR in its command text selects
// the request.
void *expr(const cmo_parser_request &r) {
  auto *pe = reinterpret_cast<OCMO_PARSER_EXPR *>(r.command);
  if (std::strcmp(r.argument, "PARS") == 0) return expr_pars(r, pe);
  if (std::strcmp(r.argument, "EVAL") == 0) return expr_eval(r, pe);
  if (std::strcmp(r.argument, "FREE") == 0) return expr_free(r, pe);
  raise_unknown(r.deal, r.command);
}

void *group(const cmo_parser_request &r) { return put(r, cm_pars_group(r.deal)); }

void *index(const cmo_parser_request &r) {
  if (pars_maybe_len(r.deal, "DUMMY")) return put(r, kDummyIndex);
  return put(r, cm_pars_index_force(r.deal, nullptr, 1, nullptr));
}

void *longint(const cmo_parser_request &r) { return put(r, pars_longint(r.deal)); }

void *maybe(const cmo_parser_request &r) {
  return put(r, static_cast<int32_t>(pars_maybe_len(r.deal, r.argument) > 0));
}

void *name(const cmo_parser_request &r) {
  pars_name_expand(r.deal, r.work, ' ', 0, kNameMax, kNameLabel);
  return r.work;
}

void *next(const cmo_parser_request &r) {
  const int macros = std::strcmp(r.argument, "KEEP_MACRO") == 0 ? kMacrosKept : kMacrosExpanded;
  return put(r, static_cast<int32_t>(cm_rdrec_v3(r.deal, 1, macros, nullptr)));
}

// Six values of a prepayment history, written with decimals.
void *prephist(const cmo_parser_request &r) {
  float values[CMO_PREPHIST_N] = {};
  pars_prephist(r.deal, values, 1);
  std::memcpy(r.work, values, sizeof values);
  return r.work;
}

void *string(const cmo_parser_request &r) {
  if (char *s = pars_maybe_string(r.deal)) return s;
  if (pars_peek_char(r.deal, '\'')) return pars_string2(r.deal, '\'');
  return nullptr;
}

// The text as written: from the record's as-read copy when the cursor lies in the record.
void *casestr(const cmo_parser_request &r) {
  if (!pars_peek_char(r.deal, '"')) return nullptr;
  char *out = nullptr;
  cm_pars_quoted_string(r.deal, &out, 1, 1, kCasestrLabel, "");
  return out;
}

void *wala(const cmo_parser_request &r) { return put(r, cm_pars_wala(r.deal, nullptr)); }

void *freq(const cmo_parser_request &r) { return put(r, pars_freq_mos(r.deal, 0)); }

// The releases of what a keyword hands over, given the pointer the caller holds: the record's
// own release for the record type.
template <class T, void (*Free)(cmop, T *&)> void release(cmop deal, void *record) {
  T *held = static_cast<T *>(record);
  Free(deal, held);
}

// A note list's tranches let go of its notes before the notes are released.
void free_untied_notes(cmop deal, cmo_pnote *&notes) {
  untie_notes(deal, notes);
  cm_free_pnote_list(deal, notes);
}

// The tranches tied to the notes of the list's pools let go of them before the pools go.
void free_untied_pools(cmop deal, pool *&pools) {
  for (const pool *p = pools; p; p = p->pi_next)
    if (p->pi_loanattrp) untie_notes(deal, p->pi_loanattrp->la_pnote_list);
  cm_free_pool_list(deal, pools);
}

void free_properties(cmop deal, cmo_property *&properties) {
  cmo_free_property_list(deal, nullptr, properties);
}

constexpr auto release_penalties = release<ymp, cm_free_ymp>;
constexpr auto release_notes = release<cmo_pnote, free_untied_notes>;
constexpr auto release_properties = release<cmo_property, free_properties>;
constexpr auto release_pools = release<pool, free_untied_pools>;
constexpr auto release_string = release<char, cmo_release<char>>;

struct keyword {
  const char *name;
  void *(*run)(const cmo_parser_request &r);
  void (*release)(cmop deal, void *record) = nullptr; // what it hands over; NULL: nothing
};

// In the order in which they are tried.
constexpr keyword kKeywords[] = {
    {"AGENCY", agency},     // int agency code
    {"CALLPROT", callprot, release_penalties}, // the prepayment-penalty record of a temporary pool
    {"CDA_POS", cda_pos},   // int status of positioning the update history at a date
    {"CHECK", check},       // int 1 when the text follows, not consumed
    {"DATE", date},         // int date YYYYMMDD
    {"DBL", dbl},           // double
    {"EOR", eor},           // int 1 at the end of the text
    {"ERRDIE", errdie},     // raises the argument as the error
    {"EXACT", exact},       // requires the text
    {"EXPR", expr},         // the expression requests
    {"GROUP", group},       // int group number
    {"INDEX", index},       // int index number
    {"INT", longint},       // int
    {"LONG", longint},      // int
    {"MAYBE", maybe},       // int 1 when the text followed and was consumed
    {"NAME", name},         // the name text
    {"NEXT", next},         // int 1 at the end of the input
    {"PNOTE", pnote, release_notes},       // the promissory-note record of a temporary pool
    {"POOL_LIST", pool_list, release_pools}, // the pools of collateral lines
    {"PREPHIST", prephist}, // six floats
    {"PROPERTY", property, release_properties}, // the property list of a temporary pool
    {"STRING", string, release_string},   // a new string, or NULL
    {"CASESTR", casestr, release_string}, // a new string as written, or NULL
    {"WALA", wala},         // int loan age
    {"FREQ", freq},         // int payments per year
};

const keyword *find_keyword(const char *word) {
  for (const keyword &k : kKeywords)
    if (std::strcmp(word, k.name) == 0) return &k;
  return nullptr;
}

} // namespace

void *cm_parser_run_keyword(const cmo_parser_request &r) {
  if (const keyword *k = find_keyword(r.work)) return k->run(r);
  raise_unknown(r.deal, r.command);
}

void cm_parser_release(cmop deal, const char *word, void *record) {
  const keyword *k = word ? find_keyword(word) : nullptr;
  if (!k || !k->release) {
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kNothingHandedFmt, word ? word : "");
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
    return;
  }
  k->release(deal, record);
}
