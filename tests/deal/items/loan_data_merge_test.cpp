// A pool's loan data handed over from the deal it was parsed in to another deal: the names the
// other deal learns, the packed block rebuilt by its numbers, the texts taken from its table and
// the forecast data moved with their values. The receiving deal's register is ordered otherwise
// than the giving deal's, so that a value read by the old numbers would be the wrong one.
#include "deal/items/loan_data_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/loandata_requests.h"
#include "deal/items/pool_loandata.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/test_deal.h"

namespace {

struct LoanDataDeal : TestDeal {
  OCMOMISC_ALTEROPT opt{};
  explicit LoanDataDeal(const char *name) : TestDeal(name) { deal.alteropt = &opt; }
  ~LoanDataDeal() {
    cmo_free_loandata_table(&deal);
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
    deal.alteropt = nullptr;
  }
  int32_t number(const char *name) {
    const int32_t no = cmo_find_loandata_no(&deal, name);
    return no >= 0 ? no : cmo_add_loandata_to_hash(&deal, name);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (int32_t i = 0; i < deal.loandata.n; ++i) v.emplace_back(deal.loandata.entries[i].ld_name);
    return v;
  }
  bool owns_text(const char *text) const {
    for (const std::string &s : deal.loandata.strings)
      if (s.c_str() == text) return true;
    return false;
  }
};

TEST(LoanDataHandOver, NamesAreLearntOnceInTheGiversOrder) {
  LoanDataDeal from("FROM"), to("TO");
  for (const char *n : {"NOI", "CITY", "DSCR"}) from.number(n);
  to.number("CITY");
  cm_propagate_loandata_hash_table(&from.deal, &to.deal);
  EXPECT_EQ(to.names(), (std::vector<std::string>{"CITY", "NOI", "DSCR"}));
  cm_propagate_loandata_hash_table(&from.deal, &to.deal);
  EXPECT_EQ(to.deal.loandata.n, 3) << "known names are not registered again";
}

// FROM numbers NOI 0, CITY 1 (STREET 2, registered by the extended item); TO knows CITY 0 and OTHER 1 before, so NOI becomes its 2. The pool
// holds a packed NOI (with forecast data) and CITY text, an extended item, a property item and a
// second-attribute value naming CITY. After the hand-over FROM's register and texts are dropped
// before anything is read, so that a pointer left into them shows under the address sanitizer;
// the pool is freed by TO, and a forecast released twice or not at all shows too.
TEST(LoanDataHandOver, PoolReadsEverythingByTheReceiversRegister) {
  LoanDataDeal from("FROM"), to("TO");
  to.number("CITY");
  to.number("OTHER");
  pool *pip = cm_new_pip(&from.deal);
  cmo_init_tmpbuff_loandatap(&from.deal);
  int32_t n = 0;
  cmo_loandata *noi = cm_new_tmpbuff_slot(&from.deal, from.number("NOI"), &n);
  noi->ld_value = 125000.0;
  noi->ld_numeric = 1;
  noi->ld_forecast = cmo_alloc_vector<char>(&from.deal, 16);
  cmo_loandata *city = cm_new_tmpbuff_slot(&from.deal, from.number("CITY"), &n);
  city->ld_strval = cm_intern_loandata_text(&from.deal, "Akron");
  cm_make_pi_loandata_vects(&from.deal, pip, n);
  cmo_addto_pi_loandata_ext_list(&from.deal, pip, "STREET")->ld.ld_strval =
      cm_intern_loandata_text(&from.deal, "Main St");
  loanattr *la = cm_pars_make_loanattrp(&from.deal, pip);
  la->la_property_list = cmo_alloc_record<cmo_property>(&from.deal);
  cm_set_to_linked_list_loandatap(&from.deal, 0, "PROPTYPE", &la->la_property_list->loandata)
      ->ld.ld_strval = cm_intern_loandata_text(&from.deal, "Office");
  la->la_attr2 = cmo_alloc_record<pi_loandata_value>(&from.deal);
  la->la_attr2->ld_no = from.number("CITY");

  cm_propagate_loandata_hash_table(&from.deal, &to.deal);
  cm_propagate_pi_loandata_hash_info(&from.deal, &to.deal, pip);
  const void *forecast = cmo_find_pi_loandatap(&to.deal, pip, 2, nullptr)->ld.ld_forecast;
  cmo_free_loandata_table(&from.deal);
  Orvexsys_free_hash_table(&from.deal.loandata_names, &from.deal.ctx);
  from.deal.loandata.strings.clear();

  EXPECT_EQ(to.names(), (std::vector<std::string>{"CITY", "OTHER", "NOI", "STREET"}));
  EXPECT_EQ(pip->pi_internalp->pint_loandata_vsize, 4) << "the vector spans TO's names";
  const cmo_loandata_item *e = cmo_find_pi_loandatap(&to.deal, pip, 2, nullptr);
  ASSERT_NE(e, nullptr) << "NOI under TO's number 2";
  EXPECT_EQ(e->ld.ld_value, 125000.0);
  EXPECT_NE(forecast, nullptr) << "the forecast moved with the value";
  EXPECT_EQ(cmo_find_pi_loandatap(&to.deal, pip, 1, nullptr), nullptr) << "TO's OTHER: none";
  e = cmo_find_pi_loandatap(&to.deal, pip, 0, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->ld.ld_strval, "Akron");
  EXPECT_TRUE(to.owns_text(e->ld.ld_strval));
  e = cmo_find_pi_loandatap(&to.deal, pip, -1, "STREET");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(to.owns_text(e->ld.ld_strval)) << e->ld.ld_strval;
  EXPECT_TRUE(to.owns_text(la->la_property_list->loandata->ld.ld_strval));
  EXPECT_EQ(la->la_attr2->ld_no, 0) << "CITY is TO's name 0";
  cm_free_pip(&to.deal, pip);
}

// A pool without loan data, or with only an attribute list, comes through untouched.
TEST(LoanDataHandOver, PoolWithoutLoanDataIsLeftAsItIs) {
  LoanDataDeal from("FROM"), to("TO");
  pool *pip = cm_new_pip(&from.deal);
  cm_propagate_pi_loandata_hash_info(&from.deal, &to.deal, pip);
  EXPECT_FALSE(cm_pi_internal_is_private(pip)) << "no block of its own made for nothing";
  EXPECT_EQ(pip->pi_loanattrp, nullptr);
  cm_free_pip(&to.deal, pip);
}

} // namespace
