// The settings family of the system variables (see parser/sections/ocmomisc_sysvars.h).
#include "parser/sections/ocmomisc_sysvars.h"

#include <cstring>

#include "deal/threads/thread_access.h"

namespace {

// The value of history use that turns the variable off for good.
constexpr int32_t kUseHistOff = 1000;
// The prepayment-penalty bits the variable shows.
constexpr int32_t kPrepayPenaltyBits = 0x108;

// How a name finds its answer: a field of the settings record, or a rule of its own.
enum family_rule : uint8_t { R_FIELD, R_USE_HIST, R_PARS_SKIP_COLLAT };

// One row of the table. Rows with R_FIELD carry a function that reads the value from the settings
// record; the USE_HIST and PARS_SKIP_COLLAT rows carry nullptr, so field may be called only under
// R_FIELD.
struct settings_name {
  const char *name;
  family_rule rule;
  int32_t (*field)(const OCMOMISC &);
};

// In match order: a name is tried before any later one that it begins.
const settings_name kSettingsNames[] = {
    {"IGNORE_WALA", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_ignore_wala; }},
    {"IGNORE_AGE", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_ignore_age; }},
    {"IGNORE_CURPMT", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_ignore_curpmt; }},
    {"WALA_AVG_CLAMP", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_wala_avg_clamp; }},
    {"CLEAR_ARM_PARAMS", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_clear_arm_params; }},
    {"INCLUDE_PREPAYPENALTY", R_FIELD,
     [](const OCMOMISC &s) {
       // Only bits 0x100 and 0x8 come through: a field of 0x10A gives 0x108 (264), while a field
       // of 0x2 gives 0 and so leaves the variable undefined.
       return s.ocmomisc_altercollat.altc_include_prepaypenalty & kPrepayPenaltyBits;
     }},
    {"PREPRICING_REREMIC", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_prepricing_reremic; }},
    {"IGNORE_REAL_COLLAT", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_ignore_real_collat; }},
    {"PNOTE_MAIN_AS_COLLAT", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_altercollat.altc_pnote_main_as_collat; }},
    {"KEEP_UNDERLYING_PASS_THRU", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_keep_underlying_pass_thru; }},
    {"KEEP_DUPLICATED_REREMICS", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_keep_duplicated_reremics; }},
    {"KEEP_INDEPENDENT_GROUPS", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_keep_independent_groups; }},
    {"DONT_OPTIMIZE_RULES", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_dont_optimize_rules; }},
    {"OPTIMIZE_ALLPOOL_CFSPEED", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_optimize_allpool_cfspeed; }},
    {"IGNORE_PAIDDOWN_COLLAT", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteropt.alto_ignore_paiddown_collat; }},
    {"PARS_TOPDEAL_ONLY", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteruse.altu_pars_topdeal_only; }},
    {"INDEXDEPS_ALL", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteruse.altu_indexdeps_all; }},
    {"ACCEPT_PARTIAL_CDU", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteruse.altu_accept_partial_cdu; }},
    {"CLEANUP_ACCURACY_REQUIRED", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteruse.altu_cleanup_accuracy_required; }},
    {"ALLOW_CHILD_CF_ACCESS", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_alteruse.altu_allow_child_cf_access; }},
    {"USE_HIST", R_USE_HIST, nullptr},
    {"PARS_SKIP_COLLAT", R_PARS_SKIP_COLLAT, nullptr},
    {"USE_DUEBILL", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_use_duebill; }},
    {"USE_VINDEX0", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_use_vindex0; }},
    {"NEWDEAL_IDX", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_newdeal_idx; }},
    {"HIDE_ERRMSGS", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_hide_errmsgs; }},
    {"CLAMP_FLOATERS", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_clamp_floaters; }},
    {"MAKE_COLLAT_TRANCHE", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_make_collat_tranche; }},
    {"CLOSING_SCHED_CASE", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_closing_sched_case; }},
    {"EXPLODE_POOLS", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_explode_pools; }},
    {"SETTLE_WITH_CDU_DATE", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_settle_with_cdu_date; }},
    {"TRADING_ACCURACY_NOT_REQUIRED", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_trading_accuracy_not_required; }},
    {"ACCEPT_CURRENCY", R_FIELD, [](const OCMOMISC &s) { return s.ocmomisc_accept_currency; }},
    {"ERROR_CHECKING_LEVEL", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_error_checking_level; }},
    {"INDEX_FORECAST_RESOLUTION", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_index_forecast_resolution; }},
    {"READ_WHOLE_IDX_FILE", R_FIELD,
     [](const OCMOMISC &s) { return s.ocmomisc_read_whole_idx_file; }},
};

// Returns the first row whose whole name begins the text, or nullptr. What follows the name in the
// text is ignored, so "USE_HISTORY" finds the USE_HIST row, while a text shorter than a name, such
// as "IGNORE", does not match it. A new row placed before a longer name that it begins would take
// that name's matches.
const settings_name *find_name(const char *text) {
  for (const settings_name &n : kSettingsNames)
    if (std::strncmp(text, n.name, std::strlen(n.name)) == 0) return &n;
  return nullptr;
}

// Sets the answer of a defined variable.
void define_as(int32_t value_of, int32_t *define, double *value) {
  *define = 1;
  *value = static_cast<double>(value_of);
}

} // namespace

// Looks the name up once and then answers by the row's rule. *define and *value are written only
// when the variable is defined; for an unknown name, or a known but undefined one, they keep what
// the caller put there, so the caller has to set them beforehand.
int32_t cm_handle_ocmomisc_sysvars(cmop deal, const char *text, int32_t *define, double *value) {
  const settings_name *n = find_name(text);
  if (!n) return 0;
  // This pointer may be null. The two cases that read through it test it first, and a deal without
  // the record then gives a known but undefined variable.
  const OCMOMISC *settings = deal->ocmomiscp;
  switch (n->rule) {
  case R_PARS_SKIP_COLLAT:
    // The answer comes from the deal and not from the settings record, so it works without a
    // record. Only the value 1 defines the variable; other nonzero values do not.
    if (deal->pars_skip_collat == 1) define_as(1, define, value);
    return 1;
  case R_USE_HIST: {
    // The history setting the deal tree uses is its top deal's, adjusted at set-up.
    const int32_t use_hist = cm_thread_get_matriarch_cmop(deal)->use_hist;
    // The record's field serves only as a switch, and the number comes from the top deal. With a
    // field of 0 and a top deal's use_hist of 12 the variable is 12; with a field of 1000 it is
    // undefined, whatever the top deal holds.
    if (settings && settings->ocmomisc_use_hist != kUseHistOff && use_hist != 0)
      define_as(use_hist, define, value);
    return 1;
  }
  case R_FIELD:
    // The test is against 0, so a negative setting counts as set. A field of 2 gives *define 1 and
    // *value 2.0.
    if (settings && n->field(*settings) != 0) define_as(n->field(*settings), define, value);
    return 1;
  }
  // Each rule of the enum returns inside its case, so control comes here only with a rule value
  // outside the enum's names.
  return 1;
}
