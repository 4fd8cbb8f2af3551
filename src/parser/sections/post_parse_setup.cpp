// The set-up steps around the parse of a deal (see parser/sections/post_parse_setup.h).
#include "parser/sections/post_parse_setup.h"

#include <cmath>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/definevar.h"
#include "deal/items/combine_exchanges.h"
#include "deal/items/exchanges.h"
#include "parser/sections/excess_capacity.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/items/tolerances.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/tolerance_values.h"
#include "parser/records/miscvars_record.h"

const char CMO_MSG_EXCESS_CAPACITY_MISMATCH[] =
    "Value of ORIG_EXCESS_CAPACITY (%f) does not match EXCESS_CAPACITY (%f) at pricing";
const char CMO_MSG_STARTBAL_EXPR_MISSING[] = "pb_cdu_startbal_toptkn unexpectedly missing";
const char CMO_DEFAULT_RAMP_1[] =
    "RAMP 0 RAMP 12 6 RAMP 13 9.5 RAMP 25 13.5 RAMP 193 37 RAMP 121 43";
const char CMO_DEFAULT_RAMP_2[] = "RAMP 14 9 8 RAMP 4 6 RAMP 13 4 RAMP 19 1.5 RAMP 25 0";

namespace {

// Bit of cmo_coll_value_flags: the deal defines a variable named EXCESS_CAPACITY.
constexpr uint32_t kDefinesExcessCapacity = 0x20;
// The factor an update file's STARTBAL_EXPR leaves until the start balance is known.
constexpr double kStartbalMarker = 1.234e-22;
// An EXPORT store query: the value stored for the date, 0 when none is.
constexpr double kExportQuery = -1e20;

// Puts the deal clock's current period and date back on every way out.
class clock_restore {
public:
  // Takes the period and date at construction, so the object has to be made before either of them
  // is changed.
  explicit clock_restore(cmop deal) : deal_(deal), per_(deal->curper), date_(deal->curdate) {}
  ~clock_restore() {
    deal_->curper = per_;
    deal_->curdate = date_;
  }
  // A copy would write the same two fields back a second time, at the end of its own lifetime.
  clock_restore(const clock_restore &) = delete;
  clock_restore &operator=(const clock_restore &) = delete;

private:
  cmop deal_;
  int32_t per_;
  int32_t date_;
};

// The deal is opened for pricing as of its settlement, top level, with its collateral parsed,
// with a collateral tranche and without the PREPRICING_REREMIC setting.
bool excess_capacity_checked(cmop deal) {
  if (deal->parent || deal->pars_skip_collat || !deal->make_collat_tranche) return false;
  if (deal->open_mode != 0 && deal->open_mode != 5) return false;
  if (deal->cmo_settle_fallback == 1 || deal->cmo_portstr_mark == 1) return false;
  // A deal without this record counts as having the setting off.
  return !(deal->cmo_altercollatp && deal->cmo_altercollatp->altc_prepricing_reremic);
}

void set_start_factor(cmop deal, blkp b) {
  // Sets both factors of one block from its expression. When the expression is missing and the
  // error routine returns, the block keeps the factors it had.
  if (!b->blk_cdu_startbal_expr) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STARTBAL_EXPR_MISSING);
    return;
  }
  const double value = cm_eval_expr(deal, b->blk_cdu_startbal_expr);
  // A value of 250,000 on an original balance of 1,000,000 gives 0.25. The zero test avoids the
  // division for a block without an original balance.
  const double factor = b->blk_origbal != 0.0 ? value / b->blk_origbal : 0.0;
  b->blk_factor = b->blk_upd_factor = factor;
}

bool deal_tree_has_reverse_mortgage(cmop deal) {
  // Starting from the matriarch lets a child deal see the flag of the deals ahead of it in the
  // tree. A deal without one starts at itself.
  for (cmop d = deal->matriarch ? deal->matriarch : deal; d; d = d->next_in_tree)
    if (d->pseudo.cmo_has_reverse_mortgage) return true;
  return false;
}

// An EXPORT variable without a value stored for the date stores its formula's value, which its
// symbol variable takes.
void eval_export(cmop deal, definevar *dv, int32_t date) {
  // The first call only asks. A nonzero answer means the date already has its value, and neither
  // the formula nor the symbol variable is touched.
  if (cm_fill_export_val_for_cdu(deal, dv, date, kExportQuery) != 0.0) return;
  double value = cm_eval_expr(deal, dv->formula);
  // The result of the storing call replaces the formula's value, so the symbol variable gets what
  // the store returned, which need not be the raw result.
  value = cm_fill_export_val_for_cdu(deal, dv, date, value);
  if (symvar *sv = dv->symvar_slot > 0 ? cm_symvar_entry(deal, dv->symvar_slot) : nullptr)
    sv->sv_value = sv->sv_init_value = sv->sv_update_value = value;
}

} // namespace

void cm_generic_instr_setup(cmop deal) {
  cm_not_supported(deal, "Generic instrument builder", "ocmo_make_struct");
}

void cm_drive_excess_capacity(cmop deal) {
  // These two gates belong to the driver stage only: a direct call of cm_validate_excess_capacity
  // skips them but still passes through excess_capacity_checked.
  if (!(deal->cmo_coll_value_flags & kDefinesExcessCapacity)) return;
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  cm_validate_excess_capacity(deal);
}

void cm_validate_excess_capacity(cmop deal) {
  if (!excess_capacity_checked(deal)) return;
  // A variable the deal lacks reads as 0 and is still compared. With no original variable and a
  // current value of 8 the difference is 8, which a tolerance of 5 reports.
  const double orig = cm_get_excess_capacity(deal, CMO_EXCESS_CAPACITY_ORIG);
  const double cur = cm_get_excess_capacity(deal, CMO_EXCESS_CAPACITY_CURRENT);
  cm_check_excess_capacity_values(deal, orig, cur);
}

int cm_check_excess_capacity_values(cmop deal, double orig, double cur) {
  const cmo_tolerance *tol = deal->tol.cmo_tolerances[CMO_TOL_ORIG_EXCESS_CAPACITY];
  const double tolerance =
      tol ? cm_tolerance_val(deal, tol) : deal->tol.cmo_tolerance_defaults[CMO_TOL_ORIG_EXCESS_CAPACITY];
  // A difference equal to the tolerance passes: with 5, the values 100 and 105 agree, while 100
  // and 105.01 do not. A NaN on either side fails the comparison and is reported as a mismatch.
  if (std::fabs(orig - cur) <= tolerance) return 0;
  cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_EXCESS_CAPACITY_MISMATCH, orig, cur);
  return 1;
}

void cm_drive_block_start_balances(cmop deal) {
  // The marker is compared exactly, so a factor that had gone through rounding arithmetic would
  // not be recognised. Blocks with the override are evaluated again at each call.
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_factor == kStartbalMarker || b->blk_cdu_startbal_override) set_start_factor(deal, b);
}

void cm_build_generalized_exhanges(cmop deal) {
  cmo_items &it = deal->items;
  // This count is an upper bound, since it includes the root class and classes without an
  // exchange. With 2 kept exchanges and 3 top classes, one the root and one without an exchange, 6
  // slots are allocated and 3 are filled. No line here writes the closing null, so the unused
  // slots must come from the allocator as null.
  int32_t n = it.cmo_ntop_classes;
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next)
    if (x->xd_kind != CMO_EXCHANGE_REFI) ++n;
  if (n == 0) return;
  cmo_exchange **v = cmo_alloc_vector<cmo_exchange *>(deal, n + 1);
  if (!v) return;
  // The old vector goes only after the new one exists, so a failed allocation leaves the deal with
  // the vector it had.
  cmo_release(deal, deal->pseudo.cmo_vexchanges);
  deal->pseudo.cmo_vexchanges = v;
  int32_t k = 0;
  for (cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next)
    if (x->xd_kind != CMO_EXCHANGE_REFI) v[k++] = x;
  // The walk stops at the first null entry even when the count is higher.
  for (int32_t i = 0; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i) {
    const classp c = it.cmo_vtop_classes[i];
    if (c == it.cmo_root_classp) continue;
    if (cmo_exchange *x = cm_get_exchange_from_combine_class(deal, c)) v[k++] = x;
  }
}

void cm_setup_default_ramps(cmop deal) {
  if (!deal_tree_has_reverse_mortgage(deal)) return;
  cm_not_supported(deal, "DEFINE PREPAY PPC curve parser", "cm_pars_prepay_ppcp");
}

void cm_drive_eval_constant_eop(cmop deal) {
  const cmo_pseudo_fields &p = deal->pseudo;
  if (p.cmo_has_constant_definevars || p.cmo_has_export_definevars)
    cm_eval_constant_EOP_definevars(deal);
}

void cm_eval_constant_EOP_definevars(cmop deal) {
  clock_restore restore(deal);
  const int32_t date = deal->clock.latest_cdu_date;
  // Both clock fields are moved before the loop because the formulas are evaluated against the
  // deal's current period and date.
  deal->curdate = date;
  deal->curper = cm_deal_paydate_to_curper(deal, date);
  for (definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (!dv->formula) continue;
    if (dv->kind == CMO_DEFVAR_CONSTANT) {
      // The value is stored before the formula is freed. The null pointer then makes a later pass
      // skip this variable at the test above.
      dv->value = cm_eval_expr(deal, dv->formula);
      free_expr_unlink(dv->formula);
      dv->formula = nullptr;
    } else if (dv->kind == CMO_DEFVAR_EXPORT) {
      // An EXPORT variable keeps its formula, so a later run with another update date can evaluate
      // it again.
      eval_export(deal, dv, date);
    }
  }
}
