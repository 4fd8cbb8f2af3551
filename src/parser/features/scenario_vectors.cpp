// Scenario vectors: the quantum reader, the vector parser and the parse of a vector given as a
// text.
#include "parser/features/scenario_vectors.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/record_reader.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

const char CMO_MSG_SCEN_NO_INFO[] = "No scenario vector information provided";
const char CMO_MSG_SCEN_TOO_LONG[] = "vector longer than expected maximum of %d elements";
const char CMO_MSG_SCEN_DATE_ORDER[] = "Scenario dates must be in non-decreasing order";
const char CMO_MSG_SCEN_FINAL_CONSTANT[] = "Final vector value must be constant";
const char CMO_MSG_SCEN_LOAN_DATE[] =
    "Scenario vector steps written as loan dates are not supported yet";

namespace {

// The step words, index = position; FOR and "*" are the same step.
const char *const kStepWords[] = {"FOR", "*", "RAMP", "BEFORE", nullptr};
constexpr int32_t kStepKinds[] = {CMO_SCEN_STEP_CONST, CMO_SCEN_STEP_CONST, CMO_SCEN_STEP_RAMP,
                                  CMO_SCEN_STEP_BEFORE};

// Keyword values at or below this are followed by a number that is taken off them.
constexpr int32_t kKeywordWithNumber = -1000;

// Texts longer than this are cut into continuation records for the reader.
constexpr size_t kTextPiece = 16384;
constexpr size_t kTextCutScan = 16380;

// Skips blanks and every "@", which continues the vector at the start of the next record.
void skip_to_data(cmop deal) {
  pars_skip_blanks(deal);
  while (*deal->rec_cursor == '@') {
    if (cm_rdrec_v3(deal, 1, 3, nullptr) != 0) return;
    pars_skip_blanks(deal);
  }
}

// True when the vector ends here: no data left, or ";" or XEND (not consumed).
bool at_vector_end(cmop deal) {
  skip_to_data(deal);
  return !pars_data_remains(deal) || pars_peek_char(deal, ';') || pars_peek_len(deal, "XEND");
}

// The value of a quantum: a keyword of the caller's list, else a number.
double pars_quantum_value(cmop deal, const char *const *keywords, const int32_t *keyword_vals) {
  if (keywords) {
    const int32_t k = pars_ith_name_from_list2(deal, keywords, 0, 0, 0, -1);
    if (k >= 0) {
      const double v = keyword_vals[k];
      return v <= kKeywordWithNumber ? v - pars_dbl(deal) : v;
    }
  }
  return pars_dbl(deal);
}

// The count after a step word: an integer; with a pool record a date here would be a loan date.
int32_t pars_step_count(cmop deal, pool *pip) {
  if (!pip) return pars_longint(deal);
  const int32_t typed = pars_typint(deal); // consumes a plain integer
  if (typed == CMO_TYPINT_DATE) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SCEN_LOAN_DATE);
    return 0;
  }
  if (typed == CMO_TYPINT_EXPR || typed == CMO_TYPINT_DOUBLE) return pars_longint(deal);
  return typed;
}

// The elements a quantum writes itself: a ramp leaves its last one to the next quantum.
int64_t produced(int32_t count, int32_t step) {
  const int64_t n = std::max<int32_t>(count, 0);
  return step == CMO_SCEN_STEP_RAMP ? std::max<int64_t>(n - 1, 0) : n;
}

// Writes the elements of one quantum (value v, count, step; w the next quantum's value) after
// *pos; elements beyond max are dropped, so no count can write past the vector.
void emit(double *vect, int32_t max, int64_t *pos, double v, int32_t count, int32_t step,
          double w) {
  const int64_t n = produced(count, step);
  const double s = step == CMO_SCEN_STEP_RAMP && count >= 2 ? (w - v) / (count - 1) : 0.0;
  const int64_t last = std::min<int64_t>(n, max - *pos);
  for (int64_t i = 0; i < last; ++i) {
    double e = v + static_cast<double>(i) * s;
    if (step == CMO_SCEN_STEP_BEFORE && i == n - 1) e = w;
    vect[*pos + i + 1] = e;
  }
  *pos += n;
}

// The limited parse's length check: fatal when the elements would pass max.
void check_length(cmop deal, int64_t elements, int32_t max, int32_t unlimited) {
  if (!unlimited && elements > max) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SCEN_TOO_LONG, max);
}

// The text with continuation records " @\n " put in at blanks, so that no record passes the
// reader's capacity.
std::string cut_into_records(const char *text) {
  std::string rest = text, out;
  out.reserve(rest.size() + 4 * (2 * (rest.size() / kTextPiece) + 4) + 1);
  while (rest.size() > kTextPiece) {
    size_t cut = kTextCutScan;
    while (cut > 0 && rest[cut] != ' ') --cut;
    if (rest[cut] != ' ') break; // no blank to cut at: the piece goes whole
    out.append(rest, 0, cut + 1).append(" @\n ");
    rest.erase(0, cut + 1);
  }
  return out + rest;
}

} // namespace

void cm_pars_scen_quanta(cmop deal, int32_t start, double *value, int32_t *count, int32_t *step,
                         const char *const *keywords, const int32_t *keyword_vals, pool *pip,
                         int32_t loan_date_mode) {
  (void)start;          // the start of a step reaching up to a loan date
  (void)loan_date_mode; // how such a date counts
  skip_to_data(deal);
  *value = pars_quantum_value(deal, keywords, keyword_vals);
  *count = 1;
  *step = CMO_SCEN_STEP_CONST;
  skip_to_data(deal);
  const char c = *deal->rec_cursor;
  if (c != ';' && !(c >= '0' && c <= '9')) {
    const int32_t k = pars_ith_name_from_list2(deal, kStepWords, 0, 0, 0, -1);
    if (k >= 0) {
      *step = kStepKinds[k];
      skip_to_data(deal);
      *count = pars_step_count(deal, pip);
    }
  }
  skip_to_data(deal);
  pars_maybe_char(deal, ',');
}

int32_t cm_pars_scen_vect_full(cmop deal, int32_t max, double *vect, int32_t unlimited,
                               const char *const *keywords, const int32_t *keyword_vals,
                               pool *pip, int32_t loan_date_mode) {
  skip_to_data(deal);
  if (!pars_data_remains(deal)) {
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_SCEN_NO_INFO);
    return 0;
  }
  if (pars_maybe_char(deal, ';') || pars_maybe_len(deal, "XEND")) return 0;
  if (!unlimited) max = std::min(max, CMO_SCEN_VECT_LIMIT);
  max = std::max(max, 0);
  int64_t pos = 0;
  double v = 0.0;
  int32_t count = 0, step = 0;
  cm_pars_scen_quanta(deal, 0, &v, &count, &step, keywords, keyword_vals, pip, loan_date_mode);
  check_length(deal, count, max, unlimited);
  while (!at_vector_end(deal)) {
    double w = 0.0;
    int32_t wcount = 0, wstep = 0;
    const int64_t next = pos + produced(count, step);
    cm_pars_scen_quanta(deal, static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX)), &w,
                        &wcount, &wstep, keywords, keyword_vals, pip, loan_date_mode);
    check_length(deal, next + wcount, max, unlimited);
    if (wcount < 0)
      cm_graded_errdief(deal, deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE, "%s",
                        CMO_MSG_SCEN_DATE_ORDER);
    emit(vect, max, &pos, v, count, step, w);
    v = w;
    count = wcount;
    step = wstep;
  }
  if (!pars_maybe_char(deal, ';')) pars_maybe_len(deal, "XEND");
  if (step != CMO_SCEN_STEP_CONST || count > 1)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_SCEN_FINAL_CONSTANT);
  emit(vect, max, &pos, v, 1, CMO_SCEN_STEP_CONST, v);
  const auto n = static_cast<int32_t>(std::min<int64_t>(pos, max));
  if (n >= 1) vect[0] = vect[1];
  return n;
}

int32_t cm_pars_scenario_vect(cmop deal, int32_t max, double *vect, int32_t unlimited) {
  return cm_pars_scen_vect_full(deal, max, vect, unlimited, nullptr, nullptr, nullptr, 0);
}

int32_t cmo_scenario_vect(cmop deal, const char *text, int32_t max, double *vect) {
  const std::string records = cut_into_records(text ? text : "");
  struct intstr_guard {
    cmop deal;
    cmo_intstr_state *state = nullptr;
    ~intstr_guard() { cmo_finish_internal_string_parsing(deal, &state); }
  } guard{deal};
  int32_t n = 0;
  const int value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
    cm_start_internal_string_parsing(deal, &guard.state, records.c_str());
    deal->rec_maxlen = static_cast<int32_t>(std::min(records.size() + 1, kTextPiece));
    cm_rdrec_v3(deal, 1, 3, nullptr);
    n = cm_pars_scenario_vect(deal, max, vect, 1);
  });
  if (value == 0) return n;
  if (value == CMO_JUMP_PARSE || value == CMO_JUMP_RUNTIME) return -1;
  cm_errdie_leave(deal, value);
}
