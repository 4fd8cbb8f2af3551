// The CLASS record and the class builder: one class of the deal's class trees, read from a
// CLASS record (number, name, class keywords, members, support parts) or built by other parsers
// from a name and a list of members (the automatic class tree, one-block ground classes).
//
// Record syntax (the dispatcher has consumed the keyword CLASS):
//   CLASS [#number] name [class keywords] = member member ... [, support parts]
// A member is a block or an already declared class, optionally negated ("-", SWAP and DEBENTURE
// deals only) or preceded by a percentage "(pct) [PCT] [OF]"; ".. name" takes every block of
// the deal's block list after the previous block up to the named one.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_CLASS_AUTO_TREE[];
extern const char CMO_MSG_CLASS_DUPLICATED[];      // class
extern const char CMO_MSG_CLASS_NO_MISMATCH[];     // given number, class, record's number
extern const char CMO_MSG_CLASS_NO_TWICE[];        // class
extern const char CMO_MSG_CLASS_UNDECLARED[];      // class, member
extern const char CMO_MSG_CLASS_UNKNOWN_KEYWORD[]; // rest of the record
extern const char CMO_MSG_CLASS_NOT_FOUND[];       // name (get_classblk with must)

// Builds one class and returns it (NULL when an error was taken and the class was not made).
// With a NULL name the CLASS record at the cursor is read (the dispatcher's call; the other
// arguments 0). With a name the class is named by it (blanks and double quotes dropped), no
// keywords or support parts are read, and the members are the nnames item names, else the
// nblocknos blocks by number, else the member list at the cursor.
classp pars_class(cmop deal, const char *name, int32_t nnames, const char *const *names,
                  int32_t nblocknos, const int32_t *blocknos);

// Resolves a member name as a class and as a tranche or block ("name" or "name#n"). When both
// match, prefer_block keeps the block. 3 with the class, 2 with the block, 0 when nothing
// matches (with `must` set, the fatal "Not a previously declared Class or Block: %s").
int32_t get_classblk(cmop deal, const char *name, classp *cls, blkp *blk, int prefer_block,
                     int must);

// Appends the subclass to the class: the subclass itself, its original balance, and all the
// blocks under it (so class_nblocks counts blocks through every level).
void cm_pars_class_add_one_subclass(cmop deal, classp c, classp sub);

// The dispatcher's CLASS handler: reads the record with pars_class. Returns 0.
int cm_pars_class_record(cmop deal, int32_t rectype);
