// The AMORT clause of a loan and the amortisation type of its balloon extensions (see
// parser/features/amortisation_terms.h).
#include "parser/features/amortisation_terms.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "parser/driver/deal_header_fields.h"
#include "parser/features/loan_formula_refs.h"
#include "parser/features/loan_values.h"
#include "parser/front/expr_eval.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/loan_location.h"
#include "parser/validation/schedule_refs.h"
#include "parser/features/loan_dates.h"
#include "parser/features/loan_schedules.h"

// Reads a loan's AMORT clause into the loan, its servicing record and that record's amort_info.
// cm_pars_loan_amort sets the order: interest-only portion, check against an earlier clause, term
// options, type, then the type's own reader, with one clause struct passed between the steps. A
// simple type leaves just its code; mixed types become a list of stages, from which a per-month
// vector of codes is built. Balloon extensions use the same type reader. A word's position in the
// list below is its type code, so the order must match the CMO_AMORT constants.
const char *const pool_amort_namelist[] = {
    "REGULAR",       "xxRULE78",     "NONE",    "SCHEDULE", "MINPMT",
    "PMT_SCHEDULE",  "LEVEL_PRINC",  "FORMULA", "CONTR_CF", "FULLY_AM",
    "PCT_PER_ANNUM", "CONSTANT_PMT", "ZEROPMT", "MIXED",    nullptr};

const char CMO_MSG_AMORT_PCT_NEGATIVE[] = "PCT_PER_ANNUM pct can't be negative";
const char CMO_MSG_AMORT_PCT_NOT_ALLOWED[] = "amort type PCT_PER_ANNUM not allowed";
const char CMO_MSG_AMORT_FORMULA_FIRST[] =
    "For deal %.200s loan %s AMORT FORMULA should precede other AMORT types";
const char CMO_MSG_AMORT_SCHEDULE_FIRST[] =
    "For deal %.200s loan %s AMORT SCHEDULE should precede other AMORT types";
const char CMO_MSG_AMORT_DUPLICATED[] = "For deal %.200s loan %s has duplicated AMORT types";
const char CMO_MSG_AMORT_MIXED[] = "For deal %.200s loan %s incorrect syntax AMORT MIXED";
const char CMO_MSG_AMORT_MINPMT_MIX[] =
    "For deal %.200s loan %s AMORT vector with AMORT_MIPMT is not compatible with AMORT "
    "FORMULA, AMORT CURPMT or AMORT SCHEDULE";
const char CMO_MSG_AMORT_AFTER_NONE[] =
    "For deal %.200s loan %s has AMORT vector following AMORT NONE for n";
const char CMO_MSG_AMORT_BAD_FOR[] =
    "For loan %s AMORT with mixed types/terms incorrect date/value after FOR ";
const char CMO_MSG_AMORT_STAGE_TYPE[] =
    "For loan %s AMORT with mixed types/terms does not allow \"%s\"";
const char CMO_MSG_AMORT_MATURITY_PENDING[] =
    "Internal error CM_PARS_LOAN_AMORT for TO_MATURITY without maturity term ";
const char CMO_MSG_AMORT_MATURITY_DROPPED[] =
    "For loan: %s AMORT TO_MATURITY could not be combined with AMORT SCHEDULE or AMORT FORMULA";
const char CMO_MSG_BALLOONEXT_TYPE[] = "Not a valid keyword %.200s correct is DEFAULT or %s";
const char CMO_MSG_AMORT_PMT_SCHED_TBA[] =
    "For TBA loan/USER# instruments: %s AMORT PMT_SCHEDULE is not allowed ";
const char CMO_MSG_AMORT_SCHED_DUPLICATED[] =
    "For deal %.200s loan %s has duplicated AMORT SCHEDULE";
const char CMO_MSG_AMORT_USER_SCHED_INLINE[] =
    "For USER# instruments: actual schedule must follow after AMORT SCHEDULE ";
const char CMO_MSG_AMORT_SCHED_TBA[] = "For TBA loan: %s only AMORT SCHEDULE ; format is allowed ";
const char CMO_MSG_AMORT_FORMULA_DUPLICATED[] =
    "For deal %.200s loan %s has duplicated AMORT FORMULA";
const char CMO_MSG_AMORT_FORMULA_CURPMT[] =
    "For deal %.200s loan %s can't have both CURPMT (expr) and AMORT FORMULA";
const char CMO_MSG_AMORT_FORMULA_SCHEDULE[] =
    "For deal %.200s loan %s can't have both AMORT SCHEDULE; and AMORT FORMULA";

namespace {

constexpr int32_t kPrefixThenToken = 1;
constexpr int32_t kWholeWord = 2;
constexpr int32_t kMonthCountKind = 0;
constexpr uint8_t kTba = 1;
// A stage's type and its term or percentage share one double: the offset tells the type and the
// rest is the value. MINPMT with term 360 is 10360 and PCT_PER_ANNUM 5 is 40005, while a REGULAR
// stage is its bare term.
constexpr double kCodeMinpmt = 10000.0;
constexpr double kCodeFullyAm = 20000.0;
constexpr double kCodeLevelPrinc = 30000.0;
constexpr double kCodePctPerAnnum = 40000.0;
constexpr double kCodeZeropmt = 50000.0;
// An amount written as 0 is stored as this tiny value, so the field is nonzero whenever an amount
// was taken.
constexpr double kPostIoZero = 1e-20;
constexpr const char *kScheduleLabel = "loan bal at deal closing";
constexpr const char *kPmtScheduleLabel = " ";
const char *const kConstantPmtWords[] = {"NO_NEGAM", "CUR_REMTERM", nullptr};

// What one AMORT clause carries between its steps.
struct clause {
  // The pointers are borrowed from the loan. The struct is filled once the servicing record
  // exists, and the readers run after info is checked too, so they use both without a null test.
  pool *pip;
  cmpiserv *serv;
  amort_info *info;
  // Nonzero turns on the reports of a second AMORT clause, schedule or formula, and is handed on
  // to the reader of inline schedules.
  int strict;
  int32_t entry_noamort; // pi_noamort_mos when the clause began
  bool origterm;         // ORIGTERM: stage terms count from origination
  int keep_text;         // the clause's texts are kept for a rebuild
};

// A loan formula at the cursor and its text as written. The formula's preparation rewrites
// names in the record in place (keeping their length), so the text is taken from a copy of the
// record made before.
using owned_formula = std::unique_ptr<char, decltype(&free_expr_unlink)>;

owned_formula pars_formula_and_text(cmop deal, std::string &text) {
  const char *start = deal->rec_cursor;
  const std::string written(start);
  owned_formula e(cm_pars_loan_formula(deal), &free_expr_unlink);
  // Names keep their length when they are rewritten, so the distance the cursor moved in the
  // record also measures the formula in the untouched copy.
  text = written.substr(0, static_cast<size_t>(deal->rec_cursor - start));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  return e;
}

const char *pnum(const clause &c) { return c.pip->pi_pnum; }
const char *deal_name(cmop deal) { return deal->deal_name.c_str(); }

// The loan's full term: its remaining term plus its age, unset parts counting 0.
int32_t full_term(const pool *pip) {
  const int32_t rem = pip->pi_remterm == CMO_PI_UNSET_INT ? 0 : pip->pi_remterm;
  const int32_t age = pip->pi_wala == CMO_PI_UNSET_INT ? 0 : pip->pi_wala;
  // A loan with 350 months remaining and an age of 10 has a full term of 360.
  return rem + age;
}

// The blanks stay skipped whatever the answer. A sign is not a digit, so a negative number is not
// taken as a term by the callers.
bool next_is_digit(cmop deal) {
  pars_skip_blanks(deal);
  return std::isdigit(static_cast<unsigned char>(*deal->rec_cursor)) != 0;
}

// An optional ";" after the clause.
void maybe_semicolon(cmop deal) {
  pars_skip_blanks(deal);
  pars_maybe_char(deal, ';');
}

// The semicolon is looked at but not consumed, so a caller can still step back, or take it through
// maybe_semicolon.
bool at_clause_end(cmop deal) {
  pars_skip_blanks(deal);
  return !pars_data_remains(deal) || *deal->rec_cursor == ';';
}

// A date (not a month count) follows at the cursor.
bool date_follows(cmop deal) {
  pars_skip_blanks(deal);
  char *at = deal->rec_cursor;
  const bool date = pars_typint(deal) == CMO_TYPINT_DATE;
  // The cursor goes back because the caller has yet to read the value itself.
  deal->rec_cursor = at;
  return date;
}

bool has_amort_schedule(const cmpiserv *serv) {
  return serv && (serv->cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE);
}

// The code of a stage at its start month.
double stage_code(const cm_amort_stage &s) {
  switch (s.type) {
  case CMO_AMORT_MINPMT: return s.term + kCodeMinpmt;
  case CMO_AMORT_FULLY_AM: return s.term + kCodeFullyAm;
  case CMO_AMORT_LEVEL_PRINC: return s.term + kCodeLevelPrinc;
  // The percentage takes the place of the term here, so two PCT_PER_ANNUM stages differ in code by
  // their percentage.
  case CMO_AMORT_PCT_PER_ANNUM: return s.pct + kCodePctPerAnnum;
  case CMO_AMORT_ZEROPMT: return kCodeZeropmt;
  case CMO_AMORT_NONE: return CMO_AMORT_VECT_IO;
  default: return s.term;
  }
}

// The per-month vector of the stage list, months 1 to the last stage's start.
void build_vector(cmop deal, cmpiserv *serv, const cm_amort_stage *stages) {
  cmo_release(deal, serv->serv_amort_vect);
  // Zeroed before the allocation, so that a failed one does not leave a length describing the
  // released vector.
  serv->serv_amort_vect_len = 0;
  // Stages are listed by start month, so the loop below ends with the last stage's start, which
  // becomes the vector's length.
  int32_t n = 0;
  for (const cm_amort_stage *s = stages; s; s = s->next)
    n = s->start;
  // Months count from 1, so slot 0 is unused and v[n] needs n + 1 places; one more is allocated.
  double *v = cmo_alloc_vector<double>(deal, static_cast<int64_t>(n) + 2);
  if (!v) return;
  for (const cm_amort_stage *s = stages; s; s = s->next) {
    const int32_t end = s->next ? s->next->start - 1 : n;
    const double code = stage_code(*s);
    // The sign marks where a stage begins: its first month holds the code and its later months the
    // negated code. REGULAR of term 360 for 12 months, then MINPMT of term 360, gives v[1] = 360,
    // v[2] to v[12] = -360 and v[13] = 10360. Interest-only months hold the same marker
    // throughout.
    const double after = s->type == CMO_AMORT_NONE ? CMO_AMORT_VECT_IO : -code;
    // FOR 0 gives two stages the same start month; the later stage then overwrites the earlier
    // one's code.
    if (s->start >= 1 && s->start <= n) v[s->start] = code;
    for (int32_t m = s->start + 1; m <= end && m <= n; ++m)
      v[m] = after;
  }
  serv->serv_amort_vect = v;
  serv->serv_amort_vect_len = n;
}

// MINPMT stands with no AMORT SCHEDULE (nor the formulas, which are not built yet).
void check_minpmt(cmop deal, const clause &c) {
  if (has_amort_schedule(c.serv))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_MINPMT_MIX, deal_name(deal), pnum(c));
}

// The month count after FOR, from the stage's start month; negative counts and counts that take
// the vector past the deal's longest term are refused (the count sizes the vector). Returns -1
// when the refusal comes back.
int32_t pars_for_count(cmop deal, const clause &c, int32_t start) {
  // Asked before the value is read, since afterwards the cursor is past it and a date can no
  // longer be told from a count.
  const bool is_date = date_follows(deal);
  int32_t n = 0;
  n = pars_int_or_loan_date(deal, c.pip, kMonthCountKind, nullptr);
  // A date comes back as months counted from the loan's start, so the months before this stage are
  // taken off: with start 13, a date read as 24 leaves 12 months.
  if (is_date) n -= start - 1;
  // The last month covered is start - 1 + n, worked out in 64 bits so that a huge count cannot
  // overflow and slip under the limit.
  if (n < 0 || static_cast<int64_t>(start) - 1 + n > CMO_AMORT_MAX_MONTHS) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_BAD_FOR, pnum(c));
    return -1;
  }
  return n;
}

// POST_IO_CURPMT after the FOR of a leading NONE.
void pars_post_io_curpmt(cmop deal, const clause &c) {
  if (!pars_maybe_word(deal, "POST_IO_CURPMT")) return;
  const double amount = pars_dbl(deal);
  // The amount is read before this test so that the cursor passes it even when the deal ignores
  // it.
  if (deal->cmo_altercollatp && deal->cmo_altercollatp->altc_ignore_curpmt) return;
  c.info->post_io_curpmt = amount == 0.0 ? kPostIoZero : amount;
  // An amount from another kind of file is stored as well, but with the flag cleared.
  c.info->post_io_curpmt_given = deal->rec_file_kind == CMO_PARSE_DEAL_FILE ? 1 : 0;
}

// Accepts the types that stage_code can express as a stage. A failed type read (-1) gives false
// too, which pars_none relies on when nothing readable follows its interest-only months.
bool stage_type_allowed(int32_t t) {
  switch (t) {
  case CMO_AMORT_REGULAR:
  case CMO_AMORT_NONE:
  case CMO_AMORT_MINPMT:
  case CMO_AMORT_LEVEL_PRINC:
  case CMO_AMORT_FULLY_AM:
  case CMO_AMORT_PCT_PER_ANNUM:
  case CMO_AMORT_ZEROPMT: return true;
  default: return false;
  }
}

// The term of a stage starting at `start`: the number after its type, else the maturity term
// for FULLY_AM, else the full term; NONE has none.
int32_t stage_term(cmop deal, const clause &c, uint8_t type, int32_t start) {
  if (type == CMO_AMORT_NONE) return 0;
  // A percentage type has had its number consumed with the type, so a further number is not taken
  // as its term.
  if (type != CMO_AMORT_PCT_PER_ANNUM && next_is_digit(deal)) {
    const int32_t n = pars_longint(deal);
    c.serv->cmpiserv_flags |= CMO_SERV_AMORT_EXPLICIT_TERM;
    if (c.origterm) return n;
    // A written term counts from the stage's own start and is shifted to count from month 1: 348
    // in a stage starting at month 13 becomes 360. Under ORIGTERM the number already counts from
    // origination and is returned unshifted above.
    const int64_t term = int64_t{n} - 1 + start; // kept within 32 bits for a very large term
    return static_cast<int32_t>(std::clamp<int64_t>(term, INT32_MIN, INT32_MAX));
  }
  const int32_t mat = c.info->maturity_term;
  // The pending marker lies above the real terms accepted here, so a TO_MATURITY without a number
  // falls through to the full term.
  if (type == CMO_AMORT_FULLY_AM && mat >= 1 && mat < CMO_AMORT_MATURITY_PENDING) return mat;
  return full_term(c.pip);
}

// Appends a stage unless it only continues the last one; returns the stage in force.
cm_amort_stage *add_stage(cmop deal, cm_amort_stage **tail, cm_amort_stage *last, uint8_t type,
                          int32_t start, int32_t term, double pct) {
  // The start month is not compared, because build_vector lets a stage run until the next one
  // starts. REGULAR FOR 12 REGULAR FOR 12 at an unchanged full term therefore stays one stage.
  if (last && last->type == type &&
      (type == CMO_AMORT_PCT_PER_ANNUM ? last->pct == pct : last->term == term))
    return last;
  cm_amort_stage *s = cmo_alloc_record<cm_amort_stage>(deal);
  // When allocation fails the stage is left out and the list stays linked as it was; the caller's
  // tail remains usable.
  if (!s) return last;
  s->type = type;
  s->start = start;
  s->term = term;
  s->pct = pct;
  *tail = s;
  return s;
}

// The stage vector from the cursor, whose first stage has the type (and percentage) given.
void pars_stage_vector(cmop deal, clause &c, int32_t first, double first_pct) {
  pool *pip = c.pip;
  c.serv->cmpiserv_flags |= CMO_SERV_INFO;
  // The count saved on entry is tested because pars_none may have changed pi_noamort_mos before
  // handing over. Update files may replace an earlier NONE FOR without this report.
  if (c.entry_noamort > 0 && deal->rec_file_kind != CMO_PARSE_UPDATE_FILE)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_AMORT_AFTER_NONE, deal_name(deal),
                      pnum(c));
  pip->pi_amort_type = CMO_AMORT_MIXED;
  cm_free_loan_amstages_list(deal, c.info->stages);
  cm_amort_stage **tail = &c.info->stages;
  cm_amort_stage *last = nullptr;
  int32_t type = first;
  double pct = first_pct;
  int32_t start = 1;
  bool had_for = false;
  // Stays true while the stages read so far are all NONE. Only those months go into
  // pi_noamort_mos: NONE FOR 60 REGULAR FOR 12 leaves 60, and a NONE later in the vector adds
  // nothing.
  bool leading_none = true;
  for (;;) {
    const int32_t term = stage_term(deal, c, static_cast<uint8_t>(type), start);
    last = add_stage(deal, tail, last, static_cast<uint8_t>(type), start, term, pct);
    // The tail moves to the stage in force, so a merged stage does not break the chain.
    if (last) tail = &last->next;
    had_for = pars_maybe_word(deal, "FOR") > 0;
    // A stage without FOR lasts one month before the next type begins.
    int32_t n = 1;
    if (had_for && (n = pars_for_count(deal, c, start)) < 0) return;
    if (type == CMO_AMORT_NONE && had_for) pars_post_io_curpmt(deal, c);
    start += n;
    leading_none = leading_none && type == CMO_AMORT_NONE;
    if (leading_none) pip->pi_noamort_mos = start - 1;
    if (at_clause_end(deal)) break;
    // Kept so that a refused type can be quoted in the message as it was written.
    char *word = deal->rec_cursor;
    type = cm_pars_amort_type(deal, 1, c.info, &pct);
    if (type < 0) return;
    if (!stage_type_allowed(type)) {
      const std::string shown(word, static_cast<size_t>(deal->rec_cursor - word));
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_STAGE_TYPE, pnum(c), shown.c_str());
      return;
    }
    if (type == CMO_AMORT_MINPMT) check_minpmt(deal, c);
  }
  maybe_semicolon(deal);
  const int32_t full = full_term(pip);
  // A final FOR leaves the months after it without a type, so a REGULAR stage at the full term
  // closes the vector. MINPMT FOR 12 gets REGULAR from month 13, and the vector is 13 long.
  // Nothing is added when the last stage is already that REGULAR stage.
  if (had_for && last && !(last->type == CMO_AMORT_REGULAR && last->term == full))
    last = add_stage(deal, tail, last, CMO_AMORT_REGULAR, start, full, 0.0);
  build_vector(deal, c.serv, c.info->stages);
  // Settles a TO_MATURITY given without a number from the last stage's term; left pending, it
  // would raise the internal error at the end of cm_pars_loan_amort.
  if (c.info->maturity_term == CMO_AMORT_MATURITY_PENDING && last)
    c.info->maturity_term = last->type == CMO_AMORT_NONE ? 0 : last->term;
  if (c.info->maturity_term > 0) c.serv->cmpiserv_flags |= CMO_SERV_AMORT_EXPLICIT_TERM;
  // A one-month vector of interest only means no other type ever takes over, so the count goes
  // back to 0, the value pars_none gives a plain NONE. The length test comes first because the
  // vector may not exist.
  if (c.serv->serv_amort_vect_len == 1 && c.serv->serv_amort_vect[1] == CMO_AMORT_VECT_IO)
    pip->pi_noamort_mos = 0;
}

// REGULAR, LEVEL_PRINC, FULLY_AM, PCT_PER_ANNUM and ZEROPMT: the type alone, or a vector.
void pars_single_type(cmop deal, clause &c, int32_t type, double pct) {
  if (cm_is_amort_mix(deal)) {
    pars_stage_vector(deal, c, type, pct);
    return;
  }
  // A maturity term or a percentage does not fit in the type code, so even a lone type becomes a
  // vector here.
  if (c.info->maturity_term >= 1 || type == CMO_AMORT_PCT_PER_ANNUM) {
    pars_stage_vector(deal, c, type, pct);
    return;
  }
  maybe_semicolon(deal);
}

// NONE: interest only for life, for a lead-in before another type, or the first stage of a
// vector.
void pars_none(cmop deal, clause &c) {
  pool *pip = c.pip;
  pip->pi_noamort_mos = 0;
  // The lines below may only be looking ahead; if the clause proves to be a vector, reading starts
  // again from this place with NONE as the first stage.
  char *after_none = deal->rec_cursor;
  if (!cm_is_amort_mix(deal) && c.info->maturity_term == 0) {
    maybe_semicolon(deal);
    return;
  }
  if (pars_maybe_word(deal, "FOR")) {
    const int32_t n = pars_for_count(deal, c, 1);
    if (n < 0) return;
    pip->pi_noamort_mos = n;
    pars_post_io_curpmt(deal, c);
  } else {
    // Without FOR the lead-in is one month, the same default the vector reader uses.
    pip->pi_noamort_mos = 1;
  }
  for (;;) {
    char *before = deal->rec_cursor;
    if (!pars_maybe_word(deal, "NONE")) break;
    int32_t n = 1;
    // The lead-in so far plus 1 is this NONE's start month, which is needed to turn a date into a
    // count.
    if (pars_maybe_word(deal, "FOR") && (n = pars_for_count(deal, c, pip->pi_noamort_mos + 1)) < 0)
      return;
    pip->pi_noamort_mos += n;
    // A NONE that ends the clause is no lead-in, so it is given back and read below as the next
    // type. NONE FOR 12 NONE; then goes to the vector reader, which merges the two stages and ends
    // with pi_noamort_mos at 0, interest only throughout.
    if (at_clause_end(deal)) {
      deal->rec_cursor = before;
      pip->pi_noamort_mos -= n;
      break;
    }
  }
  char *type_at = deal->rec_cursor;
  double pct = 0.0;
  // Read without insisting on a name, because the clause may end after the interest-only months.
  const int32_t next = cm_pars_amort_type(deal, 0, c.info, &pct);
  pars_skip_blanks(deal);
  // A plain REGULAR after the lead-in needs no vector: NONE FOR 60 REGULAR; is fully told by the
  // type REGULAR and 60 in pi_noamort_mos.
  if (next == CMO_AMORT_REGULAR && pars_maybe_char(deal, ';')) {
    pip->pi_amort_type = CMO_AMORT_REGULAR;
    return;
  }
  if (next == CMO_AMORT_LEVEL_PRINC) {
    pip->pi_amort_type = CMO_AMORT_LEVEL_PRINC;
    maybe_semicolon(deal);
    return;
  }
  // The clause is a real vector, or has a maturity term to settle, so it is read a second time
  // from after the first NONE, and the counts gathered here are replaced.
  if (stage_type_allowed(next) || c.info->maturity_term != 0) {
    deal->rec_cursor = after_none;
    pars_stage_vector(deal, c, CMO_AMORT_NONE, 0.0);
    return;
  }
  pip->pi_amort_type = CMO_AMORT_NONE;
  // A word that cannot be a stage, such as SCHEDULE, is left unread at the cursor; the loan keeps
  // NONE and its month count.
  deal->rec_cursor = type_at;
  maybe_semicolon(deal);
}

// MINPMT: the current payment after it, then a vector when FOR follows.
void pars_minpmt(cmop deal, clause &c) {
  pars_skip_blanks(deal);
  char *number_at = deal->rec_cursor;
  c.pip->pi_curpmt = cm_pars_loan_value(deal, c.pip, nullptr, CMO_PIEXPR_CURPMT);
  if (pars_peek_len(deal, "FOR ") > 0) {
    // With FOR after the payment, the vector reader starts again at the number and, when it begins
    // with a digit, takes it as the first stage's term.
    deal->rec_cursor = number_at;
    pars_stage_vector(deal, c, CMO_AMORT_MINPMT, 0.0);
    return;
  }
  maybe_semicolon(deal);
}

// A TO_MATURITY term cannot stand with a schedule or a formula.
void drop_maturity(cmop deal, clause &c) {
  if (c.info->maturity_term != 0 && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_MATURITY_DROPPED, pnum(c));
  // Cleared whether or not it was reported, so that a pending marker does not reach the closing
  // check in cm_pars_loan_amort.
  c.info->maturity_term = 0;
}

// The loan's balance at closing: original balance (0 unset) times factor (1.0 unset).
double closing_balance(const pool *pip) {
  const double bal = pip->pi_origbal == CMO_PI_UNSET_DBL ? 0.0 : pip->pi_origbal;
  const double factor = pip->pi_factor == CMO_PI_UNSET_DBL ? 1.0 : pip->pi_factor;
  // An original balance of 200000 with factor 0.9 gives 180000; with the factor unset it gives
  // 200000.
  return bal * factor;
}

bool is_tba(const pool *pip) { return pip->pi_loanattrp && pip->pi_loanattrp->la_tba == kTba; }

// SCHEDULE and PMT_SCHEDULE: a reference to a deal schedule, or ";" and a SCHEDULE AMORT block.
void pars_schedule(cmop deal, clause &c, int32_t type) {
  pool *pip = c.pip;
  // The error call stands last so that it runs only for the refused cases. Reading stops when it
  // returns 0 and goes on otherwise.
  if (type == CMO_AMORT_PMT_SCHEDULE && (is_tba(pip) || cm_user_instrument_deal(deal)) &&
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_PMT_SCHED_TBA, pnum(c)) == 0)
    return;
  drop_maturity(deal, c);
  if (has_amort_schedule(c.serv) && c.strict)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_AMORT_SCHED_DUPLICATED, deal_name(deal),
                      pnum(c));
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, ';')) {
    if (cm_user_instrument_deal(deal)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AMORT_USER_SCHED_INLINE);
      return;
    }
    // SCHEDULE alone sets the flag that has_amort_schedule tests, so a PMT_SCHEDULE does not count
    // as a schedule in the later conflict checks.
    if (type == CMO_AMORT_SCHEDULE) {
      c.serv->cmpiserv_flags |= CMO_SERV_AMORT_SCHEDULE;
      c.serv->cmpiserv_flags |= CMO_SERV_INFO;
    }
    // Interest-only months left by an earlier clause win the type code back to NONE; for SCHEDULE,
    // the flag still tells that a schedule follows.
    if (pip->pi_noamort_mos > 0) pip->pi_amort_type = CMO_AMORT_NONE;
    return;
  }
  if (cm_user_instrument_deal(deal)) {
    cm_pars_loan_schedule(deal, pip, c.strict);
    return;
  }
  const int32_t no = pars_schedno(deal);
  if (no < 1) return;
  if (is_tba(pip) && cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_SCHED_TBA, pnum(c)) == 0)
    return;
  const bool sched = type == CMO_AMORT_SCHEDULE;
  validate_amort_schedule(deal, no, sched ? kScheduleLabel : kPmtScheduleLabel,
                          closing_balance(pip), sched ? 1 : 0);
  // A negative count is a schedule reference, not months: schedule 3 is stored as -3. Code that
  // means interest-only months must therefore test for a value above 0, as this file does.
  pip->pi_noamort_mos = -no;
  c.info->saved_noamort = -no;
  c.info->saved_type = type;
}

// IO_AMT (formula): the interest-only amount is the formula's value for the loan now; its text is
// kept as the portion's formula.
double pars_io_formula(cmop deal, clause &c, std::string &text) {
  const owned_formula e = pars_formula_and_text(deal, text);
  // The number and percentage forms end in a semicolon too, so the kept texts share one form. It
  // also makes the text non-empty, which is how pars_io_portion recognises a formula.
  if (text.empty() || text.back() != ';') text += ';';
  return cm_eval_pool_expr_collatper(deal, c.pip, nullptr, e.get(), -1);
}

// The optional interest-only portion before the type: IO_AMT amount or formula, or IO_PCT
// percentage.
void pars_io_portion(cmop deal, clause &c) {
  char text[96];
  std::string formula;
  if (pars_maybe_word(deal, "IO_AMT")) {
    pars_skip_blanks(deal);
    const bool is_formula = cm_pars_starting_expr(deal) != 0;
    const double amount = is_formula ? pars_io_formula(deal, c, formula) : pars_dbl(deal);
    // A plain amount is kept as a constant formula: 1500 becomes (1500.000000);.
    if (!is_formula) std::snprintf(text, sizeof text, "(%.6f);", amount);
    c.info->io_amount = amount;
    c.info->io_pct = 0.0;
  } else if (pars_maybe_word(deal, "IO_PCT")) {
    c.info->io_pct = pars_dbl(deal);
    const double frac = c.info->io_pct * 0.01;
    // IO_PCT 40 keeps 0.4 times the original balance as a formula, and on a balance of 200000 the
    // amount is 80000. With the balance unset the amount is 0, but the text still holds the
    // percentage.
    std::snprintf(text, sizeof text, "(%.9f * LOAN(\"ORIGBAL\"));", frac);
    const double origbal = c.pip->pi_origbal == CMO_PI_UNSET_DBL ? 0.0 : c.pip->pi_origbal;
    c.info->io_amount = frac * origbal;
  } else {
    return;
  }
  cmo_release(deal, c.info->io_formula_text);
  c.info->io_formula_text = cmo_copy_text(deal, formula.empty() ? text : formula.c_str());
}

// A second AMORT clause may only follow REGULAR, NONE or FORMULA (or an AMORT SCHEDULE).
void check_precedence(cmop deal, const clause &c) {
  const uint8_t t = c.pip->pi_amort_type;
  // pi_amort_type still holds the earlier clause's type here, so this check has to run before the
  // new type is stored.
  if (!c.strict || t == CMO_AMORT_REGULAR || t == CMO_AMORT_NONE || t == CMO_AMORT_FORMULA ||
      has_amort_schedule(c.serv))
    return;
  pars_skip_blanks(deal);
  // The coming type is only peeked at, to choose the message; the reading proper starts after this
  // check.
  const char *fmt = pars_peek_len(deal, "FORMULA")    ? CMO_MSG_AMORT_FORMULA_FIRST
                    : pars_peek_len(deal, "SCHEDULE") ? CMO_MSG_AMORT_SCHEDULE_FIRST
                                                      : CMO_MSG_AMORT_DUPLICATED;
  cm_errdief(deal, CMO_ERRCHK_FATAL, fmt, deal_name(deal), pnum(c));
}

// ORIGTERM and TO_MATURITY [months] before the type.
void pars_term_options(cmop deal, clause &c) {
  c.origterm = pars_maybe_word(deal, "ORIGTERM") > 0;
  // Reset for each clause, so a term from an earlier one does not carry over.
  c.info->maturity_term = 0;
  if (!pars_maybe_word(deal, "TO_MATURITY")) return;
  // Without a number the marker waits for pars_stage_vector to replace it with the last stage's
  // term.
  c.info->maturity_term = next_is_digit(deal) ? pars_longint(deal) : CMO_AMORT_MATURITY_PENDING;
}

// What an AMORT formula cannot stand beside: an earlier AMORT formula or a CURPMT formula
// (reported with the kept texts at MODERATE; the CURPMT formula is dropped) or an AMORT
// SCHEDULE (fatal, while parsing only at MODERATE). False when the refusal came back.
bool formula_conflicts(cmop deal, clause &c) {
  cmpiserv *s = c.serv;
  // When no text is kept, an earlier formula is replaced without a report.
  const bool checked = c.keep_text && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE);
  if (checked && s->cmpiserv_expr_amort && c.strict)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_AMORT_FORMULA_DUPLICATED, deal_name(deal),
                      pnum(c));
  if (checked && s->cmpiserv_expr_curpmt)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_AMORT_FORMULA_CURPMT, deal_name(deal),
                      pnum(c));
  if (has_amort_schedule(s) &&
      (deal->rec_file_kind == CMO_PARSED || cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) &&
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_FORMULA_SCHEDULE, deal_name(deal),
                 pnum(c)) == 0)
    return false;
  // The two formulas cannot both stand, so the CURPMT one goes even when the checks above did not
  // apply. The pointer is cleared because its formula has been freed.
  free_expr_unlink(s->cmpiserv_expr_curpmt);
  s->cmpiserv_expr_curpmt = nullptr;
  return true;
}

// FORMULA: the loan's principal payment is what the formula gives; the loan keeps it and, for a
// rebuild, its text.
void pars_formula(cmop deal, clause &c) {
  drop_maturity(deal, c);
  cmpiserv *s = c.serv;
  s->cmpiserv_flags |= CMO_SERV_FEATURES;
  // The conflicts are checked first, but the result is acted on only after the formula is read, so
  // the cursor passes the formula even when it is refused.
  const bool accepted = formula_conflicts(deal, c);
  pars_skip_blanks(deal);
  std::string text;
  owned_formula e = pars_formula_and_text(deal, text);
  if (!accepted) return;
  free_expr_unlink(s->cmpiserv_expr_amort);
  // The servicing record takes over ownership here; the earlier formula was freed just before, so
  // neither is leaked or freed twice.
  s->cmpiserv_expr_amort = e.release();
  exprp f = s->cmpiserv_expr_amort;
  s->cmpiserv_flags |= CMO_SERV_HAS_FORMULA;
  if (cm_symbl_check_in_expr(deal, CMO_CHECK_USES_INDEX, f))
    s->cmpiserv_flags |= CMO_SERV_VAR_SCHEDCF;
  cm_check_loan_formula_refs(deal, f, "AMORT", c.pip, CMO_BARRED_ALL);
  // Interest-only months from an earlier clause keep the type at NONE, and the formula is then
  // found through the servicing record.
  if (c.pip->pi_noamort_mos > 0) c.pip->pi_amort_type = CMO_AMORT_NONE;
  if (!c.keep_text) return;
  cmo_release(deal, c.info->formula_text);
  c.info->formula_text = cmo_copy_text(deal, text.c_str());
}

// The type's own reading.
void pars_by_type(cmop deal, clause &c, int32_t type, double pct) {
  switch (type) {
  case CMO_AMORT_REGULAR:
  case CMO_AMORT_LEVEL_PRINC:
  case CMO_AMORT_FULLY_AM:
  case CMO_AMORT_PCT_PER_ANNUM:
  case CMO_AMORT_ZEROPMT: pars_single_type(deal, c, type, pct); break;
  case CMO_AMORT_NONE: pars_none(deal, c); break;
  case CMO_AMORT_MINPMT: pars_minpmt(deal, c); break;
  case CMO_AMORT_SCHEDULE:
  case CMO_AMORT_PMT_SCHEDULE: pars_schedule(deal, c, type); break;
  case CMO_AMORT_FORMULA: pars_formula(deal, c); break;
  case CMO_AMORT_CONSTANT_PMT:
    c.pip->pi_noamort_mos = 0;
    cm_pars_amort_constant_pmt(deal, c.pip, c.info);
    break;
  default: break; // xxRULE78, CONTR_CF: nothing more
  }
}

} // namespace

int32_t cm_pars_amort_type(cmop deal, int must, amort_info *info, double *pct) {
  pars_skip_blanks(deal);
  int32_t code = -1;
  // LEVEL_PMT is another spelling of REGULAR and is not in the name list, so it has to be tried
  // before the list is read with must set.
  if (pars_maybe_len(deal, "LEVEL_PMT")) {
    skip_past_end_of_tkn(deal);
    code = CMO_AMORT_REGULAR;
  } else {
    code = pars_ith_name_from_list2(deal, pool_amort_namelist, 0, must, kPrefixThenToken, -1);
  }
  if (code < 0) return -1;
  if ((code == CMO_AMORT_REGULAR || code == CMO_AMORT_LEVEL_PRINC) && info) {
    pars_skip_blanks(deal);
    // The bracket is taken only when there is an amort_info to fill; a caller that passes null
    // finds it still at the cursor.
    if (pars_peek_char(deal, '(')) cm_pars_amort_optional_param(deal, info);
  }
  if (code != CMO_AMORT_PCT_PER_ANNUM) return code;
  // A caller with nowhere to put a percentage, such as the balloon reader, cannot accept this
  // type; the error is raised only when a type is required.
  if (!pct) {
    if (must) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AMORT_PCT_NOT_ALLOWED);
    return -1;
  }
  const double p = pars_dbl(deal);
  if (p < 0.0 && cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AMORT_PCT_NEGATIVE) == 0)
    return -1;
  *pct = p;
  return code;
}

void cm_pars_amort_optional_param(cmop deal, amort_info *info) {
  pars_exact_char(deal, '(');
  pars_skip_blanks(deal);
  // FREQ may be left out, so an empty pair of brackets is accepted and leaves freq_mos unchanged.
  if (pars_maybe_word(deal, "FREQ")) {
    pars_skip_blanks(deal);
    const int32_t months = pars_freq_mos(deal, 1);
    if (info) info->freq_mos = months;
  }
  pars_skip_blanks(deal);
  pars_exact_char(deal, ')');
}

void cm_pars_amort_constant_pmt(cmop deal, pool *, amort_info *info) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '(');
  info->constant_pmt = pars_dbl(deal);
  // Stays -1 unless CUR_REMTERM gives a number, which tells a missing term from a written one.
  info->constant_pmt_remterm = -1;
  // The words may come in either order until the closing bracket: (1500 NO_NEGAM CUR_REMTERM 300)
  // stores 1500, sets no_negam and stores 300.
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_maybe_char(deal, ')')) return;
    const int32_t word = pars_ith_name_from_list2(deal, kConstantPmtWords, 0, 1, kWholeWord, -1);
    if (word == 0)
      info->no_negam = 1;
    else if (word == 1)
      info->constant_pmt_remterm = pars_longint(deal);
    else
      return;
  }
}

// Tells whether the clause goes on after its type with a term, a FOR or another type. It only
// looks: past the leading blanks, the cursor is where it was. LEVEL_PMT has its own test because
// the name list lacks it.
int cm_is_amort_mix(cmop deal) {
  pars_skip_blanks(deal);
  char *at = deal->rec_cursor;
  if (std::isdigit(static_cast<unsigned char>(*at)) || pars_peek_len(deal, "FOR ") ||
      pars_peek_len(deal, "LEVEL_PMT"))
    return 1;
  const int32_t code =
      pars_ith_name_from_list2(deal, pool_amort_namelist, 0, 0, kPrefixThenToken, -1);
  deal->rec_cursor = at;
  return code >= 0 ? 1 : 0;
}

// The values are given by position, so they must follow the field order of cm_balloonext; a field
// added in the middle would shift them.
void cmo_set_default_balloonext_flags(cm_balloonext *entry) {
  *entry = cm_balloonext{0, CMO_BALLOONEXT_DEFAULT_TYPE, 100.0, 0.0, 0.0, 0, -1};
}

// The caller must pass an index inside its table. The entry is reset first, so parts the text
// leaves out keep their defaults.
void cm_pars_loan_balloonext(cmop deal, int32_t index, cm_balloonext *table) {
  cm_balloonext &e = table[index];
  cmo_set_default_balloonext_flags(&e);
  e.be_months = pars_longint(deal);
  e.be_value = pars_dbl(deal);
  pars_skip_blanks(deal);
  if (!pars_maybe_word(deal, "DEFAULT")) {
    char *at = deal->rec_cursor;
    // With no amort_info or percentage to fill, a bracketed parameter is not read and
    // PCT_PER_ANNUM counts as no type. An unknown word is an error at check level 0 and above;
    // below that the default type stays and the options are still tried.
    const int32_t type = cm_pars_amort_type(deal, 0, nullptr, nullptr);
    if (type >= 0) {
      e.be_amort_type = type;
    } else if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0) {
      std::string choices;
      for (int32_t i = 0; pool_amort_namelist[i]; ++i)
        choices += std::string(i ? " " : "") + pool_amort_namelist[i];
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BALLOONEXT_TYPE, at, choices.c_str());
      return;
    }
  }
  // The options are looked for in this order, so NOLAG is found only after EXTFEE_PCT, when both
  // are given.
  if (pars_maybe_word(deal, "EXTFEE_PCT")) e.be_extfee_pct = pars_dbl(deal);
  if (pars_maybe_word(deal, "NOLAG")) e.be_nolag = 1;
}

bool cm_user_instrument_deal(const cmo *deal) {
  return deal->hdr.deal_name_kind == CMO_NAME_KIND_USER;
}

void cm_pars_loan_amort(cmop deal, pool *pip, int strict, int keep_text) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *serv = pip->pi_cmpiservp;
  if (!serv) return;
  serv->cmpiserv_flags2 &= ~CMO_SERV_AVERAGED;
  if (!serv->cmpiserv_amortp) serv->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
  // The month count is copied now because the readers below overwrite it, and the vector reader
  // needs the earlier value.
  clause c{pip, serv, serv->cmpiserv_amortp, strict, pip->pi_noamort_mos, false, keep_text};
  if (!c.info) return;
  pars_io_portion(deal, c);
  check_precedence(deal, c);
  // This lasts only when no type can be read below; otherwise the new type replaces it.
  if (has_amort_schedule(serv)) pip->pi_amort_type = CMO_AMORT_REGULAR;
  pars_skip_blanks(deal);
  // Taken after the interest-only portion, which keeps its own text, and before ORIGTERM and
  // TO_MATURITY, which belong to the clause text.
  char *clause_start = deal->rec_cursor;
  pars_term_options(deal, c);
  double pct = 0.0;
  const int32_t type = cm_pars_amort_type(deal, 1, c.info, &pct);
  if (type < 0) return;
  pip->pi_amort_type = static_cast<uint8_t>(type);
  // MIXED is the code the vector reader sets itself; as a written word it is an error.
  if (type == CMO_AMORT_MIXED &&
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_AMORT_MIXED, deal_name(deal), pnum(c)) == 0)
    return;
  if (type == CMO_AMORT_MINPMT) check_minpmt(deal, c);
  // Freed whatever the new type is, so a clause without stages does not keep those of an earlier
  // one.
  cm_free_loan_amstages_list(deal, c.info->stages);
  pars_by_type(deal, c, type, pct);
  // Still pending means no vector was built to settle it, as with TO_MATURITY before a MINPMT that
  // has no FOR.
  if (c.info->maturity_term == CMO_AMORT_MATURITY_PENDING) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_AMORT_MATURITY_PENDING);
    return;
  }
  // Schedules do not use the clause text, and a formula has kept its own in formula_text, so an
  // earlier clause text stays in place for these types.
  if (!keep_text || type == CMO_AMORT_SCHEDULE || type == CMO_AMORT_PMT_SCHEDULE ||
      type == CMO_AMORT_FORMULA)
    return;
  cmo_release(deal, c.info->clause_text);
  const std::string text(clause_start, static_cast<size_t>(deal->rec_cursor - clause_start));
  c.info->clause_text = cmo_copy_text(deal, text.c_str());
}
