// Pool records: the internal block's copy on write, the balance rule and freeing with everything
// the pool owns.
#include "deal/items/pool_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/pool_side_records.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/property_note_lists.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/test_deal.h"

namespace {

struct PoolDeal : TestDeal {
  size_t before = served.size();
  size_t outstanding() const { return served.size() - before; }
};

TEST(PoolRecord, NewRecordIsZeroWithTheNotSetUpBlock) {
  PoolDeal d;
  pool *pip = cm_new_pip(&d.deal);
  ASSERT_NE(pip, nullptr);
  EXPECT_EQ(pip->pi_internalp, &CMO_PI_INTERNAL_DUMMY_NOT_SETUP);
  EXPECT_EQ(pip->pi_internalp->pint_subset_state, CMO_PI_SUBSETS_NOT_SETUP);
  EXPECT_FALSE(cm_pi_internal_is_private(pip));
  EXPECT_EQ(pip->pi_next, nullptr);
  EXPECT_EQ(pip->pi_factor, 0.0);
  cm_free_pip(&d.deal, pip);
  EXPECT_EQ(pip, nullptr);
  EXPECT_EQ(d.outstanding(), 0u);
}

// A writer gets a private copy that keeps the subset state of the block it came from; the shared
// blocks stay as they were, and a second write reuses the copy.
TEST(PoolRecord, PrivateInternalBlockIsACopyOnWrite) {
  struct Case {
    const pi_internal *start;
    uint16_t state;
  } cases[] = {
      {&CMO_PI_INTERNAL_DUMMY_NOT_SETUP, CMO_PI_SUBSETS_NOT_SETUP},
      {&CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP, 0},
      {nullptr, CMO_PI_SUBSETS_NOT_SETUP},
  };
  for (const Case &c : cases) {
    PoolDeal d;
    pool *pip = cm_new_pip(&d.deal);
    pip->pi_internalp = c.start;
    pi_internal *own = cm_pi_private_internal(&d.deal, pip);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(static_cast<const pi_internal *>(own), &CMO_PI_INTERNAL_DUMMY_NOT_SETUP);
    EXPECT_NE(static_cast<const pi_internal *>(own), &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP);
    EXPECT_EQ(own->pint_subset_state, c.state);
    own->pint_userdata = &d;
    EXPECT_EQ(cm_pi_private_internal(&d.deal, pip), own);
    EXPECT_TRUE(cm_pi_internal_is_private(pip));
    EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP.pint_subset_state, 0);
    EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP.pint_userdata, nullptr);
    EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_NOT_SETUP.pint_userdata, nullptr);
    cm_free_pip(&d.deal, pip);
    EXPECT_EQ(d.outstanding(), 0u);
  }
}

TEST(PoolRecord, BalanceRule) {
  struct Case {
    double factor, origbal;
    int8_t category;
    double balance;
  } cases[] = {
      {1.0, 0.0, CMO_POOL_CAT_POOL, 1.0},           // no FACTOR, no ORIGBAL
      {1.0, 0.0, CMO_POOL_CAT_CASH, 0.0},           // CASH always multiplies
      {250000.0, 0.0, 1, 250000.0},                 // the factor holds the balance
      {0.5, 1000000.0, CMO_POOL_CAT_POOL, 500000.0},
      {0.25, 400.0, CMO_POOL_CAT_CASH, 100.0},
  };
  for (const Case &c : cases) {
    pool p{};
    p.pi_factor = c.factor;
    p.pi_origbal = c.origbal;
    p.pi_category = c.category;
    EXPECT_DOUBLE_EQ(cm_pool_balance(&p), c.balance) << c.factor << " " << c.origbal;
  }
}

// Everything a pool owns goes with it: names, strip fractions, the private block with its asset
// information and stage chain, servicing stages, loan attributes, the ARM chain, the bond.
TEST(PoolRecord, FreeReleasesEverythingItOwns) {
  PoolDeal d;
  cmop deal = &d.deal;
  pool *pip = cm_new_pip(deal);
  pip->pi_pnum_long = cmo_copy_text(deal, "A-LOAN-NAME-LONGER-THAN-TWENTY");
  pip->pi_pooltype_long = cmo_copy_text(deal, "A-TRANCHE-NAME-LONGER-THAN-TWENTY");
  pip->pi_xrs_frac = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
  pi_internal *own = cm_pi_private_internal(deal, pip);
  own->pint_asset_info = cmo_alloc_record<pi_asset_info>(deal);
  own->pint_asset_info->ai_saved_pnum = cmo_copy_text(deal, "P1");
  own->pint_stages = cmo_alloc_record<pi_arm>(deal);
  cm_malloc_piservp(deal, pip);
  cm_pars_make_loanattrp(deal, pip)->la_city = cmo_copy_text(deal, "SPRINGFIELD");
  pip->pi_armp = cmo_alloc_record<pi_arm>(deal);
  pip->pi_armp->piarm_next = cmo_alloc_record<pi_arm>(deal);
  pip->pi_armp->piarm_next->arm_step_months = cmo_alloc_vector<int32_t>(deal, 3);
  pip->pi_bondp = cmo_alloc_record<pi_bond>(deal);
  pip->pi_ymp = cmo_alloc_record<ymp>(deal);
  pip->pi_loanstatp = cmo_alloc_record<pool_loanstat>(deal);
  EXPECT_GT(d.outstanding(), 10u);
  cm_free_pip(deal, pip);
  EXPECT_EQ(pip, nullptr);
  EXPECT_EQ(d.outstanding(), 0u);
}

// A note pool belongs to its note: freeing it on its own does nothing; once its note has let go
// of it, it is freed like any pool.
TEST(PoolRecord, NotePoolIsFreedOnlyByItsNote) {
  PoolDeal d;
  cmop deal = &d.deal;
  pool *pip = cm_new_pip(deal);
  cmo_pnote note{};
  note.pip = pip;
  cm_pars_make_loanattrp(deal, pip)->la_pnote_list = &note;
  pool *slot = pip;
  cm_free_pip(deal, slot);
  EXPECT_EQ(slot, pip);
  EXPECT_GT(d.outstanding(), 0u);
  pip->pi_loanattrp->la_pnote_list = nullptr;
  cm_free_pip(deal, slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(d.outstanding(), 0u);
}

// A loan's notes and properties go with the loan: each note's own pool (which on its own is not
// freed, belonging to its note), tag and record, each property's texts and record.
TEST(PoolRecord, NotesAndPropertiesGoWithTheirLoan) {
  PoolDeal d;
  cmop deal = &d.deal;
  pool *loan = cm_new_pip(deal);
  loanattr *attr = cm_pars_make_loanattrp(deal, loan);
  cmo_pnote **tail = &attr->la_pnote_list;
  for (const char *tag : {"A", "B"}) {
    cmo_pnote *n = cmo_alloc_record<cmo_pnote>(deal);
    n->tag = cmo_copy_text(deal, tag);
    n->loan = loan;
    n->pip = cm_new_pip(deal);
    cm_pars_make_loanattrp(deal, n->pip)->la_pnote_list = n;
    *tail = n;
    tail = &n->next;
  }
  cmo_property *p = cmo_alloc_record<cmo_property>(deal);
  p->name = cmo_copy_text(deal, "Elm Plaza");
  p->city = cmo_copy_text(deal, "Akron");
  attr->la_property_list = p;

  pool *note_pool = attr->la_pnote_list->pip;
  cm_free_pip(deal, note_pool);
  EXPECT_EQ(note_pool, attr->la_pnote_list->pip); // a note pool stays with its note
  cm_free_pip(deal, loan);
  EXPECT_EQ(d.outstanding(), 0u);
}

} // namespace
