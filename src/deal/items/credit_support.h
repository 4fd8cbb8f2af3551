// The credit-support records of a deal's blocks as the class look-ups read them: per block and
// per computation slot (original, current, latest) its own record and its group-directed record
// with the support, the basis and the fully-insured verdict; which blocks are supported blocks
// and their balances; the class support matrix of the credit model; and the choice of a
// tranche's block with the least credit support.
//
// The credit model fills these records when it computes credit support; the deal record carries
// them in `credit_model`, and they are released with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/tranche_id_records.h"

struct cmo;

// One credit-support record: a block's records have the layout of a tranche's.
using cmo_credsupp = cmo_cs_record;

// Computation slots: a mode with bit 1 is the original computation, one with bit 4 the latest,
// any other the current one.
enum : int32_t {
  CMO_CS_SLOT_ORIGINAL = 0,
  CMO_CS_SLOT_CURRENT = 1,
  CMO_CS_SLOT_LATEST = 2,
  CMO_CS_N_SLOTS = 3,
};
int32_t cmo_credsupp_slot(int32_t mode);

// The credit-support part of a block.
struct cmo_blk_credsupp {
  uint8_t supported = 0;  // the block is a supported block
  double orig_bal = 0.0;  // original balance
  double curbal = 0.0;    // current balance
  cmo_credsupp own[CMO_CS_N_SLOTS];
  cmo_credsupp grp_directed[CMO_CS_N_SLOTS];
};

// A square byte matrix indexed by class or tranche number 0..n-1 (one zero-filled block and a
// vector of row pointers): cell [a][b] is 1 when a is senior to b (b supports a), 2 when the
// two rank together, 0 when no relation is known.
struct cmo_relation_matrix {
  std::vector<uint8_t> cells;
  std::vector<uint8_t *> rows;
  int32_t n = 0; // 0: no matrix
  uint8_t *operator[](int32_t i) { return rows[static_cast<size_t>(i)]; }
};

// Codes of cmo_credit_support_basis (bits: 1 DEAL, 2 GROUP, 4 AMB, 8 CROSSED, 16 POOL_REMIC,
// 32 FORMULA, 64 SHARE_COLLBAL, 128 WITH_OC); 0 no CREDIT_SUPPORT_BASIS record.
enum : uint16_t {
  CMO_CSB_DEAL = 1,
  CMO_CSB_GROUP = 2,
  CMO_CSB_AMB = 4,
  CMO_CSB_CROSSED = 8,
  CMO_CSB_POOL_REMIC = 16,
  CMO_CSB_FORMULA = 32,
  CMO_CSB_SHARE_COLLBAL = 64,
  CMO_CSB_WITH_OC = 128,
};

// The run state of the credit-support computation (class support amounts, group OC, the
// tranche caches and the period of the last computation), made on first use and released with
// the credit model (payment/credit/credsupp_state.h).
struct cm_credsupp_state;
struct cm_credsupp_state_free {
  void operator()(cm_credsupp_state *state) const;
};

// The deal record's part (`credit_model`).
struct cmo_credit_model {
  std::vector<cmo_blk_credsupp> blocks; // by block number; entry 0 unused
  std::vector<blkp> min_blk;            // by tranche number: the last least-support block chosen
  // The relation matrices of the class credit model, by class and by tranche number; made
  // only for whole-loan deals.
  cmo_relation_matrix cmo_class_relations;
  cmo_relation_matrix cmo_tranche_relations;
  // CREDIT_SUPPORT_BASIS: the code, and for FORMULA its expression and ORIG value.
  uint16_t cmo_credit_support_basis = 0;
  exprp cmo_csb_formula = nullptr; // owned
  double cmo_csb_orig = 0.0;
  uint8_t support_groups_built = 0; // the support basis group list is final
  int8_t cmo_credit_support_method = 0; // DEFINE SETTINGS: -3 OC-Y, -4 group loss, 0 none
  uint8_t cmo_credit_support_reporting_limited = 0;
  std::unique_ptr<cm_credsupp_state, cm_credsupp_state_free> cmo_credsupp_state;
};

// Releases the relation matrices and the CREDIT_SUPPORT_BASIS formula.
void cm_free_credit_model(cmo *deal);

// A zero-filled n x n matrix.
void allocate_matrix(cmo *deal, cmo_relation_matrix *m, int32_t n);

// The block of a tranche's block link: by pointer, else by number (a number that names no block
// raises the block error; NULL when that error is taken).
blkp cm_trblk_block(cmo *deal, const trblk *link);
// The block's credit-support part, or NULL when the credit model holds none for it.
cmo_blk_credsupp *cm_blk_credsupp(cmo *deal, blkp block);
// The class relation matrix cell [row][col]; 0 without a matrix, outside it or for a missing
// class.
uint8_t cm_class_support_entry(cmo *deal, classp row, classp col);

// The block whose record stands for the tranche in the computation of `mode`: `which` 0 reads
// the blocks' own records, 1 their group-directed records. Walking the tranche's blocks in
// order, a supported, non-notional block with a balance of at least 0.0005 is chosen when its
// support ratio (support over basis, for a basis above 1.0; else the ratio last computed) is
// below the least so far (starting at 1.0) or it is less insured than the block chosen. NULL
// when none qualifies, and at once for a class tranche of a ROOTLIST deal's top class with
// `which` 1. *rec receives the chosen block's record (NULL without one) and *insured the
// tranche's fully-insured verdict; the choice is kept as the tranche's least-support block.
blkp cm_get_credsupp_min_blk(cmo *deal, trp tranche, int32_t mode, int32_t which,
                             const cmo_credsupp **rec, int32_t *insured);
