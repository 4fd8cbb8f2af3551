// The bond calculator record a bond-data deal prices its bonds in: one per deal, over the
// deal's bond-data work vectors.
#pragma once

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"

struct bd;

// A deal made from bond data (master kind 6): its pools are bonds, projected and priced in the
// deal's bond calculator record.
inline bool cm_is_bond_data_deal(cmop deal) { return deal->master_kind == CMO_MASTER_KIND_BOND; }

// The deal's bond calculator record, made on first use. Its 17 vectors are those of the deal's
// bond-data work record (made or resized here to the deal's period capacity + 21 entries);
// bd_balance stays NULL. A new record is zero-filled: its user sets it up (bd__init). NULL
// when the memory cannot be had.
bd *cm_deal_bd(cmop deal);
