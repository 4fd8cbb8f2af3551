// Issuers' deal lists. A list file sits in the data directory, or two levels above it when the
// directory is a monthly one (its path holds the as-of period); each line names a deal and its
// series key, "!" lines are comments.
#include "pooldata/requests/deal_lists.h"

#include <cstdio>
#include <cstring>

#include "pooldata/files/file_names.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/pipe/pool_connection.h"
#include "util/case_files.h"
#include "util/text.h"

namespace {

constexpr int kLinePiece = 100; // lines are read in chunks of at most 99 characters

std::string list_file_name(const mpl *m, const char *issuer) {
  const std::string file = std::string(issuer) + "DEALS.LST";
  if (!m->mpl_data_path) return file;
  char period[16];
  const long yymm = (m->mpl_asof_date / 100) % 10000;
  std::snprintf(period, sizeof period, "%4.4ld", yymm);
  const std::string path = m->mpl_data_path;
  if (path.find(period) != std::string::npos) return path + "/../../" + file;
  return path + "/" + file;
}

void add_error(mpl *m, const std::string &line) { mpl_add_msg(m, line.c_str()); }

} // namespace

int32_t find_cross_ref(const char *text, const std::vector<std::string> &keys) {
  const char *t = ltrncstr(text);
  int32_t best = -1;
  size_t best_len = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string &k = keys[i];
    if (k.size() > best_len && std::strncmp(t, k.c_str(), k.size()) == 0) {
      best = static_cast<int32_t>(i);
      best_len = k.size();
    }
  }
  return best;
}

int32_t get_deal_list(const char *issuer, mpl *m, std::vector<std::string> &names,
                      std::vector<std::string> &keys) {
  // The issuer becomes part of a file name: it must not lead the open elsewhere.
  if (!pool_plain_file_part(issuer)) {
    add_error(m, mpl_format("ERROR: issuer (%s) is not a plain file name\n", issuer));
    return 1;
  }
  const std::string name = list_file_name(m, issuer);
  FILE *f = locase_fopen(name.c_str(), "r");
  if (!f) {
    add_error(m, mpl_format("ERROR: issuer %s: can't open file %s of lists of deals and series\n",
                            issuer, name.c_str()));
    return 1;
  }
  names.clear();
  keys.clear();
  char line[kLinePiece];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '!') continue;
    char deal[kLinePiece], key[kLinePiece];
    // A line of fewer than two words names no pair and is passed over.
    if (std::sscanf(line, "%99s %99s", deal, key) != 2) continue;
    names.emplace_back(deal);
    keys.emplace_back(key);
    if (static_cast<int32_t>(names.size()) >= MAX_DEALS_TO_SERIES) {
      add_error(m, mpl_format("ERROR: file %s has too many combinations.  Change the maximum, "
                              "MAX_DEALS_TO_SERIES", name.c_str()));
      std::fclose(f);
      return 1;
    }
  }
  std::fclose(f);
  return 0;
}

int32_t get_deal_from_series(mpl *m, deal_list_cache &cache, const char *issuer,
                             const char *series, std::string &result) {
  if (!cache.loaded) {
    if (get_deal_list(issuer, m, cache.names, cache.keys) != 0) {
      cache.names.clear();
      cache.keys.clear();
      return 1;
    }
    cache.loaded = true;
  }
  const int32_t i = find_cross_ref(series, cache.keys);
  result = i >= 0 ? cache.names[static_cast<size_t>(i)] : std::string();
  return 0;
}
