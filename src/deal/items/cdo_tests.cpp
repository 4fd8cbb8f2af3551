// CDO test names and the groups' test tables: the built-in names, the table made on first need,
// the marking of a referenced test, release.
#include "deal/items/cdo_tests.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/item_records.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/triggers.h"
#include "expr/parseval.h"

namespace {

constexpr const char *kTooManyMsg = "too many CDOTEST defined, CDOTEST_MAX_N_TYPES (%d) exceeded.";
constexpr const char *kNotDefinedMsg = "CDOTEST \"%s\" for group %d not defined yet.";
// Index of MD_DIVERSITY in lcl_cdotest_name_list; a built-in test's code is its position there.
constexpr int32_t kMdDiversity = 0;
constexpr int32_t kMdDiversityNp = 4;
// The per-test byte of MD_DIVERSITY that makes a reference to MD_DIVERSITY_NP take it along.
constexpr uint8_t kDiversityWithNp = 2;

// The loan data each built-in test reads, by code, each list ended by NULL; registered at
// required level 2 when the test is first referenced.
constexpr int8_t kLoandataLevel = 2;
const char *const kDiversityData[] = {"INDUSTRY_MOODY", "ISSUER_CODE", "COUNTRY", "TIER2FLAG",
                                      "ASSET_TYPE", nullptr};
const char *const kMoodyRatingData[] = {"DEFAULT_FLAG", "ADJ_RATING_MOODY", nullptr};
const char *const kRecoveryData[] = {"DEFAULT_FLAG", "PRIORITY", nullptr};
// Holds only the end mark, so the loop in cm_set_cdotest_ref can walk any built-in's list without
// first testing for a null pointer.
const char *const kNoData[] = {nullptr};
const char *const kMoodyRatingNpData[] = {"ADJ_RATING_MOODY", nullptr};
const char *const kRecoveryNpData[] = {"PRIORITY", nullptr};
const char *const kFitchRatingData[] = {"DEFAULT_FLAG", "RATING_FITCH", nullptr};
const char *const kFitchRatingNpData[] = {"RATING_FITCH", nullptr};
// Indexed by test code, so its order has to match lcl_cdotest_name_list; a new built-in needs an
// entry at the same position in both.
const char *const *const builtin_loandata[CMO_N_BUILTIN_CDOTESTS] = {
    kDiversityData,     // 0 MD_DIVERSITY
    kMoodyRatingData,   // 1 MD_AVG_DEBT_RATING
    kRecoveryData,      // 2 SP_MIN_AVG_REC_RATE
    kNoData,            // 3 AVG_LIFE
    kDiversityData,     // 4 MD_DIVERSITY_NP
    kMoodyRatingNpData, // 5 MD_AVG_DEBT_RATING_NP
    kRecoveryNpData,    // 6 SP_MIN_AVG_REC_RATE_NP
    kNoData,            // 7 AVG_LIFE_NP
    kFitchRatingData,   // 8 FT_AVG_DEBT_RATING
    kFitchRatingNpData, // 9 FT_AVG_DEBT_RATING_NP
};

// Makes the group-number vector of test tables cover `groupno`.
bool cover_group(cmop deal, int32_t groupno) {
  // Grows to exactly groupno + 1 slots. With 2 slots and group 5, the new vector has 6: slots 0
  // and 1 are copied and 2 to 5 are not written here. Other functions test such slots for null, so
  // this relies on the allocation being zero-filled.
  cmo_item_records &r = deal->items.records;
  if (groupno < r.n_cdotest_tables) return true;
  cmo_cdotest **grown = cmo_alloc_vector<cmo_cdotest *>(deal, groupno + 1);
  if (!grown) return false;
  if (r.n_cdotest_tables)
    std::memcpy(grown, r.cdotest_tables,
                sizeof(cmo_cdotest *) * static_cast<size_t>(r.n_cdotest_tables));
  // The old vector goes only after the copy, and a failed allocation returns earlier with vector
  // and count unchanged. Only the table pointers move, so entries already handed out keep their
  // addresses.
  cmo_release(deal, r.cdotest_tables);
  r.cdotest_tables = grown;
  r.n_cdotest_tables = groupno + 1;
  return true;
}

cmo_cdotest *make_table(cmop deal) {
  cmo_cdotest *table = cmo_alloc_vector<cmo_cdotest>(deal, CDOTEST_MAX_N_TYPES);
  if (!table) return nullptr;
  // The entries borrow their names, from the deal's copies when those exist and else from the
  // static list, so an entry's name must not be released through the table.
  char **names = deal->items.records.cdotest_names;
  for (int32_t i = 0; i < CDOTEST_MAX_N_TYPES; ++i) {
    table[i] = cmo_cdotest{};
    // Code 0 is a real test, so an entry without one is marked -1. Entries past the built-ins keep
    // that mark.
    table[i].cdotest_type = -1;
    if (i < CMO_N_BUILTIN_CDOTESTS) {
      table[i].cdotest_type = i;
      table[i].cdotest_name = names ? names[i] : lcl_cdotest_name_list[i];
    }
  }
  return table;
}

// Releases `n` owned texts and their vector.
void free_texts(cmop deal, char **&texts, int32_t n) {
  if (!texts) return;
  for (int32_t i = 0; i < n; ++i) cmo_release(deal, texts[i]);
  cmo_release(deal, texts);
}

} // namespace

const char *const lcl_cdotest_name_list[CMO_N_BUILTIN_CDOTESTS + 1] = {"MD_DIVERSITY",
                                                                       "MD_AVG_DEBT_RATING",
                                                                       "SP_MIN_AVG_REC_RATE",
                                                                       "AVG_LIFE",
                                                                       "MD_DIVERSITY_NP",
                                                                       "MD_AVG_DEBT_RATING_NP",
                                                                       "SP_MIN_AVG_REC_RATE_NP",
                                                                       "AVG_LIFE_NP",
                                                                       "FT_AVG_DEBT_RATING",
                                                                       "FT_AVG_DEBT_RATING_NP",
                                                                       nullptr};

// Repeated calls do nothing once the vector exists. The built-in names are copied so that
// cm_free_cdotests can release every name alike, whether built-in or added by the deal.
void cm_init_cdotest_names(cmop deal) {
  cmo_item_records &r = deal->items.records;
  if (r.cdotest_names) return;
  r.cdotest_names = cmo_alloc_vector<char *>(deal, CMO_CDOTEST_NAME_SLOTS);
  if (!r.cdotest_names) return;
  for (int32_t i = 0; i < CMO_N_BUILTIN_CDOTESTS; ++i)
    r.cdotest_names[i] = orvexsys_cpymalloc(lcl_cdotest_name_list[i], &deal->ctx);
  r.n_cdotest_names = CMO_N_BUILTIN_CDOTESTS;
}

// Finds the code by exact, case-sensitive match and gives an unknown name the next free one: with
// ten built-ins at 0 to 9, the first new name gets 10. Returns -1 when the name vector cannot be
// made or the limit is reached.
int32_t cm_cdotest_name_code(cmop deal, const char *name) {
  cm_init_cdotest_names(deal);
  cmo_item_records &r = deal->items.records;
  if (!r.cdotest_names) return -1;
  for (int32_t i = 0; i < r.n_cdotest_names; ++i)
    if (std::strcmp(r.cdotest_names[i], name) == 0) return i;
  // The comma expression reports the error and then yields -1, whatever the error call returns.
  if (r.n_cdotest_names >= CDOTEST_MAX_N_TYPES)
    return cm_errdief(deal, 0, kTooManyMsg, CDOTEST_MAX_N_TYPES), -1;
  r.cdotest_names[r.n_cdotest_names] = orvexsys_cpymalloc(name, &deal->ctx);
  return r.n_cdotest_names++;
}

// Gives the group's entry for a code, or null for a negative group, a code out of range or a
// failed allocation. Without `create`, nothing is allocated and a group with no table also gives
// null.
cmo_cdotest *cm_group_cdotestp(cmop deal, int32_t groupno, int32_t code, int only_referenced,
                               int create) {
  if (groupno < 0 || code < 0 || code >= CDOTEST_MAX_N_TYPES) return nullptr;
  cmo_item_records &r = deal->items.records;
  cmo_cdotest *table = groupno < r.n_cdotest_tables ? r.cdotest_tables[groupno] : nullptr;
  if (!table) {
    if (!create || !cover_group(deal, groupno)) return nullptr;
    table = r.cdotest_tables[groupno] = make_table(deal);
    if (!table) return nullptr;
  }
  cmo_cdotest *entry = &table[code];
  // With `only_referenced` set, an entry that exists but was never marked by cm_set_cdotest_ref is
  // treated as absent.
  return only_referenced && !entry->cdotest_referenced ? nullptr : entry;
}

void cm_set_cdotest_ref(cmop deal, int32_t groupno, int32_t code) {
  cmo_item_records &r = deal->items.records;
  // The create switch is on, so the first reference in a group makes its whole table. A null entry
  // and an entry without a name both end in the same error.
  cmo_cdotest *entry = cm_group_cdotestp(deal, groupno, code, 0, 1);
  if (!entry || !entry->cdotest_name) {
    const char *name =
        r.cdotest_names && code >= 0 && code < r.n_cdotest_names ? r.cdotest_names[code] : "";
    cm_errdief(deal, 0, kNotDefinedMsg, name, groupno);
    return;
  }
  // Loan data and flags are handled once per group and test; later references stop here.
  if (entry->cdotest_referenced) return;
  entry->cdotest_referenced = 1;
  r.cdotests_on = 1;
  // Only a 0 is raised to 1, so a value of 2 on MD_DIVERSITY survives for the check below.
  if (deal->cdotest_flags && deal->cdotest_flags[code] == 0) deal->cdotest_flags[code] = 1;
  // Referencing code 4 while the flag of code 0 is 2 also references code 0 in the same group. The
  // nested call has code 0 and fails this condition, so the recursion goes one level deep.
  if (code == kMdDiversityNp && deal->cdotest_flags &&
      deal->cdotest_flags[kMdDiversity] == kDiversityWithNp)
    cm_set_cdotest_ref(deal, groupno, kMdDiversity);
  // Codes from 10 up have no row in builtin_loandata, so this test also guards the index.
  if (code < CMO_N_BUILTIN_CDOTESTS)
    for (const char *const *name = builtin_loandata[code]; *name; ++name)
      cmo_add_req_loandata(deal, *name, kLoandataLevel);
}

// The caller must know that `detail` holds a cdotest_modiv, since the cast checks nothing. The
// record goes last because it holds the counts and pointers used before it.
void cm_free_cdotest_modiv(cmop deal, void *&detail) {
  auto *m = static_cast<cdotest_modiv *>(detail);
  if (!m) return;
  free_texts(deal, m->modiv_issuer_names, m->modiv_n_issuers);
  free_texts(deal, m->modiv_industry_names, m->modiv_n_industries);
  cmo_release(deal, m->modiv_issuer_industry);
  cmo_release(deal, m->modiv_issuer_balances);
  cmo_release(deal, m->modiv_issuer_units);
  cmo_release(deal, m->modiv_industry_codes);
  cmo_release(deal, m->modiv_industry_agg_units);
  cmo_release(deal, m->modiv_industry_scores);
  cmo_release(deal, m);
  detail = nullptr;
}

void cm_free_cdotest_debtp(cmop deal, void *&detail) {
  auto *d = static_cast<cdotest_debt *>(detail);
  if (!d) return;
  free_texts(deal, d->debt_names, d->debt_n);
  cmo_release(deal, d->debt_values);
  cmo_release(deal, d->debt_balances);
  cmo_release(deal, d);
  detail = nullptr;
}

// Any detail kind other than CDOTEST_DETAIL_MODIV is released as debt detail; a null detail
// returns at once, so entries that were never filled can pass through. The name pointer is
// dropped, not released.
void cm_clear_cdotest(cmop deal, cmo_cdotest *entry) {
  if (entry->cdotest_detail_kind == CDOTEST_DETAIL_MODIV)
    cm_free_cdotest_modiv(deal, entry->cdotest_detail);
  else
    cm_free_cdotest_debtp(deal, entry->cdotest_detail);
  cmo_release(deal, entry->cdotest_errmsg);
  if (entry->cdotest_expr) free_expr_unlink(entry->cdotest_expr);
  *entry = cmo_cdotest{};
  entry->cdotest_type = -1;
}

// Acts only when tests are on and bit 4 of alto_ignore_descriptive_info is set; other bits of that
// option do not matter.
void cm_init_cdo_tests(cmop deal) {
  constexpr int32_t kIgnoreUnneededTests = 4;
  cmo_item_records &r = deal->items.records;
  if (!r.cdotests_on || !deal->alteropt ||
      !(deal->alteropt->alto_ignore_descriptive_info & kIgnoreUnneededTests))
    return;
  if (!deal->cdotest_flags || !deal->cdotest_triggers) return;
  bool any_on = false;
  for (int32_t k = 0; k < r.n_cdotest_names; ++k) {
    // A negative value keeps the test, 0 drops it, and a positive value is a trigger number that
    // keeps it only if that trigger exists and is used. For example, 7 with trigger 7 unused
    // clears the flag.
    const int32_t ref = deal->cdotest_triggers[k];
    const cmo_trigger *trigger = ref > 0 ? cm_trigno_p(deal, ref) : nullptr;
    const bool needed = ref < 0 || (trigger && trigger->trig_used);
    if (!needed) deal->cdotest_flags[k] = 0;
    // Read after the clearing above, so a needed test whose flag was already 0 does not count as
    // on.
    any_on = any_on || deal->cdotest_flags[k] != 0;
  }
  if (!any_on) r.cdotests_on = 0;
}

void cm_free_cdotests(cmop deal) {
  cmo_item_records &r = deal->items.records;
  for (int32_t g = 0; g < r.n_cdotest_tables; ++g) {
    cmo_cdotest *table = r.cdotest_tables[g];
    // Groups below the highest covered number may never have had a table made.
    if (!table) continue;
    for (int32_t i = 0; i < CDOTEST_MAX_N_TYPES; ++i) cm_clear_cdotest(deal, &table[i]);
    cmo_release(deal, r.cdotest_tables[g]);
  }
  cmo_release(deal, r.cdotest_tables);
  // With the count at 0, cm_group_cdotestp sees no table for any group and does not index the
  // released vector.
  r.n_cdotest_tables = 0;
  if (r.cdotest_names) {
    for (int32_t i = 0; i < r.n_cdotest_names; ++i) cmo_release(deal, r.cdotest_names[i]);
    cmo_release(deal, r.cdotest_names);
  }
  r.n_cdotest_names = 0;
  r.cdotests_on = 0;
}
