// The loan-data part of a pool cluster: the members' values of the loan-data items the deal
// requires at the highest level (3), summed by each item's clustering code (the GRP_CALC code of
// the asset-information table) and packed into the representative's loan data.
//
// Code 0 keeps the first member's value, 1 (SUM) adds the values, 2 (WAVG) adds them times the
// balance weight w and the representative gets that sum over the weights. A kept value carries
// the member's text and date; a summed one starts from 0. Both run only when the deal at the
// top of the tree has a public handle. The clustering keys each such item by its text, so the
// members of a cluster share their texts.
#pragma once

#include "collateral/clustering/pool_accumulator.h"
#include "deal/items/loan_data_values.h"

// The value part of a loan-data value (number, date, text) without its forecast data; nothing
// without a source.
void cm_cpy_loandata_short(cmop deal, cmo_loandata *to, const cmo_loandata *from);
// Adds the member's loan-data values with its balance weight w.
void cm_cluster_accum_pclp_loandata(cmop deal, const pool *pip, pclp acc, double w);
// Packs the summed values into the representative's loan data.
void cm_cluster_waccum_loandata(cmop deal, pclp acc, pool *rep);

struct cluster_strid;
// True for the item of that name number that clusters are made on (required at level 3).
bool cm_cluster_loandata_item(const cmo *deal, int32_t number);
// The cluster key of the pool's value of the item: the id of its text, 0 for a number or none.
int32_t cm_cluster_loandata_id(cmop deal, cluster_strid &table, const pool *pip, int32_t number);
