// Expected values, value ranges and expression vectors (see parser/define/stdvar_value_lists.h).
#include "parser/define/stdvar_value_lists.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

// Reads expected values, value ranges and expression vectors into storage that the caller owns.
// Input comes from the deal's cursor, which text_source can point at a copy of a given text for
// the length of one call. A range entry is parsed into a record kept by held_range, gets a default
// description if it has none, and is placed by insert_range, which compares it with the list as it
// walks. An error call may come back, so the code behind it returns at once and leaves cleanup to
// destructors.
const char CMO_MSG_RANGE_ENFORCEMENT[] =
    "Must specify a valid range enforcement {HARD|SOFT} - RANGE \"description\" {HARD|SOFT} "
    "{MIN|MAX} value";
const char CMO_MSG_RANGE_TYPE[] =
    "Unknown range type {MIN|MAX} - RANGE \"description\" {HARD|SOFT} {MIN|MAX} value";
const char CMO_MSG_RANGE_UNKNOWN[] = "Unknown error while parsing RANGE for STANDARDIZE variable";
const char CMO_MSG_RANGE_ONE_HARD_MIN[] = "standardized variables can only have one HARD MIN";
const char CMO_MSG_RANGE_ONE_HARD_MAX[] = "standardized variables can only have one HARD MAX";
const char CMO_MSG_RANGE_GREATER[] = "%s value (%f) cannot be greater than %s value (%f)";
const char CMO_MSG_RANGE_LESS[] = "%s value (%f) cannot be less than %s value (%f)";
const char CMO_MSG_RANGE_DUPLICATE[] = "Duplicate %s value (%f)";

namespace {

constexpr char kTableFile[] = "STANDVAR.IDL";
constexpr char kDefaultDescription[] = "Forecast value %s not be %s than %f";

// Bits of a range entry's two words.
constexpr int32_t kSoft = 1, kHard = 2, kMin = 4, kMax = 8;

// Text mode: the cursor reads a copy of the reference-table text, and messages name the table;
// both are put back on every way out, so that an error never leaves the cursor in the copy.
class text_source {
public:
  // With a null text nothing is changed and the readers go on in the record. Otherwise the text is
  // copied because the cursor is a writable pointer, and copy_ has to live as long as the cursor
  // points into it.
  text_source(cmop deal, const char *text) : deal_(deal), active_(text != nullptr) {
    if (!active_) return;
    copy_ = text;
    cursor_ = deal->rec_cursor;
    fname_ = deal->rec_fname;
    deal->rec_cursor = copy_.data();
    deal->rec_fname = kTableFile;
  }
  ~text_source() {
    if (!active_) return;
    deal_->rec_cursor = cursor_;
    deal_->rec_fname = fname_;
  }
  text_source(const text_source &) = delete;
  text_source &operator=(const text_source &) = delete;
  bool active() const { return active_; }

private:
  cmop deal_;
  bool active_;
  std::string copy_;
  char *cursor_ = nullptr;
  const char *fname_ = nullptr;
};

// A quoted text in its original letter case, as a string of the deal's context.
char *quoted(cmop deal) {
  char *s = nullptr;
  cm_pars_quoted_string(deal, &s, 1, 1, "STANDARDIZE", "string");
  return s;
}

// The two words of a range entry as a kind, or -1 after the error (when it returns).
int32_t range_kind(cmop deal) {
  // The enforcement word must come first: HARD MAX gives 2 | 8 = 10 and becomes
  // CMO_RANGE_HARD_MAX, while MAX HARD already fails the first test.
  int32_t bits = 0;
  pars_skip_blanks(deal);
  if (pars_maybe_token(deal, "SOFT")) bits |= kSoft;
  else if (pars_maybe_token(deal, "HARD")) bits |= kHard;
  else {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RANGE_ENFORCEMENT);
    return -1;
  }
  if (pars_maybe_token(deal, "MIN")) bits |= kMin;
  else if (pars_maybe_token(deal, "MAX")) bits |= kMax;
  else {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RANGE_TYPE);
    return -1;
  }
  switch (bits) {
  case kSoft | kMin: return CMO_RANGE_SOFT_MIN;
  case kHard | kMin: return CMO_RANGE_HARD_MIN;
  case kSoft | kMax: return CMO_RANGE_SOFT_MAX;
  case kHard | kMax: return CMO_RANGE_HARD_MAX;
  default: cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RANGE_UNKNOWN); return -1;
  }
}

// Holds a range record until the list takes it; a refused record is freed.
struct held_range {
  cmop deal;
  cmo_stdvar_range *r;
  // insert_range sets r to null once the list has the record; without that this would free a
  // record still in the list.
  ~held_range() { cm_free_stdvar_range(deal, &r); }
};

// The checks against one record of the list; true when the new record was refused (and the
// error came back).
bool refused(cmop deal, const cmo_stdvar_range *n, const cmo_stdvar_range *r) {
  const char *const *kinds = cmo_stdvar_range_kind_names;
  if (r->kind == CMO_RANGE_HARD_MIN && n->kind == CMO_RANGE_HARD_MIN)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RANGE_ONE_HARD_MIN), true;
  if (r->kind == CMO_RANGE_HARD_MAX && n->kind == CMO_RANGE_HARD_MAX)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_RANGE_ONE_HARD_MAX), true;
  // The kind codes act as an order: a record with a lower code may not have a greater value than
  // one with a higher code.
  if (n->kind < r->kind && n->value > r->value)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RANGE_GREATER, kinds[n->kind], n->value,
                      kinds[r->kind], r->value),
           true;
  // Equal values are refused whatever the two kinds are, so a list built with checks ascends
  // strictly.
  if (n->value == r->value)
    return cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RANGE_DUPLICATE, kinds[n->kind], n->value),
           true;
  return false;
}

// Inserts the record by ascending value. Errors are checked unless they are muted.
void insert_range(cmop deal, cmo_stdvar_range **list, held_range &held) {
  // At a negative level the record is placed by value alone, behind records of equal value.
  const bool checked = cm_thread_get_cmoerrp(deal)->errchk_level >= 0;
  cmo_stdvar_range *n = held.r;
  // The loop holds the link to rewrite, so head, middle and end need no separate cases. In a list
  // built with checks the kind codes do not fall from one record to the next, so it is enough to
  // compare up to the first larger value: records behind it can hold neither an equal value nor a
  // second hard limit of the new kind.
  for (cmo_stdvar_range **at = list; ; at = &(*at)->next) {
    cmo_stdvar_range *r = *at;
    // The new record's next is not set here, so the end of the list relies on the record arriving
    // with a null next.
    if (!r) {
      *at = held.r;
      held.r = nullptr;
      return;
    }
    if (checked && refused(deal, n, r)) return;
    if (n->value < r->value) {
      // Counterpart of the order test in refused: the new value is the smaller one, so its kind
      // code may not be the higher one. On return the record is still held and gets freed.
      if (checked && r->kind < n->kind) {
        const char *const *kinds = cmo_stdvar_range_kind_names;
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RANGE_LESS, kinds[n->kind], n->value,
                   kinds[r->kind], r->value);
        return;
      }
      n->next = r;
      *at = held.r;
      held.r = nullptr;
      return;
    }
  }
}

void one_range(cmop deal, cmo_stdvar_range **list) {
  held_range held{deal, cmo_alloc_record<cmo_stdvar_range>(deal)};
  if (!held.r) return;
  if (pars_peek_char(deal, '"')) held.r->description = quoted(deal);
  const int32_t kind = range_kind(deal);
  if (kind < 0) return;
  held.r->kind = kind;
  held.r->value = pars_dbl(deal);
  if (!held.r->description) {
    const bool hard = kind == CMO_RANGE_HARD_MIN || kind == CMO_RANGE_HARD_MAX;
    const bool max = kind == CMO_RANGE_SOFT_MAX || kind == CMO_RANGE_HARD_MAX;
    // HARD MAX 5 without a text gives "Forecast value must not be greater than 5.000000". snprintf
    // cuts the text at 199 characters, which a huge value printed with %f can reach.
    char text[200];
    std::snprintf(text, sizeof text, kDefaultDescription, hard ? "must" : "normally should",
                  max ? "greater" : "less", held.r->value);
    held.r->description = cmo_copy_text(deal, text);
  }
  insert_range(deal, list, held);
}

} // namespace

void cm_pars_expvals_list(cmop deal, const char *text, cmo_stdvar_expval **out) {
  text_source source(deal, text);
  // Entries are appended, so *out must be null or a valid list on entry.
  cmo_stdvar_expval **tail = out;
  while (*tail) tail = &(*tail)->next;
  do {
    cmo_stdvar_expval *e = cmo_alloc_record<cmo_stdvar_expval>(deal);
    if (!e) return;
    *tail = e;
    // The entry is linked before its label and value are read; an error halfway leaves it in the
    // caller's list, to be freed with the rest.
    tail = &e->next;
    pars_skip_blanks(deal);
    e->label = quoted(deal);
    pars_exact_char(deal, '=');
    e->value = pars_dbl(deal);
  } while (pars_maybe_char(deal, ';'));
}

void cm_pars_range_list(cmop deal, const char *text, cmo_stdvar_range **list) {
  text_source source(deal, text);
  if (source.active()) {
    pars_skip_blanks(deal);
    pars_maybe_token(deal, "RANGE");
  }
  // At least one entry is expected. When an error comes back from an entry, the loop still goes on
  // if RANGE is the next word.
  do {
    one_range(deal, list);
    pars_skip_blanks(deal);
  } while (pars_maybe_token(deal, "RANGE"));
}

void cm_pars_expr_vector(cmop deal, int32_t *count, exprp **vector) {
  pars_exact_char(deal, '[');
  // Spare room from an earlier call is not known here, so appending to a non-empty vector
  // reallocates at the first expression. From empty the capacity goes 4, 12, 28; from 3 entries it
  // starts at 10.
  int32_t capacity = *count;
  do {
    if (*count >= capacity) {
      const int32_t grown = 2 * capacity + 4;
      exprp *v = cmo_alloc_vector<exprp>(deal, grown);
      if (!v) return;
      // The old entries are copied before the old vector is released; if the allocation fails, the
      // caller keeps the old vector and count.
      if (*count > 0) std::memcpy(v, *vector, sizeof(exprp) * static_cast<size_t>(*count));
      cmo_release(deal, *vector);
      *vector = v;
      capacity = grown;
    }
    (*vector)[*count] = cm_pars_expr_full(deal, nullptr, nullptr, 1, !deal->dont_optimize_rules, 0);
    // Counted only after the expression was stored, so an error that leaves the parser does not
    // make the count cover an unset slot.
    ++*count;
    pars_exact_char(deal, ';');
  } while (!pars_maybe_char(deal, ']'));
}
