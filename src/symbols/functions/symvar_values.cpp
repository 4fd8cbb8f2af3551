// The values of symbol variables and the rolling-array ring.
#include "symbols/functions/symvar_values.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/symvar_table.h"
#include "symbols/functions/definevar_eval.h"

const char CMO_MSG_SYMVAR_SPAN_OUTSIDE[] =
    "CMOSYMBL: #var %s span %d to %d lies outside the symbol-variable table";

namespace {

// The step's slot: its element's place in the ring when the variable rolls.
int32_t element_slot(cmop deal, const symvar *entry, int32_t i) {
  return entry && entry->sv_rolling_base ? cm_translate_rolling_array(deal, i, deal->curper) : i;
}

// The refusal of a span (or a rolling slot) outside the table; 0 when the error comes back.
double refused(cmop deal, int32_t n, int32_t start, int32_t end) {
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SYMVAR_SPAN_OUTSIDE, cm_show_varname(deal, n), start,
             end);
  return 0.0;
}

} // namespace

double cmsymbl_get_symvar_value(cmop deal, int32_t n, int32_t from, int32_t to,
                                const symvar *entry, int32_t check, int32_t analysis) {
  if (n >= 0 && n < CMO_N_BUILTIN_SYMVARS) return cm_symvar_entry(deal, n)->sv_value;
  const int32_t start = from >= 0 ? n + from : n;
  const int32_t end = to >= 0 ? n + to : start;
  // The callers compare the offsets with the array's length; a span beyond the table (a wrong
  // length, a wrong slot) would read entries that do not exist, so it is refused here.
  const int32_t size = deal->symtab.n_symvars;
  if (start < 0 || end < 0 || start >= size || end >= size) return refused(deal, n, start, end);
  const int32_t step = end > start ? 1 : -1;
  double sum = 0.0;
  for (int32_t i = start;; i += step) {
    const int32_t slot = element_slot(deal, entry, i);
    if (!cm_symvar_entry(deal, slot)) return refused(deal, n, start, end);
    if (definevar *dv = cm_symvar_entry(deal, i)->sv_definevar)
      cm_eval_dynamic_definevar_full(deal, slot, dv, deal->clock.run_per, check, analysis);
    sum += cm_symvar_entry(deal, slot)->sv_value;
    if (i == end) break;
  }
  return sum;
}

int32_t cm_translate_rolling_array(cmop deal, int32_t i, int32_t period) {
  const symvar *e = cm_symvar_entry(deal, i);
  const int32_t base = e ? e->sv_rolling_base : 0;
  if (base == 0) return i;
  const symvar *head = cm_symvar_entry(deal, base);
  const int32_t ring = (head ? head->sv_array_len : 0) + 1;
  int32_t k = period - (i - base) - deal->clock.startper;
  k %= ring;
  if (k < 0) k += ring;
  return base + k;
}
