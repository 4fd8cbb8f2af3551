// A deal's ABS summary information records (`absip`): the value of one info type for the deal
// as a whole (item -1) or for one of its items, with the item's footnotes. While the deal file
// is read the records sit in the per-type store (one chain per info type number, in item order);
// once the deal-wide list is built, new records go on the added list, which the deal-wide list
// reaches too. ADVANCED sections of the latest update file keep lists of their own. All of it
// is made by the first reader that needs it and released with the deal's sections.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/footnotes.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

extern const char CMO_MSG_ABSI_NO_STORE[]; // "CMO_ADD_ABSI_LINK: internal error ..."

// The keyword values of PRINC_PHASE (type 72), whose value is such a code.
extern const char *const abs_princphase_list[]; // "REVOLVE", "ACCUM", "AMORT"

// Item number of the deal as a whole, and of an item whose named target the deal lacks.
constexpr int32_t CMO_ABSI_DEAL = -1;
constexpr int32_t CMO_ABSI_NO_TARGET = -1002;
// Info types with a record rule of their own.
constexpr int32_t CMO_ABSI_TYPE_SYMVAR = 71;
constexpr int32_t CMO_ABSI_TYPE_PRINC_PHASE = 72;
// The ADVANCED sections an update file may hold.
constexpr int32_t CMO_ABSI_N_ADVANCED = 12;

struct absip {
  absip *absi_next;           // next of the deal-wide, added or ADVANCED list
  const char *absi_name;      // the type's name (the identifier table's), or the variable's
  const char *absi_full_name; // the type's full name (the identifier table's)
  char *absi_same_as_deal;    // SAME_AS deal (owned), or NULL
  int32_t absi_type;
  int32_t absi_datatype;
  int32_t absi_reserved;      // -999
  int32_t absi_value_is_code; // 1 for PRINC_PHASE
  int32_t absi_itemno;        // the item's number; -1 the deal
  int32_t absi_applicable_to; // the type's item kind (OCMOABSITRTYP_*)
  uint8_t absi_in_section;    // the deal file's ABS_SUMMARY_INFO gave a value
  uint8_t absi_need_xtf;      // NEED_XTF was set when the record was made
  uint8_t absi_interface_flag; // set by callers: skipped when an ADVANCED section is written
  uint8_t absi_valued;        // a value was read (NA too)
  footnote *absi_footnotes;   // owned
  int32_t absi_footnote_code; // index of the footnote keyword; -1 none, -2 made without a value
  double absi_value;          // the value; PRINC_PHASE keeps the keyword code as a 32-bit
                              // integer at its start
  int32_t absi_asof_date;     // date of the value, yyyymmdd
  exprp absi_define_expr;     // DEFINE ABS_SUMMARY_INFO formula (owned), or NULL
};

// One node of a per-type chain.
struct cmo_absi_link {
  cmo_absi_link *next;
  absip *record;
};

// The deal's other lists and marks.
struct cmo_abssum_lists {
  absip *cmo_abs_summary_info = nullptr; // the deal-wide list, once built
  absip *cmo_absi_added_list = nullptr;  // records made after it was built
  std::vector<absip *> cmo_v_abssum_advanced; // ADVANCED 1 to 12 (heads 0 to 11), once made
  int32_t cmo_n_abssum_advanced = 0;     // the highest ADVANCED number seen
  uint8_t absi_list_built = 0;           // the deal-wide list has been built
  uint8_t need_xtf = 0;                  // NEED_XTF was read
  uint8_t absi_section_seen = 0;         // the deal file's ABS_SUMMARY_INFO was read
};

// Makes the deal's per-type store (all chains empty) unless it exists.
void cm_alloc_absi_refs(cmop deal);
// The deal's lists and marks, made on first need.
cmo_abssum_lists *cm_abssum_lists(cmop deal);

// The record of the type for the item: in `list` when given, else in the type's chain and then
// the added list. A GROUP-kind record of an item below 1 answers every item below 1. The first
// match decides: with `valued_only` a match without a value gives NULL.
absip *cm_find_abs_summary_info(cmop deal, absip *list, int32_t type, int32_t itemno,
                                int32_t valued_only);
// A new record, initialised, placed in the store (after the records of its item number) or, once
// the deal-wide list is built, on the added list. The footnotes pass into the record; a
// non-empty SAME_AS name is copied. NULL when no store exists (a fatal error that came back).
absip *cmo_add_absi_link(cmop deal, int32_t type, int32_t itemno, int32_t footnote_code,
                         footnote *footnotes, const char *same_as);
// Fills a record (also one linked nowhere) from the identifier table: zeroed first.
void cm_init_absip(cmop deal, absip *rec, int32_t type, int32_t itemno, int32_t footnote_code,
                   footnote *footnotes, const char *same_as);
// Releases a record with its SAME_AS name, formula and footnotes.
void cm_free_absip(cmop deal, absip *&rec);
// Releases what a record owns (SAME_AS name, formula, footnotes) and clears it; the record
// itself stays (a record kept in place, such as a parser's scratch record).
void cm_free_absip_contents(cmop deal, absip &rec);
// Frees every record of the type in the per-type store with its node; the chain is left empty.
void cm_free_absi_type_chain(cmop deal, int32_t type);

// Frees the per-type store with every record in it and clears its slot.
void cmo_v_absi_refs_free(cmop deal);
// Releases the deal's ABS summary stores and clears their slots.
void cmo_abs_summary_info_free(cmop deal);
