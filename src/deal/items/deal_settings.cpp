// Release of the formulas the deal settings own (see deal/items/deal_settings.h).
#include "deal/items/deal_settings.h"

cmo_settings_fields::~cmo_settings_fields() {
  free_expr_unlink(inflate_bp_servfee.expr);
  free_expr_unlink(inflate_per_unit_servfee.expr);
  free_expr_unlink(tranche_paid_down_when_default);
}
