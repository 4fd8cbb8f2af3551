// Loan-status rows: counts and months as integers, balances as numbers or, in a deal running
// with actual loan status, as one formula giving both balances; and a loan's LOANSTAT record.
#include "parser/features/loanstat_buckets.h"

#include <utility>

#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Turns the loan-status text of a collateral line into rows of counts, months and balances, one
// row per status. cm_pars_loanstat drives the work: it obtains a record, lets read_status fill it
// from a table or a single status word, then attaches it to the pool or drops it. Table rows are
// read field by field with cm_read_loanstat_fields, while a single word derives its row from the
// pool's own balance through cm_set_loanstat_fields. The deal is shared state: it holds the cursor
// and remembers which spellings of the 90 and 180 statuses have been seen.
const char CMO_ACTLOANSTAT_VARNAME[] = "#DEAL_WITH_ACTLOANSTAT";

namespace {

constexpr int32_t kPlainRowWidth = 6;

// The deal's "#DEAL_WITH_ACTLOANSTAT" variable when the deal defines it, else NULL.
symvar *actloanstat_var(cmop deal) {
  const int32_t slot = cm_symvar_lookup(deal, CMO_ACTLOANSTAT_VARNAME);
  return slot < 0 ? nullptr : cm_symvar_entry(deal, slot);
}

// The formula at the cursor evaluated with the variable at 0 (the balance) and at 1 (the actual
// balance). The variable is 0 again afterwards, also when the evaluation raises.
void read_both_balances(cmop deal, symvar *var, cmo_loanstat_bucket *bucket) {
  exprp expr = cm_pars_expr_full(deal, nullptr, nullptr, 1, 0, 0);
  // Built only after the formula has been parsed, so the guard has an expression to free and the
  // variable is not touched before that point.
  struct Reset {
    symvar *v;
    exprp &e;
    ~Reset() {
      v->sv_value = 0.0;
      free_expr_slot(e);
    }
  } reset{var, expr};
  var->sv_value = 0.0;
  bucket->balance = cm_eval_expr(deal, expr);
  var->sv_value = 1.0;
  bucket->actual_balance = cm_eval_expr(deal, expr);
  pars_skip_blanks(deal);
  // Takes at most one separator after the formula, a semicolon or else a comma, so that the amount
  // is next at the cursor.
  if (!pars_maybe_char(deal, ';')) pars_maybe_char(deal, ',');
}

} // namespace

int32_t cm_pars_loanstat_width(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_maybe_char(deal, '[')) return kPlainRowWidth;
  pars_skip_blanks(deal);
  const int32_t width = pars_longint(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ']');
  return width;
}

void cm_read_loanstat_fields(cmop deal, cmo_loanstat_bucket *bucket, int32_t n) {
  *bucket = cmo_loanstat_bucket{};
  // NA stands for the whole row: no further fields are read and the bucket keeps its zeros.
  if (!pars_data_remains(deal) || pars_maybe_word(deal, "NA")) return;
  bucket->count = pars_longint(deal);
  pars_skip_blanks(deal);
  bucket->months = pars_longint(deal);
  pars_skip_blanks(deal);
  // A row wider than 6 carries its actual balance as field 7, so its balance is read as a plain
  // number.
  const bool formula = n <= kPlainRowWidth && cm_pars_starting_expr(deal);
  symvar *var = formula ? actloanstat_var(deal) : nullptr;
  if (var) {
    read_both_balances(deal, var, bucket);
  } else {
    bucket->balance = pars_dbl(deal);
    bucket->actual_balance = bucket->balance;
  }
  pars_skip_blanks(deal);
  bucket->amount = pars_dbl(deal);
  pars_skip_blanks(deal);
  bucket->number = pars_longint(deal);
  pars_skip_blanks(deal);
  bucket->rate = static_cast<float>(pars_dbl(deal));
  // A width below 6 does not shorten the row; the six fields above are read regardless.
  if (n <= kPlainRowWidth) return;
  pars_skip_blanks(deal);
  bucket->actual_balance = pars_dbl(deal);
  // With n = 9, field 7 has just been stored and this loop moves the cursor past fields 8 and 9.
  for (int32_t field = 8; field <= n; ++field) {
    pars_skip_blanks(deal);
    pars_dbl(deal);
  }
}

// A word's position is also its row in the record and its index in kStatusMonths, and the row
// constants below rely on it. Reordering the words means changing all of these together.
const char *const loanstat_namelist[] = {
    "00",      "30",       "60",      "90",     "FC",  "REO",             "SOLD_FC",
    "SOLD_REO", "REPURCH", "BANKRUPT", "PASTDUE", "30M", "MATURED_BALLOON", "180",
    nullptr};
const char CMO_MSG_LOANSTAT_MIXED[] = "LOANTSTAT 90P/180P can't be mixed with 90/180";
const char CMO_MSG_LOANSTAT_KEY[] = "LOANSTAT key??";

namespace {

enum : int32_t {
  kCurrentRow = 0,
  kRow90 = 3,
  kSoldFc = 6,
  kSoldReo = 7,
  kRepurch = 8,
  kRow180 = 13,
};
// Months the single-word form stores for each status; -1: read from the record.
constexpr int32_t kStatusMonths[CMO_LOANSTAT_NBANDS] = {0,  1,  2,  3, -1, -1, -1,
                                                        -1, -1, -1, 0, 0,  0,  6};
// The words tried when no status word matches.
const char *const kOtherWords[] = {"120", "FRAUD", "SPECIAL_HAZARD", "CURRENT", nullptr};
// Positions in kOtherWords. FRAUD and SPECIAL_HAZARD have no constant because they are accepted
// without filling a row.
enum : int32_t { k120 = 0, kCurrentWord = 3 };
constexpr int32_t kWholeWord = 2;
constexpr int32_t kMonths120 = 4;

void mark_form(cmop deal, uint8_t form) {
  // The bits accumulate on the deal, so two loans using different forms clash just as two words on
  // one loan do.
  uint8_t &forms = deal->coll.loanstat_forms;
  forms |= form;
  if (forms == (CMO_LSTAT_FORM_PLAIN | CMO_LSTAT_FORM_P))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_LOANSTAT_MIXED);
}

void read_table(cmop deal, pool_loanstat *rec) {
  const int32_t width = cm_pars_loanstat_width(deal);
  for (cmo_loanstat_bucket &row : rec->rows) {
    pars_skip_blanks(deal);
    // XEND is looked for before each row; the rows after it are left as they were.
    if (pars_maybe_word(deal, "XEND")) return;
    cm_read_loanstat_fields(deal, &row, width);
  }
}

// The sale or repurchase data after SOLD_FC, SOLD_REO and REPURCH.
void read_sale(cmop deal, int32_t status, pool_loanstat *rec) {
  // Runs after cm_set_loanstat_fields, because the sale amount must replace the balances derived
  // from the pool.
  cmo_loanstat_bucket &row = rec->rows[status];
  pars_skip_blanks(deal);
  const double amount = pars_dbl(deal);
  row.balance = amount;
  row.actual_balance = amount;
  pars_skip_blanks(deal);
  row.number = pars_longint(deal);
  if (status != kSoldReo) return;
  pars_skip_blanks(deal);
  row.rate = static_cast<float>(pars_dbl(deal));
  // The rate is a percentage: an amount of 200000 at rate 40 gives a loss of 80000. A LOSS_AMOUNT
  // later on the line overwrites it.
  rec->loss_amount = amount * row.rate * 0.01;
}

// One status word at the cursor; returns whether it states the loan current.
bool read_status(cmop deal, pool *pip, pool_loanstat *rec) {
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "TABLE")) {
    read_table(deal, rec);
    return false;
  }
  // These forms share rows 3 and 13 with the plain 90 and 180 but take their months from the
  // record, 90P 5 storing 5 where 90 stores 3.
  for (const auto &[word, row] : {std::pair{"90P", kRow90}, std::pair{"180P", kRow180}}) {
    if (!pars_maybe_word(deal, word)) continue;
    pars_skip_blanks(deal);
    cm_set_loanstat_fields(pip, &rec->rows[row], pars_longint(deal));
    mark_form(deal, CMO_LSTAT_FORM_P);
    return false;
  }
  const int32_t status = pars_ith_name_from_list2(deal, loanstat_namelist, 0, 0, kWholeWord, -1);
  if (status >= 0) {
    int32_t months = kStatusMonths[status];
    if (months < 0) {
      pars_skip_blanks(deal);
      months = pars_longint(deal);
    }
    cm_set_loanstat_fields(pip, &rec->rows[status], months);
    if (status == kRow90 || status == kRow180) mark_form(deal, CMO_LSTAT_FORM_PLAIN);
    if (status == kSoldFc || status == kSoldReo || status == kRepurch) read_sale(deal, status, rec);
    return status == kCurrentRow;
  }
  const int32_t other = pars_ith_name_from_list2(deal, kOtherWords, 0, 0, kWholeWord, -1);
  if (other < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_LOANSTAT_KEY);
    return false;
  }
  // 120 has no row of its own: it goes into the 90 row with 4 months.
  if (other == k120) cm_set_loanstat_fields(pip, &rec->rows[kRow90], kMonths120);
  return other == kCurrentWord;
}

} // namespace

void cm_set_loanstat_fields(pool *pip, cmo_loanstat_bucket *bucket, int32_t months) {
  bucket->count = 1;
  bucket->months = months;
  // The defaults are written back to the pool, not just used here. The balance is worked out at
  // this moment: 200000 times a factor of 0.5 stores 100000, and a later change to the pool does
  // not reach the bucket.
  if (pip->pi_origbal == CMO_PI_UNSET_DBL) pip->pi_origbal = 0.0;
  if (pip->pi_factor == CMO_PI_UNSET_DBL) pip->pi_factor = 1.0;
  bucket->balance = pip->pi_origbal * pip->pi_factor;
  const loanattr *la = pip->pi_loanattrp;
  bucket->actual_balance = la && la->la_lstat_bal_factor != CMO_LSTAT_NO_FACTOR
                               ? la->la_lstat_bal_factor * pip->pi_origbal
                               : bucket->balance;
}

void cm_pars_loanstat(cmop deal, pool *pip) {
  // In this mode the text is still parsed, which moves the cursor past it, but the result goes
  // into a local record that is never attached.
  const bool scratch = deal->alteropt && deal->alteropt->alto_ignore_descriptive_info &&
                       !deal->items.uses_loan_cdu_loanstat;
  pool_loanstat local{};
  pool_loanstat *rec = scratch ? &local : cmo_alloc_record<pool_loanstat>(deal);
  if (!rec) return;
  struct Owner {
    cmop deal;
    pool_loanstat *rec;
    bool scratch;
    // Frees the allocated record on every exit that does not hand it over, including a raise while
    // parsing.
    ~Owner() {
      if (!scratch) cmo_release(deal, rec);
    }
  } owner{deal, rec, scratch};
  const bool current = read_status(deal, pip, rec);
  pars_skip_blanks(deal);
  const bool loss = pars_maybe_word(deal, "LOSS_AMOUNT");
  if (loss) {
    pars_skip_blanks(deal);
    rec->loss_amount = pars_dbl(deal);
  }
  if (scratch) return;
  cmo_release(deal, pip->pi_loanstatp);
  // A loan stated current needs no record unless a loss was given; the guard then frees the new
  // one.
  if (current && !loss) return;
  pip->pi_loanstatp = rec;
  // The pool owns the record from here, so the guard must no longer release it.
  owner.rec = nullptr;
}
