// The define-variable record of a deal (DEFINE section), with the fields that the sizing of the
// deal's per-period vectors and the deal teardown use. The DEFINE parsers fill the rest.
#pragma once

#include <cstdint>

// Kinds, numbered as the names of cmo_definevar_list.
enum : uint8_t {
  CMO_DEFVAR_STATIC = 0,
  CMO_DEFVAR_STANDARDSTATIC = 1,
  CMO_DEFVAR_COLLAT = 2,
  CMO_DEFVAR_DYNAMIC = 3,
  CMO_DEFVAR_CONSTANT = 4,
  CMO_DEFVAR_EXPORT = 5,
  CMO_DEFVAR_IMPORT = 6,
  CMO_DEFVAR_PHASEVAL = 7,
};
// Sub-kinds of "COLLAT".
enum : uint8_t {
  CMO_COLLAT_SUM = 0,
  CMO_COLLAT_WT_BY_PREVBAL = 1,
  CMO_COLLAT_WT_BY_CURBAL = 2,
  CMO_COLLAT_WT_BY = 3,
  CMO_COLLAT_AVG = 4,
  CMO_COLLAT_MIN = 5,
  CMO_COLLAT_MAX = 6,
  CMO_COLLAT_LOANVAL = 7,
  CMO_COLLAT_STSUM = 8,
};
// Sub-kinds of "DYNAMIC".
enum : uint8_t {
  CMO_DYNAMIC_SLIPPERY = 0,
  CMO_DYNAMIC_STICKY = 1,
  CMO_DYNAMIC_PERIOD_STICKY = 2,
};
// A PERIOD_STICKY cache entry not computed yet.
constexpr double CMO_PERIOD_STICKY_UNSET = 9999999.0;
// The sub-kind that marks a STATIC variable declared with "LOANVAL".
constexpr uint8_t CMO_STATIC_LOANVAL = 91;
// Cluster methods of a LOANVAL variable (keyword "CLUSTER").
enum : uint8_t {
  CMO_LOANVAL_CLUSTER_SUM = 0,
  CMO_LOANVAL_CLUSTER_WAVG = 1,
  CMO_LOANVAL_CLUSTER_SEPARATE = 2,
};

// The fixed length of an EXPORT variable's value vector.
constexpr int32_t CMO_EXPORT_VECT_LEN = 1237;

// One remembered value of a DYNAMIC STICKY variable (deal/items/definevar_sticky.h), made
// through the deal's allocation context.
struct pool;
struct definevar_sticky {
  definevar_sticky *next;
  double value;
  int32_t level;          // how many pushed levels share this entry
  int32_t forget_pending; // a forget waits for the next push
  int32_t period;         // the period of the value; CMO_STICKY_FORGOTTEN once forgotten
  pool *pip;              // the loan that computed the value
};
constexpr int32_t CMO_STICKY_FORGOTTEN = -999;

struct cmo;
struct cmo_stdvar_expval;
struct cmo_stdvar_range;
struct indref;

// An entry of a per-period "STSUM" list: the summed value of one key tuple. The variable's
// n_stsum_keys keys follow the entry in the same allocation (cm_stsum_keys).
struct definevar_stsum_node {
  definevar_stsum_node *next;
  double value;
};
inline double *cm_stsum_keys(definevar_stsum_node *node) {
  return reinterpret_cast<double *>(node + 1);
}

struct definevar {
  definevar *next;
  uint8_t kind;
  uint8_t subkind;
  double *vvals;     // per-period values, or the fixed export vector
  double *vweights;  // per-period weights
  int32_t nitems;
  double **vitems1;  // per item a per-period vector or NULL
  double **vitems2;
  definevar_stsum_node **vstsum; // "STSUM": one list head per period
  int32_t n_stsum;   // entries of vstsum
  // Facts of the variable that the formula front end reads or marks (the DEFINE parser sets the
  // rest).
  uint8_t eval_kind;     // 0 anywhere; 2 only inside PMT2PMT_EVAL; 3 only inside TIMESERIES_EVAL
  int32_t n_stsum_keys;  // "STSUM": the keys the definition declares
  uint8_t symvar_lagged; // named by LAGVAR or LAGVAR_ACCUM
  uint8_t holds_loan_id; // the variable holds a loan identifier
  uint8_t is_stdvar;     // a standardized variable
  char *formula;         // the defining formula's expression handle, or NULL; owned
  int32_t *ref_blocks;   // blocks that the variable's formula references, each once; owned
  double value;          // CONSTANT: the value once the formula has been evaluated
  int32_t symvar_slot;   // the variable's symbol-variable entry; 0 none
  int32_t n_ref_blocks;
  // A standardized variable (DEFINE ... STANDARDIZE, or made by the deal for its hedges): the
  // deal's standardized list and what registration gives it (deal/items/standardized_vars.h).
  definevar *next_std;        // next of the deal's standardized variables
  char *std_name;             // the symbol variable's printable name (owned)
  const char *std_type_name;  // the type's name (not owned)
  int32_t std_type;           // type code (position in ocmo_standardvar_type_namelist); -1 unset
  int32_t group;              // collateral group (GROUP); 0
  int32_t tranche;            // tranche (TR_SCALE_PCT); -1 unset
  int32_t std_override;       // 0 not overridable, 1 by callers, 2 per collateral asset; -1 unset
  // A variable overridden per collateral asset (std_override 2): the caller's override count and
  // its count + 1 values (borrowed from the caller); 0 and NULL without an override.
  int32_t std_n_override;
  double *std_v_override;
  uint32_t std_flags;         // CMO_STD_TR_SCALE_PCT
  double std_value;           // the value; the symbol variable's at registration
  uint8_t amended;            // changed by a deal amendment
  char *std_desc;             // the two description texts (owned)
  char *std_long_desc;
  // Evaluation (symbols/functions/definevar_eval.h).
  uint8_t in_eval;         // 1 while the DYNAMIC formula is being evaluated
  uint8_t cluster_method;  // LOANVAL: CMO_LOANVAL_CLUSTER_*
  int32_t n_period_vals;   // PERIOD_STICKY: entries of vvals once made; 0 before
  // Collateral accumulation and sticky values (collateral/run/collat_definevars.h).
  uint8_t dv_computed;     // the value has been computed in the current evaluation
  int32_t dv_nrank;        // COLLAT MIN_N / MAX_N: N ranked vectors; 0 none
  double **dv_vrank_val;   // N per-period vectors of ranked values, best first (owned), or NULL
  double **dv_vrank_key;   // N per-period vectors of ranked keys with an OF expression (owned)
  char *dv_rank_expr;      // the OF ranking expression handle (owned), or NULL
  definevar_sticky *dv_sticky;      // STICKY: top of the stack of remembered values (owned)
  definevar_sticky *dv_sticky_free; // entries kept for reuse (owned)
  // Set by the DEFINE of the variable (parser/define/define_symvar.h) besides the fields above:
  // the kind is `kind`, its sub-kind `subkind`, the cluster mode `cluster_method`, the
  // evaluation mode `eval_kind`, the formula `formula`, the OF formula `dv_rank_expr`, the
  // CONSTANT value `value`, the symbol variable `symvar_slot`, the STSUM key count
  // `n_stsum_keys`; of a standardized variable the type `std_type` (its name `std_type_name`),
  // the override kind `std_override`, the group `group`, the tranche `tranche`, the full name
  // `std_desc` and the description `std_long_desc`.
  int32_t dv_classno;            // CLASS clause: the class number; -1 none
  char *dv_short_name;           // short name derived from the type's template (owned)
  char *dv_active_when;          // ACTIVE_WHEN condition (expression handle, owned)
  uint32_t dv_flags;             // CMO_DV_FLAG_*
  cmo_stdvar_expval *dv_expvals; // expected values (owned list, deal/items/stdvar_lists.h)
  cmo_stdvar_range *dv_ranges;   // value ranges, ascending (owned list)
  int32_t dv_datatype;           // index in ocmo_datatype_list; 0 NA
  int32_t dv_precision;          // decimals; -999 NA
  uint8_t dv_in_update_file;     // defined by an update file
  int32_t dv_phaseno;            // PHASEVAL: the phase
  char *dv_weight_expr;          // WT_BY: the weight formula (expression handle, owned)
  int32_t dv_count;              // MIN_n / MAX_n: n; LOANVAL: the slot among its sort
  int32_t dv_simple_code;        // COLLAT SUM: the simple loan item its formula names (1-58,
                                 // 58 a count of loans), read without the formula; 0 none
  int32_t *dv_minmax_vals;       // MIN / MAX: dv_count entries (owned), or NULL
  int32_t *dv_minmax_of_vals;    // the same for the OF formula (owned), or NULL
  char **dv_expr_vector;         // STSUM: n_stsum_keys expression handles (owned vector)
  char *dv_import_var;           // IMPORT: the child deal's variable, upper case (owned)
  char *dv_import_deal;          // IMPORT: the child deal's name, upper case (owned)
  // IMPORT, once bound to the child's EXPORT variable: the child (not owned: the deal tree
  // holds it), the EXPORT value vector (the child's), and the child's period less the deal's.
  // NULL child and vector: unbound.
  cmo *dv_import_child;
  double *dv_import_vals;
  int32_t dv_import_offset;
  indref *dv_indrefs;            // index references of the formulas (owned vector)
  int32_t dv_n_indrefs;
};

// Unbinds an IMPORT variable from its child's EXPORT vector: the variable no longer reads a
// vector that its child owns, so that nothing reads it once the child is freed or replaced.
inline void cm_unbind_import(definevar *dv) {
  dv->dv_import_child = nullptr;
  dv->dv_import_vals = nullptr;
  dv->dv_import_offset = 0;
}
// dv_flags.
constexpr uint32_t CMO_DV_FLAG_CONSTANT_LIKE = 1; // standardized CONSTANT or loan-value static
constexpr uint32_t CMO_DV_FLAG_DERIVED_NAME = 2;  // full name derived from the type's template
constexpr uint32_t CMO_DV_FLAG_SCALAR = 4;        // the type's table marks it scalar
