// Record look-ups by number (schedules, classes, blocks, tranches), the reader of the full name
// behind an item-name field, and the membership tests over the class tree and the collateral
// group tree: class in class, block in class, group in group, and the expansion of a class into
// the tranche numbers under it.
//
// None of these allocates. A number that names no record ends the run through the error routine;
// a test whose error reporter returns without a record (its quiet mode) answers 0.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/items/group_record.h"

// The record with that number; a miss raises "<FUNCTION>: ..., <item># not found (<number>)".
// They return NULL only when the error is taken by a trap.
schedp cmo_schedno_p(cmop deal, int32_t number);
classp cmo_classno_p(cmop deal, int32_t number);
blkp cmo_blockno_p(cmop deal, int32_t number);
trp cmo_trancheno_p(cmop deal, int32_t number);

// The full name behind a long-form field ("@", text, NUL, "@" and a set pointer), else the
// field's own text. Never fails.
const char *cm_longname(const cmo_itemname *field);

// The class of that number through the class vector when it exists, else the list; a number
// outside 1 to the class count goes to the class error reporter (NULL when it returns).
classp cm_resolve_classno(cmop deal, int32_t number);
// The group of that number, or NULL outside 0 to the highest group number or without a record.
group *cm_group_at(const cmo *deal, int32_t number);
// The group of that number; outside 0 to the highest group number, or without a record, the
// group error reporter (NULL when it returns).
group *cm_resolve_groupno(cmop deal, int32_t number);

// 1 when class A lies in class B (B itself, or below it); against the root class, A's
// in-root-tree flag.
int cm_class_is_in_class(cmop deal, int32_t a, int32_t b);
// 1 when the block is a direct member of the class (sub-classes are not searched).
int cm_block_is_in_class(cmop deal, int32_t blockno, int32_t classno);
// 1 when group A lies in group B; with the look-through flag a subset group B also contains what
// its constituent groups contain.
int cm_group_is_in_groupX(cmop deal, int32_t a, int32_t b, int lookthrough);

// Appends the numbers of the tranches under class K at *cursor (advancing it), descending at
// most `levels` sub-class levels, writing at most `room` numbers; with `select` set only blocks of
// bond or EXCHANGE tranches that are not excluded from credit support count, and excluded
// sub-classes are skipped. Only consecutive repeats of a tranche are suppressed. Returns 1 when
// the tranches could not all be listed: the room ran out, here or inside a sub-class, or the
// levels ran out above a class that still has sub-classes (nothing but tranche numbers is ever
// written); else 0.
int cm_expand_class_to_tranches(cmop deal, classp k, int32_t **cursor, int32_t levels,
                                int32_t room, int select);

struct pool;
// 1 when the pool belongs to the group at the collateral period (negative: no period, so
// exclusions do not apply). Membership formulas and exclusions are evaluated through the
// expression evaluation wrappers. Pools whose subset list is not set up are tested against the
// group's constituent groups directly.
int cm_pool_is_in_group_collatper(cmop deal, pool *pip, int32_t groupno, int32_t collatper);

// Traversal guard of deal-tree walks in thread mode: a worker's guard record borrows `n` levels
// from the deal's own environment (waiting until enough are free) and gives them back. Both do
// nothing without worker threads and for the deal environment's own record.
void cm_traverse_get_recursion_slots(cmop deal, cmo_traverse_guard *guard, int32_t n);
void cm_traverse_release_recursion_slots(cmop deal, cmo_traverse_guard *guard);

// 1 when the block belongs to the collateral group: group 0 holds every block, every group the
// blocks of its own number; a SUBSET or ground group holds nothing more, any other group also the
// blocks of its sub-groups (searched in list order, depth first). An unknown group number raises
// "can't find GROUP# %d " (0 when the error comes back).
int cm_block_is_in_group(cmop deal, blkp block, int32_t groupno);
