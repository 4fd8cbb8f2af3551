// The waterfall report's records, kept in the deal's payment-rule state
// (`deal->items.rules.wtr`): the action records (`wtrap`, one per reportable movement of money,
// chained in creation order) with their from items (`wtrf`), the three implicit action tables
// (actions no payment rule names), the report window the caller switches on through the public
// handle, the ledgers the report is built on, and the report switch itself. Also the
// operations that make and find them, which the set-up after parsing and the run-time engine
// share: creating an action, storing into and reading the implicit and credit action tables,
// finding a ledger, and releasing the records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/ocmo.h"

struct cmo;
struct cmo_credit;
struct prlabel;

// Kinds of a from item.
enum : int32_t {
  CMO_WTRF_SUBACCOUNT = 4, // a sub-account variable
  CMO_WTRF_CLASS = 6,      // a class ledger
  CMO_WTRF_CREDIT = 7,     // a credit enhancement
  CMO_WTRF_GROUP = 9,      // a group's collection account (0 the deal's)
};

// One item of an action's from list.
struct wtrf {
  wtrf *next = nullptr;
  int32_t kind = 0;        // CMO_WTRF_*; every item of one list has the first item's kind
  int32_t number = 0;      // sub-account variable, class, credit enhancement or group number
  void *record = nullptr;  // the class record (kind 6) or credit enhancement (kind 7); not owned
};

// One reportable movement of money.
struct wtrap {
  wtrap *next = nullptr;
  int32_t number = 0;          // from 1: the deal's count of records once this one was added
  char *from_text = nullptr;   // owned
  char *to_text = nullptr;     // owned
  char *what_text = nullptr;   // owned; may be empty
  char *as_text = nullptr;     // owned; NULL unless an action override gives AS
  double period_amount = 0.0;  // the amount of the period the report reader selected
  double *period_from_bal = nullptr; // entry of from_bals for that period; not owned
  int32_t recno = 0;           // line of the rule that made it; 0 for implicit actions
  int32_t borrowed_list = 0;   // non-zero: from_list belongs to another record
  double *amounts = nullptr;   // one entry per period of a run; owned
  double *from_bals = nullptr; // largest from-amount of each period; owned; only with a list
  wtrf *from_list = nullptr;   // owned unless borrowed_list
};

// Ledger kinds (WTR_LEDGER definitions).
enum : int32_t {
  CMO_LEDGER_COLLECTION = 0, // a group's collection account
  CMO_LEDGER_CLASS = 1,
  CMO_LEDGER_SUBACCOUNT = 2,
  CMO_LEDGER_NOTIONAL = 3,
};

// A ledger of the report.
struct wtrledger {
  std::string name;
  int32_t kind = 0;   // CMO_LEDGER_*
  int32_t number = 0; // group number, class number or sub-account variable
  // COLLECTION: the CLASS ledger of the root class (or of a ROOTLIST child) it is linked to;
  // SUBACCOUNT: its owning CLASS ledger. Not owned.
  wtrledger *class_ledger = nullptr;
  std::vector<wtrledger *> subledgers; // CLASS: its SUBACCOUNT sub-ledgers in order; not owned
  // CLASS: the class is split (its sub-ledgers are active); other kinds: not active.
  uint8_t inactive = 0;
  // Ledger-transfer forecasts: a CLASS ledger whose ledger action moves the forecast amount
  // between two of its sub-ledgers carries the mark; its SUBACCOUNT sub-ledgers are numbered
  // from 1 and take the fund kind of their name (1 INTEREST FUNDS, 2 PRINCIPAL FUNDS, else 0).
  uint8_t xfer_fcast_mark = 0;
  int32_t subledger_no = 0;
  int32_t fund_kind = 0;
};

// Kinds of the implicit action tables.
enum : int32_t {
  CMO_IMPWTR_COLLAT = 0,      // collateral collections into a group's collection ledger
  CMO_IMPWTR_INT_ON_CASH = 1, // interest earned on collection cash
  CMO_IMPWTR_CALL = 2,        // optional redemption proceeds
  CMO_N_IMPWTR_KINDS = 3,
};

// Least slot count of the group tables; a deal with higher group numbers gets one slot per
// group number it may have.
constexpr int32_t CMO_IMPWTR_GROUP_SLOTS = 288;

struct cmo_wtr_fields {
  uint8_t report_enabled = 0; // DEFINE SETTINGS WATERFALL_REPORT_ENABLED: the report switch
  wtrap *actions = nullptr;   // the action records in creation order; owned
  int32_t n_actions = 0;      // records created
  std::vector<wtrap *> implicit[CMO_N_IMPWTR_KINDS]; // empty until the first store; not owned
  // The window the caller switches the report on with; made by a successful set-up.
  std::unique_ptr<OCMO_WATERFALL_REPORT> window;
  std::vector<std::unique_ptr<wtrledger>> ledgers; // in definition order
};

// Makes the action record of a movement: the override's texts (each one given) replace the
// arguments of their role; equal from and to texts (two empty ones included) make no record and
// give NULL. Otherwise the record is appended to the deal's chain with the next number and
// copies of the texts (as_text may be NULL).
wtrap *cm_create_new_wtrap(cmo *deal, const prlabel *override_texts, const char *from_text,
                           const char *to_text, const char *what_text, const char *as_text);

// The implicit action table of `kind` (CMO_IMPWTR_*): with a value, stores *value at `index`,
// creating the table on the first store; returns the slot's content, NULL when the table does
// not exist. An index outside the table stores nothing and reads NULL.
wtrap *cm_access_impwtr_action(cmo *deal, int32_t kind, int32_t index, wtrap *const *value);

// The credit enhancement's action table: slot kind + 2 * item for the item at position `item`
// of its ON list, kind 0 the interest (shortfall) coverage, 1 the loss or balance coverage.
// With a value, stores it (creating the table, two slots per ON item); returns the slot's
// content, NULL without a table or for a slot outside it.
wtrap *cm_access_credit_impwtr_action(cmo *deal, cmo_credit *credit, int32_t kind, int32_t item,
                                      wtrap *const *value);

// The deal's ledger of that kind and number, or NULL.
wtrledger *cm_get_ledger_p(cmo *deal, int32_t kind, int32_t number);

// Appends an item to a from list unless the list's last item has another kind (items of one
// list share a kind); the dropped item is not made.
void cm_append_wtrf(cmo *deal, wtrf **list, int32_t kind, int32_t number, void *record);

// Releases a chain of from items and clears the head.
void cm_free_wtrf_list(cmo *deal, wtrf **head);
// Releases the deal's action records (texts, vectors and, unless borrowed, from lists) and
// clears the head and the count.
void cm_free_wtrap_list(cmo *deal);
// Releases everything of the report: actions, implicit tables, window and ledgers.
void cm_free_waterfall_report(cmo *deal);
// Removes and frees the action records of `tag` (the added-entity tag in borrowed_list); the
// deal's count becomes the highest number among the records left (0 when none is left).
void cm_remove_addl_wtraps(cmo *deal, int32_t tag);
// Unlinks one action record from the deal's list and frees it (nothing when it is not listed).
void cm_remove_wtrap(cmo *deal, wtrap *w);
