/*
 * Builds the parse driver's handler table by copying the built-in one and replacing five writer
 * slots and one record slot, and registers the two hooks through which lower layers call into this
 * one. The two steps are independent: fetching the table does not install the hooks.
 */
#include "api/instruct/instruct_install.h"

#include "api/instruct/body_writer.h"
#include "api/instruct/index_callback.h"
#include "api/instruct/instruct_state.h"
#include "api/instruct/pool_writer.h"
#include "api/instruct/schedule_writer.h"
#include "api/instruct/tranche_writer.h"
#include "api/instruct/update_writer.h"
#include "collateral/agencypools/mbspool_record.h"
#include "deal/record/teardown_hooks.h"
#include "payment/interest/index_values.h"

namespace {

cm_drive_slots make_slots() {
  cm_drive_slots s = cm_drive_builtin_slots();
  s.wrmem_cdi_body = &cm_wrmem_cdi_body;
  s.wrmem_cdu_body = &cm_wrmem_cdu_body;
  s.wrmem_tranches = &cm_wrmem_tranches;
  s.wrmem_one_schedule = &cm_wrmem_one_schedule;
  s.wrmem_one_pool = &cm_wrmem_one_pool;
  // A deal of one agency pool has an MBSPOOL record in place of its collateral section.
  s.record[CMO_RT_MBSPOOL] = &cm_pars_mbspool_record;
  return s;
}

} // namespace

const cm_drive_slots &cm_instruct_drive_slots() {
  // A local static is initialized once, even when several threads make the first call together.
  static const cm_drive_slots slots = make_slots();
  return slots;
}

void cm_install_instruct_services() {
  cm_set_instruct_index_hook(&cm_instruct_index_value);
  cm_set_instruct_release_hook(&cm_instruct_release_state);
}
