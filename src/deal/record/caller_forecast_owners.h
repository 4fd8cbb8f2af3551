// Ownership of the caller-driven forecast records by the deal record: the account holdbacks of
// the collateral groups (payment/holdbacks/holdback_tree.h), the list of reset forecasts and the
// query record of what a reset forecast may modify (payment/forecasts/), the CCP holdback of an
// optional redemption (payment/holdbacks/) and the ledger-transfer forecast (payment/forecasts/).
// The payment layer makes
// them through the additional-info requests and hands in their release with them, so that the
// deal layer frees records it does not know (the teardown's "forecasts and amendments" stage,
// or the deal's destructor). Their fields are kept out of the deal record's header, which
// nearly every file includes.
#pragma once

#include <memory>

struct cm_holdback_slots;
struct cmodrfp;
struct cmodrfqp;
struct cmoccphbp;
struct cmo_ledger_xferp;

// The release a record was made with; a record is always stored with its release.
template <typename T> struct cm_layer_release {
  void (*release)(T *record) = nullptr;
  void operator()(T *record) const { release(record); }
};

using cm_holdback_slots_owner =
    std::unique_ptr<cm_holdback_slots, cm_layer_release<cm_holdback_slots>>;
// The head of the list; its release frees the whole list, each entry with what it owns.
using cmodrfp_owner = std::unique_ptr<cmodrfp, cm_layer_release<cmodrfp>>;
using cmodrfqp_owner = std::unique_ptr<cmodrfqp, cm_layer_release<cmodrfqp>>;
// Each frees its snapshot, buffers and caller-record copies with it.
using cmoccphbp_owner = std::unique_ptr<cmoccphbp, cm_layer_release<cmoccphbp>>;
using cmo_ledger_xferp_owner =
    std::unique_ptr<cmo_ledger_xferp, cm_layer_release<cmo_ledger_xferp>>;
