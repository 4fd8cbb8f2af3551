// The loan data store: the named values of each loan (commercial operating figures,
// identifiers, tenant and industry names and the like).
//
// The values of one list are collected in the environment's buffer (one per environment, so one
// per worker slot) and packed into the loan when the list ends: one block of entries with a
// vector from name number (deal/items/loandata_requests.h) to entry. Items added later go to the
// loan's extended list behind the last packed entry; loans without a packed block and property
// lists keep their items in a linked list. Texts are interned in the deal's loan-data string
// table. The slot reader of the buffer reads the record and lives with the list reader
// (parser/features/loan_data_list.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "deal/items/loan_data_values.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Names longer than this are stored by reference in a packed block.
constexpr int32_t CMO_LD_INLINE_NAME_MAX = 40;

// The bytes an entry of a packed block takes by the store's layout: inline, 28 + name + 1
// rounded up to 4; by reference (names of 4 or more characters when the settings optimise loan
// data access) 35; a name over 40 characters by reference in a 72-byte entry.
int32_t cm_loandata_packed_entry_size(int32_t namelen, bool optimize);
// The bytes a linked-list entry takes: 29 + name for names of up to 40 characters, else 69.
int32_t cm_loandata_list_entry_size(int32_t namelen);

// The environment whose buffer the calling thread fills (the deal allocation always gives one).
cmoenv *cm_loandata_envp(cmop deal);
// Grows the buffer's per-name vectors to the deal's name count: new slots -1 and, at EXTENDED
// level, new line bytes 0.
void cm_extend_cmoenv_tmpbuff_v_hash_to_loandata_offset(cmop deal);
// Starts a new list: the per-name vectors grown when needed, every slot -1, every line byte 0.
void cmo_init_tmpbuff_loandatap(cmop deal);
// When the capacity is below used + extra, both slot vectors grow to capacity + extra.
void cmo_extend_tmpbuff_loandata_vects(cmop deal, int32_t used, int32_t extra);
// Copies the loan's packed entries into the buffer (*nslots slots in use, updated). Without
// another deal an entry goes to its name's slot or a new one; with one (the deal the block was
// built in) the name is looked up by its text in this deal and always takes a new slot; a name
// this deal lacks is the fatal "COPY_PI_LOANDATA_TO_TMPBUFF: internal error ". With `release`
// the loan's packed block is given up afterwards.
void cm_copy_pi_loandata_to_tmpbuff(cmop deal, pool *pip, pi_internal *block, int release,
                                    int32_t *nslots, cmop other);
// A free slot for the name number at the end of the buffer, zeroed; the count raised.
cmo_loandata *cm_new_tmpbuff_slot(cmop deal, int32_t number, int32_t *nslots);
// Packs the buffer's first `nslots` slots into the pool.
void cm_make_pi_loandata_vects(cmop deal, pool *pip, int32_t nslots);

// The entry of that name in the list at *head, appended when missing; NULL when the deal has no
// required names and `required_only` is set.
cmo_loandata_item *cm_set_to_linked_list_loandatap(cmop deal, int required_only, const char *name,
                                                   cmo_loandata_item **head);
// A new entry of that name in the loan's extended list (the name registered when new).
cmo_loandata_item *cmo_addto_pi_loandata_ext_list(cmop deal, pool *pip, const char *name);
// Removes the first entry of that name from the loan's lists (never a packed entry): 1 when one
// was removed.
int cmo_remove_from_pi_loandata_ext_list(cmop deal, pool *pip, const char *name);
// The loan's entry of the name number (-1: look the name up) or name; NULL when there is none.
cmo_loandata_item *cmo_find_pi_loandatap(cmop deal, const pool *pip, int32_t number,
                                         const char *name);

// The interned copy of the text in the deal's loan-data string table.
const char *cm_intern_loandata_text(cmop deal, std::string_view text);

// Releases the packed block of an internal block: the name vector, the block (the pool's
// loan-attribute list head cleared when it pointed at it) and the counts. The extended list
// stays.
void cmopiinternal_free_v_loandata(cmop deal, pool *pip, pi_internal *block);
// Releases one list entry with its name and forecast data, and nulls the slot.
void cm_free_loandata(cmop deal, cmo_loandata_item *&item);
// Releases a whole list and nulls its head.
void cm_free_loandata_list(cmop deal, cmo_loandata_item *&head);
// What an internal block holds of the loan's data: the packed block, the extended list and the
// unique identifiers.
void cm_free_pi_loandata(cmop deal, pool *pip, pi_internal *block);
// The loan-attribute record's list, unless it is the packed block (released with that).
void cm_free_la_loandata(cmop deal, const pool *pip, loanattr *la);
