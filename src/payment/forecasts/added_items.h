// Items a caller adds to a parsed deal (request 236): a super-senior DRF_SUPER_SEN_X tranche,
// paid right after the deal's senior management expense, and a subordinate DRF_SUB expense,
// paid right after its subordinate management expense. Each item is written as deal-language
// text and read by the ordinary parsers, gets a pay-rule section of its own, and is hooked into
// every rule that pays the management expense by an inserted xDRF_ADDLX pay record that runs
// the item's rules. One call removes everything added after parsing, in the child deals too.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/added_entities.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// The descriptions that mark the management expenses (exact comparison).
extern const char CMO_ADDLX_SEN_MGT[]; // "SEN_MGT"
extern const char CMO_ADDLX_SUB_MGT[]; // "SUB_MGT"

// The waterfall-report tag of the records made for inserted xDRF_ADDLX records: their from
// list belongs to the record of the rule they follow.
constexpr int32_t CMO_WTRAP_TAG_ADDLX = 24;

// Adds an item of `kind` (CMO_ADDLX_*) named `name` inside an error frame of its own. Returns
// the new tranche or expense number, 1 when `name` is NULL and the item could be added, or 0
// with the reason in `message` (a refusal, or the message of an error raised inside). Items made
// with a name count against altu_max_n_addl_items.
int32_t cm_add_addl_item(cmop deal, int32_t kind, const char *name, std::string *message);

// The two creations (errors are raised; refusals come back as 0 with the message).
int32_t cm_add_addl_tranche_DRF_SUPER_SEN_X(cmop deal, const char *name, std::string *message);
int32_t cm_add_addl_expense_DRF_SUB(cmop deal, const char *name, std::string *message);

// Rebuilds the deal's block, tranche and class vectors and its tranche ring after items were
// added or removed, and copies the highest group, tranche and block numbers into the deal's own
// public handle. The handle's per-tranche arrays are the interface's: it releases them before
// the change and fills them again after it, so that they never hold fewer entries than the
// handle's tranche number says.
void cm_update_cmo_ocmo_after_addl_item_change(cmop deal);

// The item counts of a deal at some moment: items numbered above them were made later.
struct cmo_item_counts {
  int32_t ntranches = 0;
  int32_t nblocks = 0;
  int32_t max_expno = 0;
  int16_t nclasses = 0;
};

// Frees every tranche, block, expense and class numbered above the counts (a PSEUDO class also
// leaves the vector of pseudo classes) and sets the deal's counts back to them.
void cm_free_items_above(cmop deal, const cmo_item_counts &kept);

// Takes the item's inserted xDRF_ADDLX pay records, with their report records, out of every rule.
void cm_remove_payrules_of_addlx(cmop deal, const cmo_addlx *item);

// Hooks the item into every rule that pays the management expense of `description`: in each
// rule of each section, after the first EXPENSE pay record without the CLASS modifier that
// names an expense so described.
void cm_add_payrule_CMOPRA_DRF_SUPER_SEN_X(cmop deal, cmo_addlx *item);
void cm_add_payrule_CMOPRA_EXPENSE_DRF_SUB(cmop deal, cmo_addlx *item);

// Inserts an xDRF_ADDLX pay record for the item right after `after`, with a waterfall-report
// record of its own when `after` has one.
void cm_insert_drf_addlx_payrule(cmop deal, cmo_addlx *item, prp *after);

// Removes everything added after parsing: the added groups, tranches, blocks, expenses and
// classes, the inserted pay records with their report records and the item records, in the deal
// and in every child deal. A deal without added items is left as it is.
void cm_remove_all_addl_entity(cmop deal);

// Removes every xDRF_ADDLX pay record of every rule of every section, then the report records
// of that tag.
void cm_remove_payrules_CMOPRA_DRF_ADDLX(cmop deal);
