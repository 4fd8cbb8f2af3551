// Collateral lines that name another deal (see parser/children/underlying_collat_line.h).
#include "parser/children/underlying_collat_line.h"

#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/dealrefs.h"
#include "deal/items/blocks.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/threads/thread_access.h"
#include "parser/children/override_asset_parse.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/collateral/partial_groups.h"
#include "parser/collateral/pool_basic_terms.h"
#include "util/calendar.h"

const char CMO_MSG_REREMIC_NEEDS_FIRSTPAY[] =
    "Re-remic deal %.200s with COLLAT_DETERMINATION_DAY=%d requires explicit "
    "USE_CHILD_FIRSTPAY_DATE %ld ";

namespace {

constexpr int32_t kKindLinkNow = 33;

// The first pay date a re-REMIC deal's children are expected to carry: the issue update month
// when the collateral is determined after the deal's pay day, else the month after, on the
// determination day.
int32_t expected_child_firstpay(const cmo *deal, int32_t determ_day) {
  const int32_t pay_day = deal->clock.first_paydate % 100;
  int32_t date = deal->clock.issue_cdu_date;
  if (determ_day <= pay_day) date = addmo_yyyymmdd(date, 1);
  return date / 100 * 100 + determ_day;
}

// The re-REMIC deal's clock against USE_CHILD_FIRSTPAY_DATE, an extended check. The clock record
// keeps only that USE_CHILD_FIRSTPAY_DATE was given, not its date, so a given one cannot be
// compared yet.
void check_clock(cmop deal) {
  const deal_clock_info &dci = deal->clock.dci;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED) || !dci.dci_collat_determination_day_given)
    return;
  const int32_t day = dci.dci_collat_determination_day;
  if (deal->hdr.use_child_firstpay_date) {
    cm_not_supported(deal, "Comparing USE_CHILD_FIRSTPAY_DATE of re-remic deal",
                     deal->deal_name.c_str());
    return;
  }
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_REREMIC_NEEDS_FIRSTPAY,
                    deal->deal_name.c_str(), day,
                    static_cast<long>(expected_child_firstpay(deal, day)));
}

bool seeks_collat_assumption(const cmo *deal) {
  return deal->seek_collat_assumption == 2 || deal->seek_collat_assumption == 3;
}

bool paid_down(const cmo *deal) {
  const int32_t p = deal->clock.paiddown_cdu_date;
  return p != 0 && p <= deal->clock.latest_cdu_date;
}

// A "CFMAX 0." line (its tranche paid down) is skipped when the caller ignores paid-down
// collateral, when the deal parses itself only, and in a child whose update dates are fixed.
bool cfmax_skip(const cmo *deal, const pool *pip) {
  if (pip->pi_cftype32_val != CMO_CFMAX_PAID_DOWN_MARK) return false;
  if (deal->alteropt && deal->alteropt->alto_ignore_paiddown_collat) return true;
  if (deal->topdeal_only == 1) return true;
  return deal->parent && deal->clock.cdu_dates_determined && !seeks_collat_assumption(deal);
}

bool outside_partial_groups(const cmo *deal, const pool *pip) {
  return cm_partial_groups_in_force(deal) && pip->pi_groupno != 0 &&
         !cm_group_in_partial_groups_list(deal, pip->pi_groupno);
}

// The names of the line: the long forms where the short fields carry the "@" mark.
const char *child_name(const pool *pip) {
  return pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum;
}
const char *tranche_name(const pool *pip) {
  return pip->pi_pooltype_long ? pip->pi_pooltype_long : pip->pi_pooltype;
}

} // namespace

int32_t cm_is_import_dealname(const cmo *deal, const char *name) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_IMPORT && dv->dv_import_deal &&
        std::strcmp(dv->dv_import_deal, name) == 0)
      return 1;
  return 0;
}

cm_underlying_mode cm_underlying_cmo_mode(cmop deal, pool *pip) {
  if (pip->pi_cftype32_val == CMO_CFMAX_PAID_DOWN_MARK &&
      cm_is_import_dealname(deal, child_name(pip)))
    pip->pi_cftype32_val = 0.0;
  if (cfmax_skip(deal, pip) || paid_down(deal) || outside_partial_groups(deal, pip))
    return CM_UNDERLYING_SKIP;
  return deal->topdeal_only == 1 ? CM_UNDERLYING_TOPDEAL_ONLY : CM_UNDERLYING_PARSE;
}

namespace {

constexpr double kWholeTrancheNoFace = 1e-21; // a whole-tranche line of a deal parsed alone

// A deal that parses itself only skips its collateral for itself and its ancestors (unless it
// seeks its collateral assumption); its whole-tranche lines hold nothing.
void mark_topdeal_only(cmop deal, pool *pip) {
  if (!seeks_collat_assumption(deal))
    for (cmop d = deal; d; d = d->parent) d->coll.collat_skipped = 1;
  if (pip->pi_origbal < 0.0) pip->pi_origbal = kWholeTrancheNoFace;
}

// The caller's callback may take over a line that carries none of FULL, MEGA and GIANT; a line
// it takes over in the parse mode is skipped.
cm_underlying_mode offer_to_parse_fcn(cmop deal, pool *pip, cm_underlying_mode mode) {
  const cmo *top = cm_thread_get_matriarch_cmop(deal);
  if (mode == CM_UNDERLYING_SKIP || pip->pi_mega || !top->altu ||
      !top->altu->altu_override_asset_parse_fcn)
    return mode;
  const int32_t answer = cm_call_override_asset_parse_fcn(deal, pip, mode);
  return mode == CM_UNDERLYING_PARSE && answer ? CM_UNDERLYING_SKIP : mode;
}

// The first collateral tranche the deal made for the group, of a collateral kind.
const tranche *group_collat_tranche(cmop deal, int32_t groupno) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const bool kind = t->t_kind == CMO_TK_COLLATERAL || t->t_kind == CMO_TK_XRS_GROUP ||
                      t->t_kind >= CMO_TK_COLLAT_NET;
    const block *b = kind ? cm_made_collat_block(deal, t) : nullptr;
    if (b && b->blk_groupno == groupno) return t;
  }
  return nullptr;
}

// The face a placeholder of the group may take: from an update file, the group's current
// balance (its weighted-average pool's face at its factor), or the balance of the group's
// collateral tranche when the deal makes them; from the deal file, the deal's amount for a
// whole-tranche line; else none.
double placeholder_amount(cmop deal, const pool *pip, const group *g) {
  if (deal->parse_status == CMO_PARSE_UPDATE_FILE) {
    if (deal->make_collat_tranche) {
      const tranche *t = group_collat_tranche(deal, pip->pi_groupno);
      return t ? t->t_bal : 0.0;
    }
    const pool *w = g ? g->gp_wavg_pip : nullptr;
    return w ? w->pi_origbal * w->pi_factor : 0.0;
  }
  return pip->pi_origbal < 0.0 ? deal->hdr.deal_amount : 0.0;
}

bool not_paid_down_yet(const cmo *deal) {
  const int32_t p = deal->clock.paiddown_cdu_date;
  return p == 0 || deal->clock.latest_cdu_date < p;
}

// A placeholder without terms of its own gets a one-month life; the group's first skipped
// placeholder takes the group's amount as its face, the later ones none.
void fill_placeholder_terms(cmop deal, pool *pip, group *g, cm_underlying_mode mode) {
  const double amount = placeholder_amount(deal, pip, g);
  pip->pi_factor = pip->pi_origbal == 0.0 ? 0.0 : 1.0;
  if (amount > 0.0 && mode == CM_UNDERLYING_SKIP && g) {
    if (!g->placeholder_given) {
      pip->pi_origbal = amount;
      g->placeholder_given = 1;
    } else {
      pip->pi_origbal = 0.0;
      pip->pi_factor = 0.0;
    }
  }
  pip->pi_curbal = pip->pi_origbal;
  pip->pi_lifeterm = pip->pi_remterm = pip->pi_origterm = 1;
}

// The line stays a pool whose child is never parsed: it counts in its group, keeps the skip
// mark, and a paid-down "CFMAX 0." line holds nothing.
void make_placeholder(cmop deal, pool *pip, cm_underlying_mode mode) {
  const bool cfmax = cfmax_skip(deal, pip);
  group *g = cmo_update_group_from_pip(deal, pip);
  pip->pi_cmop = nullptr;
  pip->pi_cmop_override = 1;
  if (cfmax) {
    pip->pi_curbal = pip->pi_wac = pip->pi_factor = 0.0;
    pip->pi_lifeterm = pip->pi_remterm = pip->pi_origterm = 0;
    return;
  }
  if (deal->parse_status == CMO_PARSE_DEAL_FILE && !deal->paid_down_date)
    pip->pi_curbal = pip->pi_origbal;
  const bool has_terms = pip->pi_origterm > 0;
  if (!has_terms && not_paid_down_yet(deal) && !cm_pool_taken_over_by_parse_fcn(deal, pip))
    fill_placeholder_terms(deal, pip, g, mode);
}

} // namespace

void process_underlying_cmo(cmop deal, pool *pip, int32_t link_now) {
  check_clock(deal);
  // The override check and a placeholder read the line's group, which its caller would make
  // only after the line is decided.
  cm_setup_group(deal, pip->pi_groupno);
  cm_underlying_mode mode = cm_underlying_cmo_mode(deal, pip);
  if (mode == CM_UNDERLYING_TOPDEAL_ONLY) mark_topdeal_only(deal, pip);
  mode = offer_to_parse_fcn(deal, pip, mode);
  if (mode == CM_UNDERLYING_PARSE) {
    cm_addto_dealref(deal, child_name(pip), tranche_name(pip), pip,
                     link_now ? kKindLinkNow : DEALREF_KIND_COLLAT);
    return;
  }
  make_placeholder(deal, pip, mode);
}
