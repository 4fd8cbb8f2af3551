// INITIAL INDEX and TAX_INDEX records: initial and tax values of the deal's indexes and of their
// sub-series.
#include "parser/records/index_records.h"

#include <cstring>

#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/index_refs.h"

const char CMO_MSG_DUPLICATED_INITIAL_INDEX[] = "For deal %.200s duplicated INITIAL INDEX for %s";
const char CMO_MSG_PROXY_INITIAL_INDEX[] = "Proxy index not allowed for INITIAL INDEX.";

namespace {

constexpr const char *kNoName = "NONAME";

// An index reference of the records: the deal's record of the index and, when a sub-name was
// written, its sub-series (registered when new).
struct index_ref {
  cmo_vindex_info *rec = nullptr;
  cmihist *sub = nullptr;
  bool has_subname = false;
};

// Reads the reference; `default_subname` is the sub-series registered when none is written
// (NULL: none then). The record is NULL when an error trap took the error of a bad number.
index_ref pars_index_ref(cmop deal, const char *default_subname) {
  index_ref ref;
  char subname[CMO_INDEX_SUBNAME_SIZE] = {};
  const int32_t n = cm_pars_index_force(deal, subname, 1, nullptr);
  ref.rec = cm_get_cmip(deal, n);
  if (!ref.rec) return ref;
  ref.has_subname = subname[0] != '\0';
  const char *name = ref.has_subname ? subname : default_subname;
  if (name) ref.rec = cm_set_index_used2(deal, n, name, nullptr, 0, &ref.sub);
  return ref;
}

int32_t count_subseries(const cmo_vindex_info *rec) {
  int32_t count = 0;
  for (const cmihist *h = rec->use.cmi_histp; h; h = h->cmihist_next) ++count;
  return count;
}

// A second INITIAL INDEX for an index whose one sub-series is the unnamed one.
void check_duplicate(cmop deal, const cmo_vindex_info *rec) {
  if (!deal->cmo_accept_extended_index_list || rec->cmi_init_value == CMO_NO_INIT_INDEX_VALUE) return;
  if (count_subseries(rec) != 1 || !std::strstr(rec->use.cmi_histp->cmihist_name, kNoName)) return;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_DUPLICATED_INITIAL_INDEX,
                    deal->deal_name.c_str(), rec->cmi_name ? rec->cmi_name : "");
}

// The value: on the index itself without a sub-name; with one, on the sub-series, and on the
// index only while the index has none.
void set_initial_value(const index_ref &ref, double value) {
  if (!ref.has_subname || !ref.sub) {
    ref.rec->cmi_init_value = value;
    return;
  }
  ref.sub->cmihist_init_val = value;
  if (ref.rec->cmi_init_value == CMO_NO_INIT_INDEX_VALUE) ref.rec->cmi_init_value = value;
}

} // namespace

int cm_pars_initindex(cmop deal, int32_t) {
  pars_skip_blanks(deal);
  pars_exact_word(deal, "INDEX");
  const index_ref ref = pars_index_ref(deal, nullptr);
  if (!ref.rec) return 0;
  check_duplicate(deal, ref.rec);
  pars_skip_blanks(deal);
  pars_maybe_char(deal, '=');
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "TRIGGER")) {
    ref.rec->cmi_init_from_trigger = 1;
    return 0;
  }
  set_initial_value(ref, pars_dbl(deal));
  ref.rec->cmi_init_given = 1;
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "FOR")) pars_longint(deal);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "PROXY"))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_PROXY_INITIAL_INDEX);
  return 0;
}

int cm_pars_taxindex(cmop deal, int32_t) {
  const index_ref ref = pars_index_ref(deal, kNoName);
  if (!ref.rec) return 0;
  pars_skip_blanks(deal);
  pars_maybe_char(deal, '=');
  const double value = pars_dbl(deal);
  ref.rec->cmi_tax_value = value;
  if (ref.has_subname && ref.sub) ref.sub->cmihist_tax_val = value;
  return 0;
}
