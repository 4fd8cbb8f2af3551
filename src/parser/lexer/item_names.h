// Item names of the deal language: the encoding of names longer than the 20-character name field
// (a CRC text and a kept or dropped full copy), the reader of names from the record text with
// its checks, the copies that keep long copies owned correctly, the look-ups from a name to a
// tranche, class, credit enhancement, group or schedule, the tranche#n block notation, the
// group check of START_GROUP_RULES sections and the class of a tranche.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/items/group_record.h"

// Keep modes of a long name: 0 refuse it, 1 keep a full copy the field owns, 2 keep the CRC only.
enum : int32_t { CMO_KEEP_NONE = 0, CMO_KEEP_COPY = 1, CMO_KEEP_CRC = 2 };

// The name field of a payment-rule argument and the long copy the argument owns (the field may
// share another field's copy instead).
struct cmo_pra_name {
  cmo_itemname pra_name;
  char *pra_owned_longname = nullptr;
};

// The seven-digit CRC text of the bytes: CRC-32/BZIP2, five bits a digit, least significant
// first, digits 0-9 then A-V. `out` takes 8 bytes.
void cm_longname_crc_text(const char *bytes, int32_t len, char out[8]);

// Stores the long form of the len characters of name in the field; keep 1 keeps a copy the field
// owns, any other value the CRC only. 1 (nothing stored) when the long form with a pointer does
// not fit `size` characters, else 0.
int32_t cm_embed_longname_in_shortname(cmop deal, cmo_itemname *field, int32_t size,
                                       const char *name, int32_t len, int32_t keep);
// Writes prefix and name joined as a plain name when they fit `size` characters (0); else with
// keep 0 writes nothing (1), with keep set embeds the joined text (the embedding's result).
int32_t cm_glue_itemname(cmop deal, cmo_itemname *field, int32_t size, int32_t keep,
                         const char *prefix, const char *name);
// The first character of the name that an item name may not hold, or 0.
char cm_not_allowed_char_in_item_name(const char *name, int brackets_ok);

// Reads an item name at the cursor into the field (the caller has freed the field's long copy).
// Passing the field's own text as the label selects loan-identifier mode: the label becomes
// "LOANID" and "(" and "!" do not end the name.
void cm_pars_item_name(cmop deal, cmo_itemname *field, int32_t max, int32_t keep,
                       const char *label);
// Tranche names with their wrappers' limits and labels.
void cm_pars_trname(cmop deal, cmo_itemname *field);
void cm_pars_tmp_trname(cmop deal);
void cm_pars_Xtrname(cmop deal, cmo_itemname *field);
void cm_pars_pra_trname(cmop deal, cmo_pra_name *pra, const char *label);
// Copies a name field; a long-form source is shared, or with dup the destination gets a copy of
// its own.
void cm_trname_cpy(cmop deal, cmo_itemname *dst, const cmo_itemname *src, int dup);
void cm_pra_trname_cpy(cmop deal, cmo_pra_name *pra, const cmo_itemname *src);

// Look-ups by name: the first record whose name matches, else NULL (or -1).
trp get_tranche_trp_choice(cmop deal, const char *name);
credp get_credit_credp_choice(cmop deal, const char *name);
classp get_class_classp_choice(cmop deal, const char *name);
int32_t get_group_int_choice(cmop deal, const char *name);
// Schedule and tranche numbers: -1001 for no name, -1002 when not available; a tranche name is
// upper-cased and stripped of trailing blanks in place, RESID gives 0.
int32_t get_sched_int_choice(cmop deal, const char *name);
int32_t get_tranche_int_choice(cmop deal, char *name);

// The number after the first "#" of a block name (0 without one); with cut a NUL replaces "#".
int32_t trblkname_ith_bpct(char *name, int cut);
// Resolves "tranche" or "tranche#n" for a function kind (1 and 74 block functions, 2 tranche
// functions): a block or tranche number. The suffix is cut off the name. A negative kind is
// quiet: -1 instead of the error.
int32_t trblkname_trno_blockno(cmop deal, char *name, int32_t kind);
// The group check of START_GROUP_RULES sections for the tranche's blocks (only the position-th
// when position is above 0).
void cmo_start_group_rules_qa(cmop deal, trp tranche, int32_t position);

// The class a tranche belongs to: a class tranche's own class, else the class of its least-support
// block (two or more blocks) or of its first block. With walk_all set the tranche's bond and
// EXCHANGE blocks that count for credit support are walked, and a block's class replaces the
// result when the class support matrix says it supports the result's class. Without a guess the
// first such block's class is taken, and failing all, the first block's class. NULL for a
// tranche without blocks.
classp cm_get_class_of_tranche(cmop deal, trp tranche, int walk_all);
