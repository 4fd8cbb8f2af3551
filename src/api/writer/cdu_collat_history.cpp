// The collateral cash-flow history of an update file (see api/writer/cdu_collat_history.h).
#include "api/writer/cdu_collat_history.h"

#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/records/miscvars_record.h"

namespace {

// A vector and how its periods are read: a flow vector's history starts at period 0, a
// balance vector's at period -1 (its period 0 is its own slot).
struct history_vector {
  const char *name;
  const double *v;
  bool balance;
};

// The value of period p: its own slot for a projection period, else its history slot.
double value_at(const cmo *deal, const history_vector &h, int32_t p) {
  const bool history = h.balance ? p < 0 : p < 1;
  return h.v[history ? deal->vect_len + CMO_MISCVAR_HIST_OFFSET - p : p];
}

// The periods known, up to n: the history ends at the first history slot holding exactly 0.
int32_t known_periods(const cmo *deal, const history_vector &h, int32_t current, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = current - i;
    const bool history = h.balance ? p < 0 : p < 1;
    if (history && value_at(deal, h, p) == 0.0) return i;
  }
  return n;
}

void write_vector(cdu_write_state &w, const std::string &head, const history_vector &h,
                  int32_t n) {
  if (!h.v) return;
  const int32_t current = w.deal->clock.collatper;
  const int32_t count = known_periods(w.deal, h, current, n);
  std::string line = cdu_format(" MISCVARS COLLAT_CF %s %s [%d]", head.c_str(), h.name, count);
  for (int32_t i = 0; i < count; ++i) line += cdu_format(" %.2f", value_at(w.deal, h, current - i));
  w.out.put(line + "\n");
}

bool written_group(const group &g) {
  return g.gp_kind != CMO_GROUP_PNOTE && g.gp_kind != CMO_GROUP_PNOTE_MAIN &&
         g.gp_kind != CMO_GROUP_PNOTE_TRUST && g.gp_kind != CMO_GROUP_XRS &&
         g.gp_kind != CMO_GROUP_XRS_WACIO;
}

void group_vectors(cdu_write_state &w, int32_t g, const group &gp, const OCMO_WCDUMISC &m,
                   int32_t n) {
  const std::string entity = cm_entity_name(w.deal, CMO_ENTITY_GROUP, g);
  const group_run &r = gp.run;
  const mb &b = r.gp_mb;
  const bool interest = !(g == 0 && m.wcdumisc_interest_written);
  const bool cashflow = !(g == 0 && m.wcdumisc_total_written);
  const history_vector before_gate[] = {
      {"GP_vbondvals", r.GP_vbondvals, true},
      {"GP_vexcessintcash", r.GP_vexcessintcash, false},
      {"GP_vservcash", r.GP_vservcash, false},
      {"GP_vnegam", r.GP_vnegam, false},
      {"GP_vdraws", r.GP_vdraws, false},
      {"MB_vprincipal", b.mb_vprincipal, false},
      {"MB_vinterest", interest ? b.mb_vinterest : nullptr, false},
      {"MB_voptimalinterest", b.mb_voptimalinterest, false},
      {"MB_vcashflow", cashflow ? b.mb_vcashflow : nullptr, false},
      {"MB_vbalance", b.mb_vbalance, true},
      {"MB_vschedprincipal", b.mb_vschedprincipal, false},
      {"MB_vlossprincipal", b.mb_vlossprincipal, false},
      {"MB_vrecovprincipal", b.mb_vrecovprincipal, false},
      {"MB_vlossinterest", b.mb_vlossinterest, false},
      {"MB_vprepaypenalty", b.mb_vprepaypenalty, false},
      {"MB_vprepaypenalty_points", b.mb_vprepaypenalty_points, false},
      {"MB_vdraws", b.mb_vdraws, false},
      {"MB_vservfeeamt", b.mb_vservfeeamt, false},
  };
  for (const history_vector &h : before_gate) write_vector(w, entity, h, n);
  w.out.put("ifdef #_CMOVER_3.1d1 _\n");
  write_vector(w, entity, {"MB_vdefaultamt", b.mb_vdefaultamt, false}, n);
  write_vector(w, entity, {"MB_vdeferint", b.mb_vdeferint, false}, n);
}

// The COLLAT variables that a LAGVAR() or LAGVAR_ACCUM() formula looks back on, other than
// LOANVAL ones: the reader takes back the values of COLLAT variables only.
void lagged_variables(cdu_write_state &w, int32_t n) {
  cmop deal = w.deal;
  for (const definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (!dv->symvar_lagged || dv->kind != CMO_DEFVAR_COLLAT || dv->subkind == CMO_COLLAT_LOANVAL)
      continue;
    if (!cm_group_at(deal, dv->group)) {
      cm_group_errdieno(deal, dv->group);
      return;
    }
    const symvar *sv = cm_symvar_entry(deal, dv->symvar_slot);
    if (!sv) continue;
    const std::string head = cm_entity_name(deal, CMO_ENTITY_GROUP, dv->group) + " DEFINEVAR";
    write_vector(w, head, {sv->sv_name.c_str(), dv->vvals, false}, n);
  }
}

} // namespace

void ocmo_write_miscvars_collatcf(cdu_write_state &w, const OCMO_WCDUMISC &m) {
  const int32_t n = cm_collat_cf_history_len(w.deal);
  if (n <= 1) return;
  for (int32_t g = 0; g <= w.deal->top_groupno; ++g) {
    const group *gp = cm_group_at(w.deal, g);
    if (gp && written_group(*gp)) group_vectors(w, g, *gp, m, n);
  }
  lagged_variables(w, n);
  w.out.put("!\n");
}
