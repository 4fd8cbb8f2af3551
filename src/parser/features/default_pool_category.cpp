// The default pool category (see parser/features/default_pool_category.h).
#include "parser/features/default_pool_category.h"

#include <cstring>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "parser/driver/deal_header.h"
#include "parser/lexer/keywords.h"

// Chooses a pool category by two table lookups. The deal category indexes the first table
// directly, except for WL deals, whose first asset key is turned into its name and searched for in
// the second. Both indexes are range-checked before use, and a bad one is a fatal error with POOL
// as the fallback result.
const char CMO_MSG_DEFAULT_CAT_DEAL[] = "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown deal_category";
const char CMO_MSG_DEFAULT_CAT_ASSET[] = "CM_ASSIGN_DEFAULT_PI_CATEGORY: unknown assetback_type";

namespace {

enum : int8_t {
  POOL = 0,
  LOAN = 1,
  LEASE = 3,
  TRUST = 4,
  HIYLD = 5,
  RECEIV = 6,
  REF = 7,
  SWAP = 8
};
// Holds WL's place so that the entries after it stay aligned with their deal categories; WL is
// turned aside before the table is read.
constexpr int8_t kUnknown = -1;

// By deal category (cmo_category_list order); WL goes to the asset keys.
constexpr int8_t kByDealCategory[] = {
    POOL,     // AGENCY
    POOL,     // PRIVATE
    kUnknown, // WL: by asset key
    POOL,     // MBSPOOL
    SWAP,     // SWAP
    HIYLD,    // BOND
    REF,      // DEBENTURE
    LOAN,     // COVERED_BOND
    LOAN,     // AGENCY_CREDIT
    LOAN,     // AGENCY_CREDIT_INSURANCE
    LOAN,     // AGENCY_REPERFORMING
};

// The asset keys that do not give LOAN.
struct key_category {
  const char *key;
  int8_t category;
};
constexpr key_category kByAssetKey[] = {
    {"CREDITCARD", TRUST},
    {"FLOORPLAN", TRUST},
    {"EQUIPMENT", LEASE},
    {"AUTOLEASE", LEASE},
    {"AIRPLANE", LEASE},
    {"RECEIVABLES", RECEIV},
    {"HEALTHRECEIVABLES", RECEIV},
    {"AGRICULTURE", POOL},
    {"CLN", REF},
    {"CDO", HIYLD},
};

int8_t by_asset_key(const char *key) {
  for (const key_category &k : kByAssetKey)
    if (std::strcmp(k.key, key) == 0) return k.category;
  // Keys not listed, including ones added to the key list later, count as LOAN.
  return LOAN;
}

} // namespace

int8_t cm_assgn_default_pi_category(cmop deal) {
  const int32_t cat = deal->deal_category;
  // sizeof equals the number of entries only because each is one byte; a wider element type would
  // let the range check pass bad indexes.
  constexpr int32_t n = static_cast<int32_t>(sizeof kByDealCategory);
  if (cat < 0 || cat >= n) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEFAULT_CAT_DEAL);
    return POOL;
  }
  if (cat != CMO_CATEGORY_WL) return kByDealCategory[cat];
  const std::vector<int32_t> &keys = deal->hdr.asset_types;
  // A deal without asset types is treated as having key 0, the first name of the list.
  const int32_t key = keys.empty() ? 0 : keys.front();
  int32_t n_keys = 0;
  // The key list ends with a null entry, so its length is counted before the key may index it.
  while (cmo_assetkey_list[n_keys])
    ++n_keys;
  if (key < 0 || key >= n_keys) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DEFAULT_CAT_ASSET);
    return POOL;
  }
  return by_asset_key(cmo_assetkey_list[key]);
}
