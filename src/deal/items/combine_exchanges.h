// The exchange a COMBINE_CLASSES class stands for: its own tranches (the left-hand side)
// exchangeable against the tranches of the classes it combines (the right-hand side), each with
// its share, the exchange kind, and the extended checks of the pair. The record is built on the
// first request and kept on the class (`class_exchange`), which owns it; the class's exchange
// type takes the derived kind when the CLASS record gave none.
#pragma once

#include "deal/record/deal.h"

struct cmo_exchange;

extern const char CMO_MSG_XD_ZERO_SHARE[];
extern const char CMO_MSG_XD_CHILD_PAIR[];   // right-hand tranche, left-hand tranche
extern const char CMO_MSG_XD_REFI[];         // class, tranche
extern const char CMO_MSG_XD_MACR_BLOCKS[];  // class, tranche

// The class's exchange, or NULL for NULL. A class that combines nothing gives the exchange of
// its parent (NULL at the top of its tree). Building it:
// - left-hand side: a class of blocks gives its tranches, each with the percentage of its first
//   block in the class (1.0 without percentages; exactly 0.0 is the fatal zero-share error); a
//   class of classes gives the tranches of each subclass with share 1.0;
// - right-hand side: the tranches of each combined class with that class's COMBINE_CLASSES
//   percentage (1.0 without);
//   a tranche already on a side is not added again;
// - kind: the class's exchange type when given; else 2 CURRENCY when the first tranches of the
//   two sides are in different currencies (no currency of its own: the deal's), 4 FREQUENCY for
//   one tranche a side whose first blocks pay at different frequencies, else 0;
// - at level EXTENDED: one tranche a side of which one takes its credit support from a child
//   deal must both name the same child deal and tranche; and for a top deal no tranche of
//   either side may be in a REFI exchange, and a MACR exchange must hold every block of its
//   tranches (right: among the combined classes' blocks, left: among the class's own).
cmo_exchange *cm_get_exchange_from_combine_class(cmop deal, cmo_class *c);
