/*
 * Turns the caller's chain of schedules into deal-language text, one schedule per call. Between
 * calls the deal's state holds the chain and a cursor; each call checks the record at the cursor,
 * replaces the merge text with it and moves on.
 */
#include "api/instruct/schedule_writer.h"

#include <cstdio>
#include <cstring>

#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_state.h"
#include "api/instruct/instruct_text.h"
#include "deal/errors/errdie.h"
#include "parser/driver/deal_header_fields.h"

const char CMO_MSG_INSTRUCT_SCHED_EMPTY[] =
    "Parsing record in memory. INSTRUCT schedule need at least one element for schedule. %s";

void cm_write_1sched(const INSTRUCT_SCHED_INFO &s, std::string &out) {
  cm_instruct_printf(out, "\nSCHEDULE \"%.20s\" ", s.isa_name);
  if (static_cast<uint8_t>(s.isa_values_ok)) out += "\nVALUES OK";
  if (static_cast<uint8_t>(s.isa_declare)) out += "\nDECLARE";
  if (static_cast<uint8_t>(s.isa_trigger)) out += "\nTRIGGER";
  for (int32_t i = 0; i < s.isa_n; ++i)
    cm_instruct_printf(out, "\n%ld %.9f", static_cast<long>(s.isa_dates[i]), s.isa_values[i]);
  out += "\n999999";
}

int cm_wrmem_one_schedule(cmop deal, std::string &merge) {
  cm_instruct_state &state = cm_instruct_state_of(deal);
  auto *sched = static_cast<INSTRUCT_SCHED_INFO *>(state.instruct_cursor);
  // A null pending chain marks the first call. At the end of a chain only the cursor is null, so
  // the callback is not asked again: a chain of two schedules returns 0, 0, then 1.
  if (!state.instruct_pending) {
    cm_instruct_swap swap(deal);
    state.instruct_kind = INSTRUCT_SCHEDULES;
    INSTRUCT_SCHED_INFO *chain = nullptr;
    auto fcn = reinterpret_cast<ocmo_instruct_sched_fcn>(deal->instruct_fcns[CMO_INSTRUCT_SCHED_FCN]);
    fcn(swap.handle(), &chain);
    state.instruct_pending = chain;
    sched = chain;
  }
  if (!sched) {
    cm_instruct_release_state(deal);
    return 1;
  }
  if (sched->isa_n < 1 || !sched->isa_dates || !sched->isa_values) {
    char msg[200];
    // The name field may fill its array without a terminating NUL, hence the bounded copy. The
    // message is built before the release, which frees the record that the name comes from.
    const std::string name(sched->isa_name, strnlen(sched->isa_name, sizeof sched->isa_name));
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_SCHED_EMPTY, name.c_str());
    // The chain is released before the error leaves: nothing else would release it.
    cm_instruct_release_state(deal);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
    return 1;
  }
  merge.clear();
  cm_write_1sched(*sched, merge);
  state.instruct_cursor = sched->isa_next;
  return 0;
}
