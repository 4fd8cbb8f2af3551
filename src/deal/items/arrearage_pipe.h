// Release of the pipeline that the run of a loan's arrears keeps on its arrears record
// (cmpiserv_arrearage, deal/items/pools.h): the entries of defaulted arrears awaiting their
// liquidation, one per month of the recovery lag.
#pragma once

#include "deal/record/deal.h"

struct cmpiserv_arrearage;

// Frees the record's arr_recov_lag + 1 pipeline entries and their vector and nulls it; the
// record stays. Nothing for a NULL record or one without a pipeline.
void cm_free_arrearage_pipe(cmop deal, cmpiserv_arrearage *arr);
