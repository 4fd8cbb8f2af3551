// The IDX file name of a deal (see idx_file_name.h).
#include "parser/reference/idx_file_name.h"

#include <cctype>

#include "util/alloc.h"
#include "util/paths.h"

namespace {

// Positions in cmo_category_list and cmo_assetkey_list that the default name depends on.
constexpr int32_t kCategoryWl = 2;
constexpr int32_t kCategorySwap = 4;
constexpr int32_t kCategoryDebenture = 6;
constexpr int32_t kAssetWl = 0;

struct prefix_row {
  const char *prefix;
  const char *name;
};

// The row order is free, because no prefix here begins another. Prefixes must be upper case, as
// cm_default_idx_fn upper-cases the deal name before the look-up.
constexpr prefix_row kWholeLoanTable[] = {
    {"PHM", "PHM"}, {"NMB", "PHM"}, {"SASI", "PHM"}, {"RFC", "RFC"}, {"CWF", "CWF"},
    {"CWC", "CWF"}, {"RAS", "CWF"}, {"INM", "CWF"},  {"GEC", "GEC"}, {"CMF", "CMF"},
    {"SMS", "SMS"}, {"PNC", "SMS"}, {"RYL", "RYL"},  {"SAX", "RYL"}, {"PWM", "RYL"},
    {"SMA", "RYL"}, {"CAP", "CAP"}, {"LMF", "CAP"},  {"CMC", "CAP"},
};

constexpr prefix_row kGeneralTable[] = {
    {"GTMH", "GTMH"}, {"MLMH", "GTMH"}, {"FNM", "FNM"}, {"GNM", "GNM"},
};

constexpr const char *kDefaultName = "POR";

// The first row whose prefix starts the name decides, so a name starting with "NMB" gives "PHM".
template <size_t N> std::string by_prefix(const prefix_row (&table)[N], const std::string &name) {
  for (const prefix_row &row : table)
    if (name.starts_with(row.prefix)) return row.name;
  return kDefaultName;
}

std::string upper(std::string text) {
  // toupper is undefined for negative values, so each char is widened through unsigned char first.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

} // namespace

std::string cm_default_idx_fn(cmop deal) {
  const int32_t category = deal->deal_category;
  // Returned before upper() is applied, so these names keep the deal's own letter case.
  if (category == kCategorySwap || category == kCategoryDebenture) return deal->deal_name;
  const uint8_t series = deal->hdr.agency_series;
  // The agency series is tested before either table, so it overrides whatever the name's prefix
  // would give.
  if (series == 1 || series == 2) return "FHL";
  if (series == 3) return "FHLG";
  const std::string name = upper(deal->deal_name);
  const std::vector<int32_t> &assets = deal->hdr.asset_types;
  // The empty test must precede front(). A deal without asset types falls through to the general
  // table.
  if (category == kCategoryWl && !assets.empty() && assets.front() == kAssetWl)
    return by_prefix(kWholeLoanTable, name);
  return by_prefix(kGeneralTable, name);
}

std::string cm_get_idx_fn(cmop deal) {
  // A null pointer and an empty string both count as not set.
  if (deal->idx_filename && *deal->idx_filename) return deal->idx_filename;
  if (deal->define.idxfile_name) return *deal->define.idxfile_name;
  return cm_default_idx_fn(deal);
}

std::string cm_idx_file_path(cmop deal) { return cm_idx_file_path_of(deal, cm_get_idx_fn(deal)); }

std::string cm_idx_file_path_of(cmop deal, const std::string &base) {
  char **directory = deal->idx_directory && *deal->idx_directory ? &deal->idx_directory
                                                                  : &deal->cdu_dir;
  char *path = orvexsys_make_filename(directory, base.c_str(), "IDX", nullptr, 0, 0, &deal->ctx);
  // Copied before the buffer is freed; a null path becomes an empty string.
  std::string result = path ? path : "";
  orvexsys_free(path, 0, &deal->ctx);
  return result;
}
