// Weighted averages of reference-table values over a group's assets.
#include "symbols/cdotests/weighted_average_tests.h"

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "api/ocmo_cdotest.h"
#include "datapipe/datapipe.h"
#include "datapipe/typed_fields.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/input/reference_cache.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/section_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_eval.h"
#include "symbols/cdotests/cdo_test_assets.h"

namespace {

// Computes a balance-weighted average of values read from a reference table, with one lookup for
// each counted asset. The entry function puts the setup for the kind into a wavg_run and passes it
// to run_wavg, which opens the table, resolves the loan-data numbers, walks the pools to build a
// weighted sum and a total weight, adds the principal account where it counts, and divides. All
// steps share that wavg_run, so the setup must be filled before the table is opened, and the table
// opened before the walk. A table error ends the test with 0, while an asset that yields no key is
// merely left out.
constexpr const char *kBadType = "CM_CDOTEST_CALC_WAVG_RATE_WITH_TBL: incorrect cdotest_type %d";
constexpr const char *kOpenFailed = "failed to open %s table (%s)";
constexpr const char *kMissingField = "bad %s table (%s), missing field (%s)";
constexpr const char *kNotFound = "bad %s table (%s), entry not found (%s)";
constexpr const char *kReadFailed = "bad %s table (%s), failed to read";
constexpr const char *kMissingValue = "missing %s for %s = %s in %s table (%s)";
constexpr const char *kMissingLoanData = "failed to calc %s -- missing %s for loan (%s)";
constexpr const char *kPrincAccount = "PRINC_ACCOUNT";
// The value of a test's `cdotest_flags` byte when the deal setting
// CDOTEST_IGNORE_PRINC_ACCOUNT names it.
constexpr uint8_t kIgnorePrincAccount = 3;

// What the kind fixes: table, columns, the loan-data item that keys each asset, the key of an
// asset without that item, the description in messages, and which assets count.
struct wavg_setup {
  const char *table;
  const char *key_col;
  const char *value_col;
  const char *ld_name;
  const char *missing_key; // NULL: an asset without the item has missing loan data
  const char *description;
  // Goes to the skip test for each pool; when it is 0, assets flagged as defaulted are dropped as
  // well.
  int include_np;
  bool no_equity;
  bool counts_princ_account;
  bool whole_rating; // the result truncated to an integer (rating factors)
};

constexpr const char *kMoody = "Moody's average debt rating";
constexpr const char *kFitch = "Fitch's average debt rating";
constexpr const char *kRecovery = "S&P Average Recovery Rate";

bool setup_of(int32_t type, wavg_setup &s) {
  switch (type) {
  case 1: case 5:
    // The two types of a pair differ only in include_np, which 5, 6 and 9 set and 1, 2 and 8 leave
    // off. The missing key NA keeps an unrated asset in the average, so the table then needs a row
    // with that key.
    s = {"RATINGS", "ADJ_RATING_MOODY", "SCORE_MD", "ADJ_RATING_MOODY", "NA", kMoody, type == 5,
         true, true, true};
    return true;
  case 8: case 9:
    s = {"RATINGS", "RATING_FT", "SCORE_FT", "RATING_FITCH", nullptr, kFitch, type == 9, true,
         true, true};
    return true;
  case 2: case 6:
    s = {"SPRECRAT", "PRIORITY", "AVG_REC_RATE", "PRIORITY", nullptr, kRecovery, type == 6, true,
         false, false};
    return true;
  default: return false;
  }
}

struct debt_entry {
  std::string name;
  double value;
  double balance;
};

// One call's state: the table, its columns and the loan-data name numbers, looked up once.
struct wavg_run {
  wavg_run(cmop d, int32_t g, int32_t t, exprp e, bool details)
      : deal(d), groupno(g), type(t), exclude(e), keep_details(details) {}
  cmop deal;
  int32_t groupno;
  int32_t type;
  // Empty until the entry function fills it; open_table reads the table and column names from
  // here.
  wavg_setup s{};
  exprp exclude;
  std::string path;
  dpp dp = nullptr;
  int32_t key_fld = -1;
  int32_t value_fld = -1;
  int32_t item_no = -1;
  int32_t asset_type_no = -1;
  int32_t default_flag_no = -1;
  std::vector<debt_entry> entries;
  bool keep_details;
};

// A table error: raised at SERIOUS when the level asks for it; the test then gives 0.
template <typename... Args> bool table_error(cmop deal, const char *fmt, Args... args) {
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, fmt, args...);
  // The constant false lets a caller report the error and fail in a single return statement.
  return false;
}

bool open_table(wavg_run &r) {
  r.path = cm_cdotest_table_path(r.deal, r.s.table);
  r.dp = setup_idl_dpp(r.deal, r.path.c_str());
  if (!r.dp) return table_error(r.deal, kOpenFailed, r.s.description, r.path.c_str());
  r.key_fld = dp_fldname_to_fldno(r.dp, r.s.key_col);
  if (r.key_fld < 0)
    return table_error(r.deal, kMissingField, r.s.description, r.path.c_str(), r.s.key_col);
  r.value_fld = dp_fldname_to_fldno(r.dp, r.s.value_col);
  if (r.value_fld < 0)
    return table_error(r.deal, kMissingField, r.s.description, r.path.c_str(), r.s.value_col);
  return true;
}

// The asset's key, or false after the missing-loan-data message (the asset is then left out).
bool key_of(wavg_run &r, const pool *pip, std::string &key) {
  if (cm_cdotest_ld_text(r.deal, pip, r.item_no, r.s.ld_name, key)) return true;
  if (r.s.missing_key) {
    key = r.s.missing_key;
    return true;
  }
  // Graded lower than a table error because only this asset is lost and the walk goes on.
  cm_graded_errdief(r.deal, CMO_ERRCHK_MODERATE, kMissingLoanData, r.s.description, r.s.ld_name,
                    pip->pi_pnum);
  return false;
}

// The table's value for the key; false after a table error.
bool table_value(wavg_run &r, const std::string &key, double &value) {
  if (!dp_seek_text_key(r.dp, r.key_fld, key.c_str()))
    return table_error(r.deal, kNotFound, r.s.description, r.path.c_str(), key.c_str());
  // Field numbers count from 0, with a negative one meaning not found, but the read takes them
  // counted from 1. The seek above must come first, since it selects the row being read.
  int32_t one_based = r.value_fld + 1;
  if (dp_alt_read_datapipe(r.dp, &one_based) != 0)
    return table_error(r.deal, kReadFailed, r.s.description, r.path.c_str());
  value = dp_double_field(r.dp, r.value_fld);
  if (value == DP_NA_DBL)
    return table_error(r.deal, kMissingValue, r.s.value_col, r.s.key_col, key.c_str(),
                       r.s.description, r.s.table);
  return true;
}

bool is_equity(wavg_run &r, const pool *pip) {
  std::string type;
  // An asset without the item is not equity, so it stays in the average. The comparison ignores
  // case.
  return cm_cdotest_ld_text(r.deal, pip, r.asset_type_no, "ASSET_TYPE", type) &&
         strcasecmp(type.c_str(), "EQUITY") == 0;
}

bool defaulted(wavg_run &r, const pool *pip) {
  const cmo_loandata_item *item = cm_cdotest_ld(r.deal, pip, r.default_flag_no, "DEFAULT_FLAG");
  // Only an exact capital Y counts; a missing item or an empty text pointer means not defaulted.
  return item && item->ld.ld_strval && std::strcmp(item->ld.ld_strval, "Y") == 0;
}

bool excluded(wavg_run &r, pool *pip) {
  if (!r.exclude) return false;
  // The cast drops the fraction, so a result of 0.5 keeps the asset and 1.0 leaves it out.
  return static_cast<int64_t>(cm_eval_pool_expr_collatper(r.deal, pip, nullptr, r.exclude, -1)) != 0;
}

// Adds the assets' weighted values into s and w; false after a table error.
bool average_assets(wavg_run &r, double &s, double &w) {
  for (pool *pip = r.deal->run.pools; pip; pip = pip->pi_next) {
    if (skip_asset_for_cdo_test(r.deal, pip, r.groupno, r.s.include_np)) continue;
    const double b = cm_cdotest_balance(pip);
    if (!r.s.include_np && defaulted(r, pip)) continue;
    if (r.s.no_equity && is_equity(r, pip)) continue;
    if (excluded(r, pip)) continue;
    std::string key;
    // The key is sought after all the filters, so an asset they drop raises neither a loan-data
    // message nor a table error.
    if (!key_of(r, pip, key)) continue;
    double value = 0.0;
    if (!table_value(r, key, value)) return false;
    // Balances 100 and 300 with values 10 and 20 give s = 7000 and w = 400, an average of 17.5.
    s += b * value;
    w += b;
    if (r.keep_details) r.entries.push_back({cm_cdotest_asset_name(pip), value, b});
  }
  return true;
}

// The principal account of the deal's collateral counts with the value 1.0 in the rating tests
// of group 0 unless the deal setting leaves it out.
void add_princ_account(wavg_run &r, double &s, double &w) {
  if (!r.s.counts_princ_account || r.groupno != 0) return;
  // The flags are indexed by type, which is -1 for the deal's own form; the check above returns
  // first for that form, because its setup does not count the account.
  if (r.deal->cdotest_flags && r.deal->cdotest_flags[r.type] == kIgnorePrincAccount) return;
  // A negative account balance is taken as 0 so that it cannot reduce the weight. With the value
  // 1.0 the same amount goes into both sums: 7000 / 400 with an account of 100 becomes 7100 / 500
  // = 14.2.
  const double c = std::max(0.0, r.deal->sect.cmo_acct[CMO_ACCT_PRINCIPAL]);
  s += c;
  w += c;
  if (r.keep_details) r.entries.push_back({kPrincAccount, 1.0, c});
}

void store_details(cmop deal, const std::vector<debt_entry> &entries, void **detail) {
  if (entries.empty()) return;
  auto *d = cmo_alloc_vector<cdotest_debt>(deal, 1);
  if (!d) return;
  const auto n = static_cast<int32_t>(entries.size());
  d->debt_names = cmo_alloc_vector<char *>(deal, n);
  d->debt_values = cmo_alloc_vector<double>(deal, n);
  d->debt_balances = cmo_alloc_vector<double>(deal, n);
  if (d->debt_names && d->debt_values && d->debt_balances) {
    d->debt_n = n;
    for (int32_t i = 0; i < n; ++i) {
      const debt_entry &e = entries[static_cast<size_t>(i)];
      d->debt_names[i] = cmo_copy_text(deal, e.name.c_str());
      d->debt_values[i] = e.value;
      d->debt_balances[i] = e.balance;
    }
  }
  void *record = d;
  // The count is set only once all three arrays exist, so a different count marks an incomplete
  // record. It is freed and the caller's pointer stays untouched.
  if (d->debt_n != n) {
    cm_free_cdotest_debtp(deal, record);
    return;
  }
  *detail = record;
}

double result_of(const wavg_run &r, double s, double w) {
  // Guards the division when no asset counted or the balances add up to nothing.
  if (w <= 0.0) return 0.0;
  const double average = s / w;
  if (r.type == CMO_CDOTEST_WAVG_OWN) return average;
  if (r.s.whole_rating) return std::trunc(average);
  // Turns a fraction into a percentage rounded to one decimal: 0.45678 becomes 456.78, plus 0.5
  // and floored 457, and so 45.7.
  return std::floor(average * 100.0 * 10.0 + 0.5) / 10.0;
}

double run_wavg(wavg_run &r, void **detail) {
  if (!open_table(r)) return 0.0;
  r.asset_type_no = cmo_find_loandata_no(r.deal, "ASSET_TYPE");
  r.item_no = cmo_find_loandata_no(r.deal, r.s.ld_name);
  // Needed only when non-performing assets are left out, the one case in which the walk checks the
  // flag.
  if (!r.s.include_np) r.default_flag_no = cmo_find_loandata_no(r.deal, "DEFAULT_FLAG");
  double s = 0.0, w = 0.0;
  // A failure partway discards the partial sums and entries, so no record is stored.
  if (!average_assets(r, s, w)) return 0.0;
  add_princ_account(r, s, w);
  // Stored after the account is added, which makes the account the last entry of the record.
  if (r.keep_details) store_details(r.deal, r.entries, detail);
  return result_of(r, s, w);
}

} // namespace

double cm_cdotest_calc_wavg_rate_with_tbl(cmop deal, int32_t groupno, int32_t type,
                                          const char *table, const char *key_col,
                                          const char *value_col, const char *ld_name,
                                          exprp exclude, void **detail) {
  double result = 0.0;
  cm_with_error_frame(
      deal,
      [&] {
        wavg_run r(deal, groupno, type, exclude, detail != nullptr);
        // The deal's own form keeps non-performing and equity assets, ignores the principal
        // account, has no substitute key and returns its average unrounded.
        if (type == CMO_CDOTEST_WAVG_OWN)
          r.s = {table, key_col, value_col, ld_name, nullptr, "CDI defined", 1, false, false, false};
        else if (!setup_of(type, r.s)) {
          // Leaves the lambda with the result still 0.0 if the error call comes back.
          cm_errdief(deal, CMO_ERRCHK_FATAL, kBadType, type);
          return;
        }
        result = run_wavg(r, detail);
      },
      [] {});
  return result;
}
