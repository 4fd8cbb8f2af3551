// DEFINE RATE_CURVE (see parser/define/define_rate_curve.h).
#include "parser/define/define_rate_curve.h"

#include <cstring>
#include <string>
#include <vector>

#include "datapipe/datapipe.h"
#include "datapipe/typed_fields.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/input/reference_cache.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/deal_vectors.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "parser/reference/index_refs.h"

// Turns a DEFINE RATE_CURVE record, or the row of the reference table that it names, into a curve
// record of the environment and makes it the deal's current curve. Inline and named curves go
// through the same node reader, because a named curve's text is put under the deal's cursor while
// it is read. Nodes are gathered in local vectors first, so a refused node leaves the
// environment's list and the deal's curve unchanged.
const char CMO_MSG_RATECRV_TWICE[] = "RATE_CURVE defined twice in CDI ";
const char CMO_MSG_RATECRV_AFTER_TREAS[] =
    "RATE_CURVE should be defined before any \"TREAS\" references ";
const char CMO_MSG_RATECRV_BAD_NAME[] = "Deal %.200s DEFINE RATE_CURVE \"%s\". Incorrect curve name";
const char CMO_MSG_RATECRV_NO_FILE[] =
    "For deal %.200s for DEFINE RATE_CURVE \"%s\" unable to read file: \"%s\"";
const char CMO_MSG_RATECRV_NO_FIELDS[] = "Unable to find one of the mandatory fields in file %s";
const char CMO_MSG_RATECRV_NOT_FOUND[] =
    "for deal %.200s unable to find RATE_CURVE name \"%s\" in file %s";
const char CMO_MSG_RATECRV_UNREADABLE[] =
    "for deal %.200s unable to read RATE_CURVE name \"%s\" in file %s";
const char CMO_MSG_RATECRV_TOO_MANY[] =
    "DEFINE RATE_CURVE: about to parse %d'th node.  Max # allowed is %d";
const char CMO_MSG_RATECRV_UNIT[] = "MO or YR expected";
const char CMO_MSG_RATECRV_NOT_INCREASING[] =
    "For deal %.200s Incorrect node %2.f in DEFINE RATE_CURVE. Node terms should increase";

namespace {

constexpr const char *kCurveFile = "RATECRV.IDL";

const char *dealname(cmop deal) { return deal->deal_name.c_str(); }

// The two vectors run in parallel: indexes[i] belongs to terms[i], and read_node appends to both
// or refuses.
struct curve_nodes {
  std::vector<double> terms; // in years
  std::vector<int32_t> indexes;
};

// One node: an integer term, MO or YR, then an index reference; false after a refusal.
bool read_node(cmop deal, curve_nodes &nodes) {
  pars_skip_blanks(deal);
  const int32_t written = pars_longint(deal);
  pars_skip_blanks(deal);
  double years = 0.0;
  if (pars_maybe_len(deal, "MO")) {
    // Dividing by 12.0 keeps fractions, so 18 MO gives 1.5 years.
    years = written / 12.0;
  } else if (pars_maybe_len(deal, "YR")) {
    years = written;
  } else {
    cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, CMO_MSG_RATECRV_UNIT);
    return false;
  }
  // The first node is compared with 0, so a term of 0 or less is refused there as well.
  const double previous = nodes.terms.empty() ? 0.0 : nodes.terms.back();
  // Terms are compared in years, whatever their units: 6 MO, 1 YR gives 0.5 then 1.0 and passes,
  // while 12 MO, 1 YR gives 1.0 twice and is refused.
  if (years <= previous) {
    // The message shows the number as written, not the years, and its %f needs a double.
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_NOT_INCREASING, dealname(deal),
               static_cast<double>(written));
    return false;
  }
  pars_skip_blanks(deal);
  nodes.terms.push_back(years);
  nodes.indexes.push_back(cm_pars_index_force(deal, nullptr, 1, nullptr));
  pars_skip_blanks(deal);
  // The comma is optional; blanks alone also separate nodes.
  pars_maybe_char(deal, ',');
  return true;
}

// The nodes from the cursor to the end of its text; false after a refusal.
bool read_nodes(cmop deal, curve_nodes &nodes) {
  while (!pars_at_record_end(deal)) {
    const int32_t n = static_cast<int32_t>(nodes.terms.size());
    // Tested before a node is read: with 100 nodes stored and text remaining, the message names
    // node 101 and the whole curve is refused.
    if (n >= CMO_RATECRV_MAX_NODES) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_TOO_MANY, n + 1, CMO_RATECRV_MAX_NODES);
      return false;
    }
    if (!read_node(deal, nodes)) return false;
  }
  return true;
}

// The CURVE text of the table's row of that name, or "" after a refusal.
std::string curve_text_of(cmop deal, const char *name) {
  const std::string path = deal->conv.idl_dir + kCurveFile;
  dpp dp = setup_idl_dpp(deal, path.c_str());
  if (!dp) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_NO_FILE, dealname(deal), name, path.c_str());
    return {};
  }
  const int32_t f_name = dp_fldname_to_fldno(dp, "NAME");
  const int32_t f_curve = dp_fldname_to_fldno(dp, "CURVE");
  // The field numbers are tested first because they index vals; NAME must be a string field since
  // the row is sought by text.
  if (f_name < 0 || f_curve < 0 || dp->vals[f_name].kind != DPV_STRING) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_NO_FIELDS, path.c_str());
    return {};
  }
  if (!dp_seek_text_key(dp, f_name, name)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_NOT_FOUND, dealname(deal), name,
               path.c_str());
    return {};
  }
  std::string text;
  if (dp_read_datapipe(dp) == 0) {
    dataval &v = dp->vals[f_curve];
    // The text is copied into a string of its own, so the caller does not depend on the datapipe's
    // row buffer.
    if (v.kind == DPV_STRING && v.v.s) text = v.v.s;
  }
  // A failed read, a CURVE value that is not a string and an empty text all end in this one
  // message.
  if (text.empty())
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_UNREADABLE, dealname(deal), name,
               path.c_str());
  return text;
}

// The nodes of the named curve: its CURVE text read as the cursor's text, the record put back.
bool read_named_nodes(cmop deal, const char *name, curve_nodes &nodes) {
  std::string text = curve_text_of(deal, name);
  if (text.empty()) return false;
  // The cursor will point into the local string, so it must be back on the record before this
  // function returns or throws; otherwise it would dangle.
  char *const saved = deal->rec_cursor;
  deal->rec_cursor = text.data();
  bool read = false;
  try {
    read = read_nodes(deal, nodes);
  } catch (...) {
    deal->rec_cursor = saved;
    throw;
  }
  deal->rec_cursor = saved;
  return read;
}

// Curves without a name, such as inline ones, are passed over. The comparison is exact, including
// case.
ratecrv *find_curve(const cmoenv *env, const char *name) {
  for (int32_t i = 0; i < env->n_ratecrvs; ++i)
    if (env->ratecrvs[i] && env->ratecrvs[i]->name && std::strcmp(env->ratecrvs[i]->name, name) == 0)
      return env->ratecrvs[i];
  return nullptr;
}

} // namespace

void cm_pars_setup_rate_curve(cmoenv *env, cmop deal, const char *name) {
  if (!env) env = cm_vectors_envp(deal);
  if (name) {
    // A known curve is shared, not copied, and the table is not read again. This lookup comes
    // before the environment test, so a known name also works with an environment other than the
    // deal's.
    if (ratecrv *known = find_curve(env, name)) {
      deal->treas_curve = known;
      return;
    }
  }
  // New curves are made just for the deal's own environment; another environment can reuse listed
  // curves but cannot add to its list here.
  if (env != deal->envp) {
    cm_not_supported(deal, "Rate curve of a worker environment", "cm_thread_pars_setup_rate_curve");
    return;
  }
  curve_nodes nodes;
  // A name selects the table row; without one the nodes come from the record at the cursor.
  if (name ? !read_named_nodes(deal, name, nodes) : !read_nodes(deal, nodes)) return;
  const int32_t n = static_cast<int32_t>(nodes.terms.size());
  ratecrv *curve = cmo_alloc_ratecrvp(deal, nullptr, n);
  if (!curve) return;
  curve->name = cmo_copy_text(deal, name);
  std::copy(nodes.terms.begin(), nodes.terms.end(), curve->terms);
  std::copy(nodes.indexes.begin(), nodes.indexes.end(), curve->indexes);
  curve->npoints = n;
  // The curve is filled before it joins the list, so later lookups find a complete record.
  cmo_append_ratecrvp(deal, env, curve);
  deal->treas_curve = curve;
}

void cm_pars_define_rate_curve(cmop deal) {
  const cmoenv *env = cm_vectors_envp(deal);
  // The first curve of the list counts as the default; with an empty list the default is NULL.
  const ratecrv *default_curve = env && env->n_ratecrvs > 0 ? env->ratecrvs[0] : nullptr;
  // A current curve other than the default means that one was already set for this deal. If the
  // graded error returns, parsing goes on and the new curve replaces it.
  if (deal->treas_curve != default_curve)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_RATECRV_TWICE);
  if (deal->items.treas_refs_used)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_RATECRV_AFTER_TREAS);
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '"') {
    cm_pars_setup_rate_curve(nullptr, deal, nullptr);
    return;
  }
  char *copy = nullptr;
  cm_pars_quoted_string(deal, &copy, 1, 0, "parsing DEFINE RATE_CURVE ", "");
  // The name is copied so that the parser's buffer can be released before the calls below, which
  // may refuse.
  const std::string name = copy ? copy : "";
  cmo_release(deal, copy);
  if (name.empty()) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RATECRV_BAD_NAME, dealname(deal), name.c_str());
    return;
  }
  cm_pars_setup_rate_curve(nullptr, deal, name.c_str());
}
