// Sizing of a deal's per-period vectors and memory blocks, its per-index records and rate
// curves.
//
// A per-period vector of a deal holds its vector length V plus 21 entries. The vectors are first
// sized once per parse (`cmo_imalloc_vects`) and grown with the collateral vectors while
// collateral and child deals add periods (`cmo_imalloc_realloc_addl_vects`).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/record/index_forecast_fields.h"

// A rate curve: the term of each point in years and an index number per point.
struct ratecrv {
  char *name;       // NULL for a deal's Treasury curve
  double *terms;    // n + 1 entries
  int32_t *indexes; // n + 1 entries
  int32_t npoints;  // points in use
  int32_t capacity; // n + 1
};

struct cmihist; // a sub-series of an index (deal/runstate/index_subnames.h)

// The per-index record of a deal.
struct cmo_vindex_info {
  char *cmi_name;
  char *cmi_name2;          // the definition's second name, else a copy of the name
  double cmi_init_value;    // CMO_NO_INIT_INDEX_VALUE until an initial value is given
  uint8_t builtin;          // 1 for the standard indexes 0 to 21
  uint8_t cmi_init_from_trigger; // INITIAL INDEX ... TRIGGER
  uint8_t cmi_inherit_requested; // the initial value of UNKNOWN was asked for
  int32_t cmi_init_given;   // 1 once INITIAL INDEX or inheritance gave an initial value
  double cmi_tax_value;     // the TAX_INDEX value
  cmi_use use;              // use marks and sub-series (deal/runstate/index_subnames.h)
  uint8_t cmi_hist_expected; // the index's history is expected from the IDX file
  char *cmi_note;            // last note of the IDX reader about a missing sub-series column
  // DEFINE INDEX: the proxy mode (1 a proxy or estimate reference was given; 2 is set by the
  // forecast), the index was defined by a DEFINE INDEX record, and (MISC_1 to MISC_3) the MISC
  // index was bound to a new name by the old form "name = MISC_n". The proxy itself is
  // `fc.ix_proxy`.
  uint8_t cmi_proxy_mode;
  uint8_t cmi_defined;
  uint8_t cmi_misc_redefined;
  uint8_t ix_when_triggered; // a STICKY WHEN INDEX test on the index held (kept for the run)
  // Where the index's use comes from: 0 not known yet; a child deal's inheritance keeps the
  // first known code, and marks 2 when a parent of code 1 takes a child's direct use of code 0.
  uint8_t cmi_origin;
  uint8_t cmi_inherited; // the top deal took the index over from a child deal after opening
  cmo_index_fcast_fields fc; // forecast vector and look-up state (deal/record/index_forecast_fields.h)
  // What the handle publishes per index (ocmo_vindex_*): the current sub-series (the first of
  // the use record's list, not owned), two values and a setting of the index.
  cmihist *cmi_cur_subname = nullptr;
  double cmi_val1 = 0.0;
  double cmi_val2 = 0.0;
  int32_t cmi_setting = 0;
};
constexpr double CMO_NO_INIT_INDEX_VALUE = -1007.0;

// Start size of the per-index record vector.
constexpr int32_t CMO_VINDEX_START_SIZE = 30;
// The declared maximum vector size of a deal that declares none, and the minimum vector lengths
// of master-pool and bond deals.
constexpr int32_t CMO_DEFAULT_MAX_VECTSIZE = 480;
constexpr int32_t CMO_MASTER_MIN_VECT_LEN = 480;
constexpr int32_t CMO_BOND_MASTER_MIN_VECT_LEN = 1200;
constexpr int8_t CMO_MASTER_KIND_BOND = 6;
// Bytes at the end of a define-variable vector that growth keeps at the end when the deal's
// vector tail flag is set.
constexpr int32_t CMO_VECT_TAIL_BYTES = 128;

// The deal's environment as vector code sees it: the calling thread's slot copy while the deal's
// threads run, else the deal's own.
cmoenv *cm_vectors_envp(cmop deal);

// First sizing of the deal's vectors and creation of its memory blocks.
void cmo_imalloc_vects(cmop deal);
// Brings define-variable vectors and the collateral-sum vector to the current vector length.
void cmo_imalloc_realloc_addl_vects(cmop deal);
// Makes a PERIOD_STICKY variable's per-period cache hold at least `entries` entries: a smaller
// or missing cache is made anew with every entry CMO_PERIOD_STICKY_UNSET (not computed yet).
void cm_size_period_sticky(cmop deal, definevar *dv, int32_t entries);
// Gives a COLLAT variable that has none yet its vectors at the length the deal's vectors were
// last sized to, so that it can be accumulated before the deal's vectors are grown.
void cm_size_definevar_vects(cmop deal, definevar *dv);
// Builds the per-index records from the deal's environment.
void cm_alloc_cmo_vindex_info(cmop deal);
// Releases the per-index records and their vector.
void cm_free_cmo_vindex_info(cmop deal);

// A rate curve with room for n + 1 points; appended to the environment's list when `list` is
// given (the list grows as needed). A NULL deal uses the C heap.
ratecrv *cmo_alloc_ratecrvp(cmop deal, cmoenv *list, int32_t n);
// Releases a rate curve and nulls the variable.
void cmo_free_ratecrvp(cmop deal, ratecrv **slot);
// Appends a curve to the environment's rate-curve list, growing the list when it is full.
void cmo_append_ratecrvp(cmop deal, cmoenv *list, ratecrv *curve);

// Grows one per-period vector of doubles from `old_entries` to `new_entries` (made zero-filled
// when absent; never shrunk). With `keep_tail` the old vector's last 128 bytes end up at the end
// of the grown vector and the place they left is zeroed.
double *cmo_grow_pervec(cmop deal, double *v, int32_t old_entries, int32_t new_entries,
                        bool keep_tail);
