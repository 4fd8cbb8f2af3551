// The LOOKUP function of format expressions: tables opened once per handle and kept on its
// lookup stack, searched by a key field for a result field, with a default text or a catch-all
// record keyed "*".
#include <cstring>

#include "datapipe/dp_internal.h"
#include "datapipe/typed_fields.h"
#include "expr/parseval.h"

namespace {

// The table path: a bare name is taken from the directory of the format or data file.
char *table_path(dpp dp, const char *table) {
  const char *base = dp->fmt_kind == DP_FMT_FILE ? dp->fmtfn : dp->fmt_kind == DP_FMT_IN_DATA ? dp->datafn : nullptr;
  const char *slash = base ? std::strrchr(base, '/') : nullptr;
  if (std::strchr(table, '/') || !slash) return dp_strdup(dp, table);
  const auto dir = static_cast<int32_t>(slash - base + 1);
  const auto n = static_cast<int32_t>(std::strlen(table));
  char *path = static_cast<char *>(dp_malloc(dp, dir + n + 1));
  std::memcpy(path, base, static_cast<size_t>(dir));
  std::memcpy(path + dir, table, static_cast<size_t>(n) + 1);
  return path;
}

} // namespace

// Finds a table on the stack, opening and pushing it when absent and `open` is set.
dpp dp_get_dpstack(dpp dp, const char *name, dpstack **stack, int32_t open) {
  for (dpstack *s = *stack; s; s = s->next)
    if (std::strcmp(s->name, name) == 0) return s->table;
  if (!open) return nullptr;
  dpp t = dp_open_datapipe_orvexsysp(name, DP_READ, name, DP_FMT_IN_DATA, dp->msgfcn, dp->msgarg, &dp->ctx);
  if (!t) dp_errdie_fmt(dp, "ERROR: can't open datapipe file \"%s\"", name);
  auto *s = static_cast<dpstack *>(dp_malloc(dp, sizeof(dpstack)));
  s->name = dp_strdup(dp, name);
  s->table = t;
  s->next = *stack;
  *stack = s;
  if (dp->load_lookup && dp_load_all_data_in_cache(t) != 0)
    dp_errdie_fmt(dp, "ERROR: failed to load data from datapipe file \"%s\"", name);
  return t;
}

double dp_fcn_lookup(dpp dp, dp_expr_t expr, const char *table, const char *keyfld,
                     const char *resfld, const char *key, const char *dflt) {
  if (!table) dp_errdie(dp, "ERROR: (null) 1st arg in LOOKUP()");
  if (!keyfld) dp_errdie(dp, "ERROR: (null) 2nd arg in LOOKUP()");
  if (!resfld) dp_errdie(dp, "ERROR: (null) 3rd arg in LOOKUP()");
  if (!key) dp_errdie(dp, "ERROR: (null) 4th arg in LOOKUP()");
  char *path = table_path(dp, table);
  try {
    dpp t = dp_get_dpstack(dp, path, &dp->lookups, 1);
    const int32_t kf = dp_fldname_to_fldno(t, keyfld);
    if (kf < 0) dp_errdie_fmt(dp, "ERROR: table \"%s\" does not have field \"%s\"", path, keyfld);
    const int32_t rf = dp_fldname_to_fldno(t, resfld);
    if (rf < 0) dp_errdie_fmt(dp, "ERROR: table \"%s\" does not have field \"%s\"", path, resfld);
    double result = 0;
    if (!dp_seek_text_key(t, kf, key)) {
      if (dflt) {
        result = parseval_qword2num(expr, dflt, 1);
        dp_strfree(dp, &path);
        return result;
      }
      if (!dp_seek_text_key(t, kf, "*"))
        dp_errdie_fmt(dp, "ERROR: can't find \"%s\" in table \"%s\" field \"%s\"", key, path, keyfld);
    }
    if (dp_read_datapipe(t) != 0) dp_errdie_fmt(dp, "ERROR: failed to read file \"%s\"", path);
    result = dp_dataval_to_dblval(t, &t->vals[rf], expr);
    dp_strfree(dp, &path);
    return result;
  } catch (const dp_jump &) {
    dp_strfree(dp, &path);
    throw;
  }
}

void dp_free_dpstack(dpp dp, dpstack **slot) {
  while (*slot) {
    dpstack *s = *slot;
    *slot = s->next;
    dp_close_datapipe(&s->table);
    dp_strfree(dp, &s->name);
    dp_free(dp, s, sizeof(dpstack));
  }
}
