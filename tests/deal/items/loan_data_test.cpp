// The loan data store: entry layout, packing from the buffer, the extended list, lookup and
// removal, linked lists and the copy between deals.
#include "deal/items/loan_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/record/test_deal.h"
#include "support/taking_trap.h"

namespace {

// A deal with one pool; the loan-data names and the pool are released at the end.
struct StoreDeal : TestDeal {
  OCMOMISC_ALTEROPT opt{};
  pool *pip = nullptr;

  StoreDeal() {
    deal.alteropt = &opt;
    pip = cm_new_pip(&deal);
  }
  ~StoreDeal() {
    cm_free_pip(&deal, pip);
    cmo_free_loandata_table(&deal);
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
    deal.alteropt = nullptr;
  }

  // Packs the given numeric values, in this order, into the pool.
  void pack(const std::vector<std::pair<std::string, double>> &values) {
    cmo_init_tmpbuff_loandatap(&deal);
    int32_t n = 0;
    for (const auto &[name, value] : values) {
      int32_t no = cmo_find_loandata_no(&deal, name.c_str());
      if (no < 0) no = cmo_add_loandata_to_hash(&deal, name.c_str());
      cmo_loandata *v = cm_new_tmpbuff_slot(&deal, no, &n);
      v->ld_value = value;
      v->ld_numeric = 1;
    }
    cm_make_pi_loandata_vects(&deal, pip, n);
  }
  double value_of(const char *name) {
    const cmo_loandata_item *e = cmo_find_pi_loandatap(&deal, pip, -1, name);
    return e ? e->ld.ld_value : -1.0;
  }
};

// The layout's sizes: 28 bytes of value and link, the name inline with its NUL rounded up to 4;
// by reference 35 bytes; long names 72. Lists: 29 bytes and the name; long names 69.
// Required levels only rise; each counter counts a name once, when its level first reaches 1 (2).
TEST(LoanDataStore, RequiredLevelsAndTheirCounters) {
  StoreDeal d;
  struct Step {
    const char *name;
    int8_t level;
    int8_t expected_level;
    int32_t n_req, n_req2;
  } steps[] = {
      {"FICO", 2, 2, 1, 1}, // first at level 2: counted in both
      {"FICO", 1, 2, 1, 1}, // a lower level changes nothing
      {"FICO", 3, 3, 1, 1}, // a higher one raises the level, neither counter
      {"LTV", 0, 0, 1, 1},  // known as loan data only
      {"LTV", 1, 1, 2, 1},
      {"LTV", 2, 2, 2, 2},
  };
  for (const Step &s : steps) {
    const int32_t no = cmo_add_req_loandata(&d.deal, s.name, s.level);
    ASSERT_GE(no, 0) << s.name;
    EXPECT_EQ(cmo_loandata_entry_of(&d.deal, no)->ld_req_level, s.expected_level) << s.name;
    EXPECT_EQ(d.deal.loandata.n_req_loandata, s.n_req) << s.name << int{s.level};
    EXPECT_EQ(d.deal.loandata.n_req_loandata2, s.n_req2) << s.name << int{s.level};
  }
  EXPECT_EQ(cmo_add_req_loandata(&d.deal, "", 1), -1);
  EXPECT_EQ(cmo_add_req_loandata(&d.deal, nullptr, 1), -1);
  cmo_loandata_entry *e = nullptr;
  const int32_t data_only = cmo_add_loandata_to_hash(&d.deal, "DSCR");
  EXPECT_EQ(cmo_is_req_loandata(&d.deal, "DSCR", &e), -1);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(cmo_is_req_loandata(&d.deal, "NOSUCH", &e), -1);
  const int32_t fico = cmo_is_req_loandata(&d.deal, "FICO", &e);
  EXPECT_EQ(e, cmo_loandata_entry_of(&d.deal, fico));
  EXPECT_NE(fico, data_only);
}

TEST(LoanDataStore, EntrySizes) {
  struct Case {
    int32_t namelen;
    bool optimize;
    int32_t packed;
  };
  const Case cases[] = {
      {3, false, 32}, {3, true, 32},  {4, false, 36},  {4, true, 35},
      {40, false, 72}, {40, true, 35}, {41, false, 72}, {41, true, 72},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_loandata_packed_entry_size(c.namelen, c.optimize), c.packed)
        << c.namelen << (c.optimize ? " by reference" : " inline");
  EXPECT_EQ(cm_loandata_list_entry_size(10), 39);
  EXPECT_EQ(cm_loandata_list_entry_size(40), 69);
  EXPECT_EQ(cm_loandata_list_entry_size(41), 69);
}

// In by-reference mode a 3-character name stays inline, a longer one refers to the register.
TEST(LoanDataStore, PackedNamesInlineOrByReference) {
  StoreDeal d;
  d.opt.alto_optimize_loandata_access = 1;
  d.pack({{"NOI", 100.0}, {"DSCR", 1.25}});
  const pi_internal *b = d.pip->pi_internalp;
  ASSERT_EQ(b->pint_n_loandata, 2);
  EXPECT_EQ(b->pint_loandata_bytes, 1 + 32 + 35);
  const cmo_loandata_item *noi = cmo_find_pi_loandatap(&d.deal, d.pip, -1, "NOI");
  const cmo_loandata_item *dscr = cmo_find_pi_loandatap(&d.deal, d.pip, -1, "DSCR");
  ASSERT_NE(noi, nullptr);
  ASSERT_NE(dscr, nullptr);
  EXPECT_EQ(noi->ld_by_ref, 0);
  EXPECT_EQ(dscr->ld_by_ref, 1);
  EXPECT_EQ(dscr->ld_name, cmo_loandata_entry_of(&d.deal, 1)->ld_name);
  EXPECT_EQ(noi->next, dscr) << "entries chained in slot order";
  EXPECT_EQ(d.pip->pi_loanattrp->la_loandata, b->pint_loandata) << "the list head is the block";
}

// With only required loan data kept the block is not the loan-attribute list.
TEST(LoanDataStore, RequiredOnlyKeepsTheListHeadOut) {
  StoreDeal d;
  d.opt.alto_ignore_descriptive_info = 2;
  d.pack({{"NOI", 5.0}});
  EXPECT_EQ(d.pip->pi_loanattrp, nullptr);
  EXPECT_EQ(d.value_of("NOI"), 5.0);
}

// A name registered after the loan was packed lies outside its name vector: lookup by number
// falls back to the extended list. Packed entries are never removed.
TEST(LoanDataStore, ExtendedListLookupAndRemoval) {
  StoreDeal d;
  d.pack({{"NOI", 100.0}});
  cmo_loandata_item *e = cmo_addto_pi_loandata_ext_list(&d.deal, d.pip, "LATER");
  ASSERT_NE(e, nullptr);
  e->ld.ld_value = 7.0;
  EXPECT_EQ(d.deal.loandata.has_ext_list, 1);
  const int32_t later = cmo_find_loandata_no(&d.deal, "LATER");
  ASSERT_GE(later, d.pip->pi_internalp->pint_loandata_vsize);
  EXPECT_EQ(cmo_find_pi_loandatap(&d.deal, d.pip, later, nullptr), e);
  EXPECT_EQ(d.pip->pi_internalp->pint_last_loandata->next, e) << "behind the last packed entry";
  EXPECT_EQ(cmo_remove_from_pi_loandata_ext_list(&d.deal, d.pip, "NOI"), 0);
  EXPECT_EQ(d.value_of("NOI"), 100.0);
  EXPECT_EQ(cmo_remove_from_pi_loandata_ext_list(&d.deal, d.pip, "UNKNOWN"), 0);
  EXPECT_EQ(cmo_remove_from_pi_loandata_ext_list(&d.deal, d.pip, "LATER"), 1);
  EXPECT_EQ(cmo_find_pi_loandatap(&d.deal, d.pip, later, nullptr), nullptr);
  EXPECT_EQ(d.pip->pi_internalp->pint_last_loandata->next, nullptr);
}

// A loan without a packed block keeps added items in its loan-attribute list; packing later
// keeps them (in the extended list) and frees everything once (ASan).
TEST(LoanDataStore, ListItemsSurvivePacking) {
  StoreDeal d;
  cmo_addto_pi_loandata_ext_list(&d.deal, d.pip, "EARLY")->ld.ld_value = 3.0;
  ASSERT_NE(d.pip->pi_loanattrp->la_loandata, nullptr);
  d.pack({{"NOI", 100.0}});
  EXPECT_EQ(d.value_of("EARLY"), 3.0);
  EXPECT_EQ(d.value_of("NOI"), 100.0);
  // Packing again gives the block up and rebuilds it; the extended list stays.
  int32_t n = 0;
  cmo_init_tmpbuff_loandatap(&d.deal);
  cm_copy_pi_loandata_to_tmpbuff(&d.deal, d.pip, cm_pi_private_internal(&d.deal, d.pip), 1, &n,
                                 nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d.pip->pi_internalp->pint_loandata, nullptr);
  EXPECT_EQ(d.pip->pi_loanattrp->la_loandata, nullptr);
  cm_make_pi_loandata_vects(&d.deal, d.pip, n);
  EXPECT_EQ(d.value_of("NOI"), 100.0);
  EXPECT_EQ(d.value_of("EARLY"), 3.0);
}

// The same name twice in a list is one entry; with nothing required the required-only flag keeps
// a name out, and with a required name in the deal it is ignored.
TEST(LoanDataStore, LinkedLists) {
  StoreDeal d;
  cmo_loandata_item *head = nullptr;
  cmo_loandata_item *a = cm_set_to_linked_list_loandatap(&d.deal, 0, "TENANT_1", &head);
  EXPECT_EQ(cm_set_to_linked_list_loandatap(&d.deal, 0, "TENANT_1", &head), a);
  EXPECT_EQ(cm_set_to_linked_list_loandatap(&d.deal, 1, "OTHER", &head), nullptr);
  cmo_add_req_loandata(&d.deal, "NOI", 1);
  cmo_loandata_item *b = cm_set_to_linked_list_loandatap(&d.deal, 1, "OTHER", &head);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->next, b);
  EXPECT_STREQ(b->ld_name, "OTHER");
  cm_free_loandata_list(&d.deal, head);
  EXPECT_EQ(head, nullptr);
}

// Copying from another deal looks names up by their text; a name this deal lacks is the
// internal error, and a taken error leaves the buffer as it was.
TEST(LoanDataStore, CopyFromAnotherDeal) {
  StoreDeal from;
  from.pack({{"NOI", 9.0}, {"ONLY_THERE", 1.0}});
  StoreDeal to;
  cmo_add_loandata_to_hash(&to.deal, "OTHER");
  cmo_add_loandata_to_hash(&to.deal, "NOI");
  TakingTrap trap(&to.deal);
  cmo_init_tmpbuff_loandatap(&to.deal);
  int32_t n = 0;
  cm_copy_pi_loandata_to_tmpbuff(&to.deal, from.pip, cm_pi_private_internal(&from.deal, from.pip),
                                 0, &n, &from.deal);
  EXPECT_TRUE(trap.took("COPY_PI_LOANDATA_TO_TMPBUFF: internal error "));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(to.env.ldbuf.tmpbuff_names[0], 1) << "NOI is name 1 of this deal";
  EXPECT_EQ(to.env.ldbuf.tmpbuff_vals[0].ld_value, 9.0);
}

// Interned texts: equal texts share one copy.
TEST(LoanDataStore, InternedTexts) {
  StoreDeal d;
  const char *a = cm_intern_loandata_text(&d.deal, "Office");
  const std::string again = "Office";
  EXPECT_EQ(cm_intern_loandata_text(&d.deal, again), a);
  EXPECT_NE(cm_intern_loandata_text(&d.deal, "office"), a);
  EXPECT_EQ(d.deal.loandata.strings.size(), 2u);
}

} // namespace
