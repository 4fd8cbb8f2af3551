// The clean-up list of a payment-rule record: the blocks a concurrent rule pays last, one node
// each (next, and an allocated word holding the block number), drawn from the deal's context.
#pragma once

struct cmo;
struct prp;

// Frees the record's clean-up list and leaves it empty.
void free_prp_cleanup(cmo *deal, prp *record);
