// Collateral transaction sets and the stack of applied transactions. A caller applies numbered
// sets of buys, sells and changes read from CDX transaction files to an opened deal's pools and
// undoes them again, newest first. Each applied transaction leaves an entry on the deal's
// stack holding what the undo needs; a set records the stack positions of its first and last
// transaction. The deal owns the table of sets and the stack, and a pool that a transaction
// took out of the pool list is owned by its entry until the entry is undone or released.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/pools.h"

struct cmo;
using cmop = cmo *;

// The most sets a deal holds; the table has one slot more, since set numbers start at 1.
constexpr int32_t CMO_MAX_TRANSACT_SETS = 50;
// The processing types of a set: apply a new one, or undo sets.
constexpr int32_t OCMOPROCESS_TRANSACT_NEW = 0;
constexpr int32_t OCMOPROCESS_TRANSACT_UNDO = 1;

// A set of transactions read from one CDX file.
struct cmo_transact_set {
  int32_t number = 0;
  std::string file_name;      // the CDX file the set came from; empty when none was given
  int32_t first_transact = 0; // stack position (from 1) of the set's first applied transaction
  int32_t last_transact = 0;  // of its last one; 0 when the set applied none
};

// The kinds of transaction.
enum : int8_t {
  CMO_TRANSACT_BUY = 1,
  CMO_TRANSACT_SELL = 2,
  CMO_TRANSACT_CHANGE = 3,
};

// What a transaction changed, in the entry's vector of saved values.
enum : int32_t {
  CMO_TRSAVE_FACTOR = 0,      // the pool's factor before
  CMO_TRSAVE_CURBAL = 1,      // its current balance before
  CMO_TRSAVE_CASH_ORIGBAL = 2, // the cash pool's original balance before
  CMO_TRSAVE_CASH_CURBAL = 3, // its current balance before
  CMO_TRSAVE_COUNT = 4,
};

constexpr int32_t CMO_TRANSACT_REF_SIZE = 21; // REF: 20 characters and a terminator

// One applied transaction on the deal's stack.
struct cmo_transact {
  cmo_transact *below = nullptr; // the entry applied before this one
  int8_t kind = 0;
  uint8_t owns_pool = 0;         // the entry holds `pip` (the transaction took it off the list)
  pool *pip = nullptr;           // the pool bought, sold or changed
  int32_t position = 0;          // its place in the pool list (from 0) when it was taken off
  pool *cash_pip = nullptr;      // the group's cash pool that paid or received the price
  double *saved = nullptr;       // CMO_TRSAVE_COUNT values from before the transaction
  int32_t date = 0;              // DATE of the transaction
  double amount = 0.0;           // AMOUNT: the face bought, sold or changed to
  double price = 0.0;            // PRICE, in percent of face
  char ref[CMO_TRANSACT_REF_SIZE] = {}; // REF: the caller's reference of the transaction
};

// The deal's transaction sets and stack.
struct cmo_transact_fields {
  cmo_transact_set **sets = nullptr; // CMO_MAX_TRANSACT_SETS + 1 slots; slot 0 is not used
  int32_t nsets = 0;                 // the last processed set number
  cmo_transact *top = nullptr;       // the newest applied transaction
  int32_t ntransacts = 0;            // entries on the stack
};

// Releases a set record and nulls the slot.
void cm_free_transact_set(cmop deal, cmo_transact_set *&set);
// Releases the newest stack entry: its pool when the entry owns it, its vector, the entry.
void cm_free_last_transact(cmop deal);
// Releases every set, the whole stack, then the table (the set count is left as it is).
void cm_free_collat_transact_sets(cmop deal);
