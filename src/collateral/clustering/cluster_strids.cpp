// The string numbering of the cluster keys (see collateral/clustering/cluster_strids.h).
#include "collateral/clustering/cluster_strids.h"

#include <cstdio>

#include "deal/errors/graded_errors.h"

// Turns a text, or a pair of vectors reduced to a text of their changes, into a small integer by
// looking it up in a caller-owned table that grows by one entry per new text. The vector path ends
// in the string path, so both share one numbering and one limit.
const char CM_MSG_CLUSTER_STRID_LIMIT[] = "Limit on # of strings exceeded - %d";

namespace {

constexpr int32_t kMaxStrings = 99999;
constexpr size_t kVectDescStop = 330; // no further change is described past this length
constexpr size_t kVectDescMax = 350;

std::string loosened(const char *text) {
  std::string out;
  for (const char *c = text; *c; ++c) {
    // A leading run also shrinks to one blank but is not removed: "  a  b " becomes " a b".
    if (*c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(*c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void append(std::string &desc, const char *format, int32_t pos, int32_t type, double value) {
  char part[96];
  std::snprintf(part, sizeof part, format, pos, type, value);
  desc += part;
  if (desc.size() > kVectDescMax) desc.resize(kVectDescMax);
}

} // namespace

void cm_init_cluster_strid(cluster_strid &table) { table.ids.clear(); }

int32_t cm_cluster_strid(cmop deal, cluster_strid &table, const char *text, int32_t loose) {
  if (!text) return 0;
  std::string key = loose ? loosened(text) : std::string(text);
  auto found = table.ids.find(key);
  if (found != table.ids.end()) return found->second;
  const int32_t n = static_cast<int32_t>(table.ids.size());
  // The size is read before the insert, so ids end at 99999; if the error call returns, the new
  // text gets 0, like no text.
  if (n >= kMaxStrings) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CM_MSG_CLUSTER_STRID_LIMIT, n);
    return 0;
  }
  table.ids.emplace(std::move(key), n + 1);
  return n + 1;
}

int32_t cm_cluster_vectid(cmop deal, cluster_strid &table, const double *values,
                          const int32_t *types, int32_t n) {
  // Entry 0 is read whatever `n` is, so a vector that is present needs at least one entry.
  int32_t type = types ? types[0] : 0;
  double value = values ? values[0] : 0.0;
  std::string desc;
  // Type 2 and value 5.5 give "025.5000"; a change to 6 at position 3 then adds "326".
  append(desc, "%d%d%0.4f", 0, type, value);
  for (int32_t i = 1; i < n && desc.size() < kVectDescStop; ++i) {
    const int32_t t = types ? types[i] : 0;
    const double v = values ? values[i] : 0.0;
    // A NaN never equals the value before it.
    const bool changed = (types && t != type) || (values && !(v == value));
    if (!changed) continue;
    type = t;
    value = v;
    append(desc, "%d%d%g", i, type, value);
  }
  return cm_cluster_strid(deal, table, desc.c_str(), 0);
}
