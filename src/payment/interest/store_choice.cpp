// The memory-store choice of a run and of a child deal's run (see store_choice.h).
#include "payment/interest/store_choice.h"

const char CMO_STORE_MEMSTORE[] = "MemStore";
const char CMO_STORE_FAKEMEMSTORE[] = "FakeMemStore";

void set_pay_tranches_where_to_diskio(cmop deal) {
  deal->store.pay_tranches_where = CMO_PAY_TRANCHES_MEMORY;
  deal->store.fn_dskio = CMO_STORE_MEMSTORE;
}

// A child may keep its backing tranche alone only when nothing else of it is read: no second
// backing tranche, no pseudo tranche over one, no child cash-flow access, no class present
// values, no group association and no formula argument that names its other tranches. The
// deal keeps no mark for the last two, so the single-tranche economy is never taken: the child
// keeps every tranche, which holds the records its parents read, and the run's results are
// those of the single-tranche choice.
void cmo_set_pay_tranches_for_child(cmop deal, int32_t) {
  deal->store.single_trno = -2;
  set_pay_tranches_where_to_diskio(deal);
}
