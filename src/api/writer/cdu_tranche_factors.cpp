// The tranche factor section and the reported deal balance of the update-file writer.
//
// The section is written in the form this library's update-file reader reads back: the
// heading comments, then a TRANCHE FACTOR record whose lines name each tranche in double quotes,
// closed by a "!" line. (A heading alone, " Tranche Factors:", would be read as a TRANCHE
// declaration, and the lines without the record would be unknown records.)
#include "api/writer/cdu_tranche_factors.h"

#include <cstring>
#include <string>

#include "collateral/conversion/deal_balance_blocks.h"
#include "deal/items/lookups.h"

namespace {

constexpr double kZeroBalance = 0.0005;

const char *tranche_name(const tranche &t) { return cm_longname(&t.t_name); }

// The tranches in number order from the first reported one: tranche 0 only when it has blocks.
template <class F> void each_tranche(cmop deal, F &&f) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno > 0 || t->t_nblocks > 0) f(*t);
}

} // namespace

double cm_wcdu_reported_factor(const tranche &t) {
  if (t.t_rep_balance > 0.0)
    return t.t_origbal >= kZeroBalance ? t.t_rep_balance / t.t_origbal : t.t_rep_balance;
  if (t.t_alt_factor > 0.0 || t.t_rep_coupon != 0.0) return t.t_alt_factor;
  return -1.0;
}

bool cm_wcdu_tranche_reported(const tranche &t) {
  const size_t n = std::strlen(t.t_cusip);
  if (n <= 8 || t.t_cusip[0] == '?' || std::strcmp(t.t_cusip, "XXXXXXXXX") == 0) return false;
  return cm_wcdu_reported_factor(t) >= 0.0;
}

void ocmo_write_cdu_tfac(cdu_write_state &w) {
  if (w.legend.forecast) return;
  const bool wide = cm_wcdu_wide_category(w.h->ocmo_deal_category);
  int32_t force = 0;
  bool headed = false;
  each_tranche(w.deal, [&](const tranche &t) {
    w.ask(cdu_format("TR_FORCE_REPORT:%d", t.t_trno), &force);
    if (!cm_wcdu_tranche_reported(t) && !force) return;
    const double factor = cm_wcdu_reported_factor(t);
    const bool amount = t.t_origbal < kZeroBalance;
    if (!headed) {
      headed = true;
      w.out.put("! Tranche Factors:\n");
      w.out.put("! Name     CUSIP           Coupon         Factor\n");
      w.out.put(" TRANCHE FACTOR\n");
    }
    const std::string name = std::string("\"") + tranche_name(t) + "\"";
    const char *marker = amount && factor >= 0.00005 && wide ? "AMT" : "";
    w.out.putf(" %-6s %9s %15.9f %s %15.12f\n", name.c_str(), t.t_cusip, t.t_rep_coupon, marker,
               factor);
  });
  if (headed) w.out.put("!\n");
  w.ask("TRANCHE_ADDLPMT_INFO:", w.out.fp);
}

double ocmo_write_cdu_reported_deal_bal(cdu_write_state &w) {
  const bool wide = cm_wcdu_wide_category(w.h->ocmo_deal_category);
  double sum = 0.0;
  each_tranche(w.deal, [&](const tranche &t) {
    if (t.t_kind != CMO_TK_ORDINARY || !cm_wcdu_tranche_reported(t)) return;
    bool contributes = false;
    for (const trblk *l = t.t_blocks; l && !contributes; l = l->next)
      contributes = l->blk && cm_blk_contribute_to_dealbal(w.deal, l->blk, 0);
    if (!contributes) return;
    const double factor = cm_wcdu_reported_factor(t);
    if (wide && t.t_origbal < kZeroBalance && factor != 0.0) sum += factor;
    else sum += t.t_origbal * factor;
  });
  return sum;
}
