// STRAT blocks of reverse-mortgage loans (see parser/features/loan_strats.h).
#include "parser/features/loan_strats.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "deal/items/loan_strat.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/raw_collat_text.h"
#include "parser/features/loan_schedules.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Turns a STRAT RML_MAX_CLAIM_AMOUNT block into a value/share table on the loan's reverse-mortgage
// record, and replaces that record's maximum claim amount with the share-weighted mean. The entry
// point checks the loan, header and opening brace, then gathers rows in local vectors until the
// closing brace. Only when the shares total one are the vectors copied into deal-allocated
// storage. Records are consumed in strict order, so the header must be current on entry.
const char CMO_MSG_STRAT_NO_LOAN[] = "Loan STRAT start before M loan record";
const char CMO_MSG_STRAT_NOT_RML[] =
    "Loan STRAT RML_MAX_CLAIM_AMOUNT only allowed for REVERSE MORTGAGE loan";
const char CMO_MSG_STRAT_NO_OPEN[] = "Loan STRAT RML_MAX_CLAIM_AMOUNT missing staring {";
const char CMO_MSG_STRAT_NOT_INCREASING[] = "STRAT values must increase";
const char CMO_MSG_STRAT_FRACTIONS[] = "STRAT fracs must addup to 1";

namespace {

// How far the shares may miss a whole.
constexpr double kFractionTolerance = 1e-8;

// Parallel vectors: the same index in both is one row.
struct strata {
  std::vector<double> values;
  std::vector<double> fractions;
};

// The rows up to the record that begins with "}" (required; records without data are passed
// over). False when a refusal came back.
bool pars_strata(cmop deal, pool *pip, strata &s) {
  for (;;) {
    const bool read = cm_pip_rdrec(deal, pip) == 0;
    pars_skip_blanks(deal);
    // End of input takes this exit too, so the result then rests on the demand for the closing
    // brace.
    if (!read || pars_peek_char(deal, '}')) return pars_exact_char(deal, '}') != 0;
    if (!pars_data_remains(deal)) continue;
    const double value = pars_dbl(deal);
    const double fraction = pars_dbl(deal);
    // An equal value is refused as well; if the error call returns nonzero, the row is kept and
    // reading goes on.
    if (!s.values.empty() && value <= s.values.back() &&
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STRAT_NOT_INCREASING) == 0)
      return false;
    s.values.push_back(value);
    s.fractions.push_back(fraction);
  }
}

// The strata as the record the reverse-mortgage record owns; NULL when an allocation failed.
cmo_loan_strat *strat_record(cmop deal, const strata &s) {
  const auto n = static_cast<int32_t>(s.values.size());
  cmo_loan_strat *st = cmo_alloc_record<cmo_loan_strat>(deal);
  if (!st) return nullptr;
  st->n = n;
  // At least one slot is requested even for no rows, so a null result can be read as a failed
  // allocation.
  st->values = cmo_alloc_vector<double>(deal, std::max(n, 1));
  st->fractions = cmo_alloc_vector<double>(deal, std::max(n, 1));
  if (!st->values || !st->fractions) {
    cm_free_loan_strat(deal, st);
    return nullptr;
  }
  std::copy(s.values.begin(), s.values.end(), st->values);
  std::copy(s.fractions.begin(), s.fractions.end(), st->fractions);
  return st;
}

} // namespace

void cm_pars_loan_strat(cmop deal, pool *pip, int) {
  if (!pip) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STRAT_NO_LOAN);
    return;
  }
  // The caller read the header, so it is added here; later records join the raw text through
  // cm_pip_rdrec.
  cm_pip_add_rec_to_raw_collat_string(deal, pip);
  pars_skip_blanks(deal);
  if (!pars_exact_word(deal, "STRAT") || !pars_exact_word(deal, "RML_MAX_CLAIM_AMOUNT")) return;
  pirml *rml = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
  if (!rml) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STRAT_NOT_RML);
    return;
  }
  cm_free_loan_strat(deal, rml->pirml_strat);
  const bool read = cm_pip_rdrec(deal, pip) == 0;
  pars_skip_blanks(deal);
  // Rows start on the next record; text after the brace on this one is not read.
  if (!read || !pars_peek_char(deal, '{')) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STRAT_NO_OPEN);
    return;
  }
  strata s;
  if (!pars_strata(deal, pip, s)) return;
  double sum = 0.0, mean = 0.0;
  for (size_t i = 0; i < s.values.size(); ++i) {
    sum += s.fractions[i];
    mean += s.values[i] * s.fractions[i];
  }
  // Shares 0.25 and 0.75 on values 100000 and 200000 pass with mean 175000. An empty block sums to
  // 0 and is refused.
  if (std::fabs(sum - 1.0) > kFractionTolerance) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STRAT_FRACTIONS);
    return;
  }
  rml->pirml_strat = strat_record(deal, s);
  rml->pirml_max_claim_amount = mean;
}
