// Issuers and industry groups of a group's assets, and their scores through MODIVSC.
#include "symbols/cdotests/diversity_score.h"

#include <algorithm>
#include <cstdio>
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
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "symbols/cdotests/cdo_test_assets.h"
#include "util/error_record.h"

namespace {

constexpr const char *kMissingItem = "failed to calc Moody's diversity score -- missing %s for loan (%s)";
constexpr const char *kOpenFailed = "failed to open moody's diversity score table (%s)";
constexpr const char *kMissingField = "bad Moody's diversity score table, missing field (%s)";
constexpr const char *kNotFound = "bad moody's diversity score table, entry not found (%f)";
constexpr const char *kReadFailed = "bad moody's diversity score table, failed to read";
constexpr const char *kMissingValue = "missing %s for %s = %f in %s table (%s)";
constexpr const char *kTable = "MODIVSC";
constexpr const char *kKeyCol = "AGG_UNIT_SCORE";
constexpr const char *kScoreCol = "DIVERSITY_SCORE";
constexpr int32_t kSeekKeyOrBelow = 6;
// Industry codes from here on are keyed by country, and may be tier 2.
constexpr int32_t kCountryCodes = 200;
// The industry whose score is halved above 1 when it has more than one issuer.
constexpr int32_t kHalvedIndustry = 233;

struct industry {
  int32_t code;
  std::string name;
  bool tier2;
  int32_t n_issuers = 0;
  double agg_units = 0.0;
  double score = 0.0;
};

struct issuer {
  int32_t code;
  std::string key;
  double balance = 0.0;
  size_t industry_at = 0; // index into the industry list, kept up to date on insertion
};

// The working lists of one call.
struct diversity_run {
  diversity_run(cmop d, int32_t g, int np, char **msg)
      : deal(d), groupno(g), include_np(np), errmsg(msg) {}
  cmop deal;
  int32_t groupno;
  int include_np;
  char **errmsg;
  std::vector<issuer> issuers;
  std::vector<industry> industries;
  double total = 0.0;
};

// One asset's fields.
struct asset_fields {
  int32_t code = 0;
  std::string industry_name;
  std::string key;
  bool tier2 = false;
};

void keep_message(diversity_run &r, const char *text, bool replace) {
  if (!r.errmsg || (*r.errmsg && !replace)) return;
  cmo_release(r.deal, *r.errmsg);
  *r.errmsg = cmo_copy_text(r.deal, text);
}

const char *formatted(cmop deal, const char *fmt, const char *a, const char *b) {
  char *buf = cm_thread_get_cmoerrp(deal)->msgbuf;
  std::snprintf(buf, CMO_MSGBUF_SIZE, fmt, a, b);
  return buf;
}

// A data problem of one asset: raised at MODERATE when the level asks for it, kept as the first
// message; the asset is not counted.
void asset_message(diversity_run &r, const char *item, const pool *pip) {
  std::string text = formatted(r.deal, kMissingItem, item, pip->pi_pnum);
  cm_graded_errdief(r.deal, CMO_ERRCHK_MODERATE, "%s", text.c_str());
  keep_message(r, text.c_str(), false);
}

// The asset's industry, issuer key and tier; false after its message.
bool read_asset(diversity_run &r, const pool *pip, asset_fields &a) {
  const cmo_loandata_item *industry_item = cm_cdotest_ld(r.deal, pip, -1, "INDUSTRY_MOODY");
  if (industry_item && industry_item->ld.ld_numeric)
    a.code = static_cast<int32_t>(industry_item->ld.ld_value + 1e-06);
  if (a.code == 0) {
    asset_message(r, "INDUSTRY_MOODY", pip);
    return false;
  }
  if (!cm_cdotest_ld_text(r.deal, pip, -1, "INDUSTRY_MOODY", a.industry_name))
    a.industry_name = std::to_string(a.code);
  std::string tier;
  a.tier2 = cm_cdotest_ld_text(r.deal, pip, -1, "TIER2FLAG", tier) && tier[0] == 'Y';
  const char *key_item = a.code < kCountryCodes ? "ISSUER_CODE" : "COUNTRY";
  if (a.code < kCountryCodes) a.tier2 = false;
  if (!cm_cdotest_ld_text(r.deal, pip, -1, key_item, a.key)) {
    asset_message(r, key_item, pip);
    return false;
  }
  return true;
}

bool is_equity(cmop deal, const pool *pip) {
  std::string type;
  return cm_cdotest_ld_text(deal, pip, -1, "ASSET_TYPE", type) &&
         strcasecmp(type.c_str(), "EQUITY") == 0;
}

// The industry group a new issuer joins, made when needed: past the smaller codes and, for an
// issuer that is not tier 2, past the tier-2 groups of its code; such an issuer joins the first
// ordinary group of its code, while a tier-2 issuer always forms a group of its own, named by
// its country.
size_t industry_of(diversity_run &r, const asset_fields &a) {
  std::vector<industry> &list = r.industries;
  size_t at = 0;
  while (at < list.size() && list[at].code < a.code) ++at;
  if (!a.tier2) {
    while (at < list.size() && list[at].code == a.code && list[at].tier2) ++at;
    if (at < list.size() && list[at].code == a.code) return at;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
              industry{a.code, a.tier2 ? a.key : a.industry_name, a.tier2});
  for (issuer &i : r.issuers)
    if (i.industry_at >= at) ++i.industry_at;
  return at;
}

// The issuer of the asset, made (after the last issuer of its code) when new.
issuer &issuer_of(diversity_run &r, const asset_fields &a) {
  std::vector<issuer> &list = r.issuers;
  size_t at = 0;
  for (; at < list.size() && list[at].code <= a.code; ++at)
    if (list[at].code == a.code && list[at].key == a.key) return list[at];
  const size_t group = industry_of(r, a);
  return *list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), issuer{a.code, a.key, 0.0, group});
}

void collect_assets(diversity_run &r) {
  for (pool *pip = r.deal->run.pools; pip; pip = pip->pi_next) {
    if (skip_asset_for_cdo_test(r.deal, pip, r.groupno, r.include_np)) continue;
    const double weight = cm_cdotest_balance(pip);
    if (is_equity(r.deal, pip)) continue;
    asset_fields a;
    if (!read_asset(r, pip, a)) continue;
    issuer_of(r, a).balance += weight;
    r.total += weight;
  }
}

void add_units(diversity_run &r) {
  const double average = r.total / static_cast<double>(r.issuers.size());
  for (issuer &i : r.issuers) {
    industry &g = r.industries[i.industry_at];
    g.n_issuers += 1;
    g.agg_units += std::clamp(i.balance / average, 0.0, 1.0);
  }
}

// A table problem ends the score: raised at SERIOUS when the level asks for it and handed back
// in place of any earlier message. Returns false.
bool table_failure(diversity_run &r, const char *text) {
  const std::string kept = text;
  cm_graded_errdief(r.deal, CMO_ERRCHK_SERIOUS, "%s", kept.c_str());
  keep_message(r, kept.c_str(), true);
  return false;
}

// The table's score for an aggregate unit score: the row keyed by it, else the row below it.
bool score_of(diversity_run &r, dpp dp, int32_t key_fld, int32_t score_fld, double agg,
              double &score) {
  char text[CMO_MSGBUF_SIZE];
  dp_seek_datapipe(dp, 0, 0);
  dp_set_double_field(dp, key_fld, agg);
  if (dp_seek_datapipe(dp, kSeekKeyOrBelow, key_fld) != 0) {
    std::snprintf(text, sizeof text, kNotFound, agg);
    return table_failure(r, text);
  }
  int32_t one_based = score_fld + 1;
  if (dp_alt_read_datapipe(dp, &one_based) != 0) return table_failure(r, kReadFailed);
  score = dp_double_field(dp, score_fld);
  if (score == DP_NA_DBL) {
    std::snprintf(text, sizeof text, kMissingValue, kScoreCol, kKeyCol, agg,
                  "Moody's diversity score table", kTable);
    return table_failure(r, text);
  }
  return true;
}

bool score_industries(diversity_run &r, double &sum) {
  char text[CMO_MSGBUF_SIZE];
  const std::string path = cm_cdotest_table_path(r.deal, kTable);
  dpp dp = setup_idl_dpp(r.deal, path.c_str());
  if (!dp) {
    std::snprintf(text, sizeof text, kOpenFailed, path.c_str());
    return table_failure(r, text);
  }
  const int32_t key_fld = dp_fldname_to_fldno(dp, kKeyCol);
  const int32_t score_fld = key_fld < 0 ? -1 : dp_fldname_to_fldno(dp, kScoreCol);
  if (key_fld < 0 || score_fld < 0) {
    std::snprintf(text, sizeof text, kMissingField, key_fld < 0 ? kKeyCol : kScoreCol);
    return table_failure(r, text);
  }
  for (industry &g : r.industries) {
    double s = 0.0;
    if (!score_of(r, dp, key_fld, score_fld, g.agg_units, s)) return false;
    if (g.n_issuers > 1 && g.code == kHalvedIndustry) s = (s - 1.0) / 2.0 + 1.0;
    g.score = s;
    sum += s;
  }
  return true;
}

template <typename T> T *vector_of(cmop deal, size_t n) {
  return cmo_alloc_vector<T>(deal, static_cast<int64_t>(std::max<size_t>(n, 1)));
}

// The detail record of a computed score, or NULL when it cannot be allocated.
void *detail_record(const diversity_run &r) {
  cmop deal = r.deal;
  auto *m = cmo_alloc_vector<cdotest_modiv>(deal, 1);
  if (!m) return nullptr;
  const size_t ni = r.issuers.size(), ng = r.industries.size();
  m->modiv_issuer_industry = vector_of<int32_t>(deal, ni);
  m->modiv_issuer_names = vector_of<char *>(deal, ni);
  m->modiv_issuer_balances = vector_of<double>(deal, ni);
  m->modiv_issuer_units = vector_of<double>(deal, ni);
  m->modiv_industry_codes = vector_of<int32_t>(deal, ng);
  m->modiv_industry_names = vector_of<char *>(deal, ng);
  m->modiv_industry_agg_units = vector_of<double>(deal, ng);
  m->modiv_industry_scores = vector_of<double>(deal, ng);
  void *record = m;
  if (!m->modiv_issuer_industry || !m->modiv_issuer_names || !m->modiv_issuer_balances ||
      !m->modiv_issuer_units || !m->modiv_industry_codes || !m->modiv_industry_names ||
      !m->modiv_industry_agg_units || !m->modiv_industry_scores) {
    cm_free_cdotest_modiv(deal, record);
    return nullptr;
  }
  const double average = r.total / static_cast<double>(ni);
  m->modiv_n_issuers = static_cast<int32_t>(ni);
  for (size_t k = 0; k < ni; ++k) {
    const issuer &i = r.issuers[k];
    m->modiv_issuer_industry[k] = i.code;
    m->modiv_issuer_names[k] = cmo_copy_text(deal, i.key.c_str());
    m->modiv_issuer_balances[k] = i.balance;
    m->modiv_issuer_units[k] = std::clamp(i.balance / average, 0.0, 1.0);
  }
  m->modiv_n_industries = static_cast<int32_t>(ng);
  for (size_t k = 0; k < ng; ++k) {
    const industry &g = r.industries[k];
    m->modiv_industry_codes[k] = g.code;
    m->modiv_industry_names[k] = cmo_copy_text(deal, g.name.c_str());
    m->modiv_industry_agg_units[k] = g.agg_units;
    m->modiv_industry_scores[k] = g.score;
  }
  return record;
}

} // namespace

double cm_moody_diversity_score(cmop deal, int32_t groupno, int include_np, char **errmsg,
                                void **detail) {
  if (errmsg) *errmsg = nullptr;
  double sum = 0.0;
  cm_with_error_frame(
      deal,
      [&] {
        diversity_run r(deal, groupno, include_np, errmsg);
        collect_assets(r);
        if (r.issuers.empty()) return;
        add_units(r);
        if (!score_industries(r, sum)) {
          sum = 0.0;
          return;
        }
        if (detail) *detail = detail_record(r);
      },
      [] {});
  return sum;
}
