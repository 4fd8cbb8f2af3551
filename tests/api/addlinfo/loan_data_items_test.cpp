// The loan-data name and item requests (78, 160, 79) and the pool-id request (112) against the
// loans of POOLIDS: names listed by required level and looked up by name or number, items of a
// pool found, made and removed, the unique identifiers of the loans and their verification, and
// the refusals with their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "collateral/conversion/pool_identifiers.h"
#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"

namespace {

struct IdsDeal : RequestDeal {
  IdsDeal() : RequestDeal("POOLIDS") {}
  cmop deal() { return d.deal(); }
  // One request with its inputs; the others are cleared.
  int ask(int type, int no, pool *pip = nullptr, const char *str = nullptr, int32_t inpval = 0,
          void *ptr = nullptr) {
    info().inpval_pip = pip;
    info().inpval_str = const_cast<char *>(str);
    info().inpval_int = inpval;
    info().inpval_ptr = ptr;
    return ocmo_addl_info(d.h, type, no);
  }
  // The names and numbers a listing handed out.
  std::vector<std::pair<std::string, int32_t>> listed() {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t i = 0; i < info().retval_int; ++i)
      out.emplace_back(info().retval_vstr[i], info().retval_vint[i]);
    return out;
  }
  std::string text() { return info().retval_ptr ? static_cast<char *>(info().retval_ptr) : "<NULL>"; }
};

// Names at required levels 0 to 3 registered after what the deal file registered; their
// numbers are 1000 + their index.
struct LeveledNames : IdsDeal {
  int32_t first = 0;
  LeveledNames() {
    first = deal()->loandata.n;
    cmo_add_loandata_to_hash(deal(), "RQ0");
    for (int8_t level = 1; level <= 3; ++level)
      cmo_add_req_loandata(deal(), ("RQ" + std::to_string(level)).c_str(), level);
  }
  int32_t number(int k) const { return 1000 + first + k; }
};

TEST(LoanDataNames, ListedByRequiredLevel) {
  LeveledNames t;
  // Code 78 and mode 0: level 2 and above.
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_NAMES, 0), 0) << t.msg();
  const std::vector<std::pair<std::string, int32_t>> required = {{"RQ2", t.number(2)},
                                                                 {"RQ3", t.number(3)}};
  EXPECT_EQ(t.listed(), required);
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, OCMOADDLINFO_INPVAL_GET_LOANDATA_REQUIRED), 0);
  EXPECT_EQ(t.listed(), required);
  // Mode 1 without a pool: every name but those required at level 1, the deal file's included.
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, OCMOADDLINFO_INPVAL_GET_LOANDATA_ANY), 0);
  const auto any = t.listed();
  ASSERT_EQ(static_cast<int32_t>(any.size()), t.first + 3);
  EXPECT_EQ(any[t.first], std::make_pair(std::string("RQ0"), t.number(0)));
  EXPECT_EQ(any[t.first + 1], std::make_pair(std::string("RQ2"), t.number(2)));
  // A number picks one name whatever its level in mode 1; the listing rule still applies.
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, 1, nullptr, nullptr, t.number(3)), 0);
  EXPECT_EQ(t.listed(), (std::vector<std::pair<std::string, int32_t>>{{"RQ3", t.number(3)}}));
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, 1, nullptr, nullptr, t.number(1)), 0);
  EXPECT_EQ(t.info().retval_int, 0);
}

TEST(LoanDataNames, LookUpByAnotherSpellingAddsIt) {
  LeveledNames t;
  cmop deal = t.deal();
  EXPECT_EQ(cmo_find_loandata_no(deal, "rq3"), -1);
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, 1, nullptr, "rq3"), 0) << t.msg();
  EXPECT_EQ(t.listed(), (std::vector<std::pair<std::string, int32_t>>{{"RQ3", t.number(3)}}));
  // The caller's spelling is in the hash now, under the same index; no name was registered.
  EXPECT_EQ(cmo_find_loandata_no(deal, "rq3"), t.number(3) - 1000);
  EXPECT_EQ(deal->loandata.n, t.first + 4);
  // An unknown name selects nothing outside mode 2.
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, 1, nullptr, "nosuch"), 0);
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(deal->loandata.n, t.first + 4);
}

TEST(LoanDataNames, PoolItemsMadeListedAndRemoved) {
  LeveledNames t;
  cmop deal = t.deal();
  pool *l2 = t.loan("L2");
  // Mode 2 with a name the deal does not know: registered in upper case, the item made.
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE, l2,
                  "appraisal"),
            0)
      << t.msg();
  const int32_t index = cmo_find_loandata_no(deal, "APPRAISAL");
  ASSERT_GE(index, 0);
  EXPECT_EQ(t.listed(), (std::vector<std::pair<std::string, int32_t>>{{"APPRAISAL", 1000 + index}}));
  cmo_loandata_item *made = cmo_find_pi_loandatap(deal, l2, index, "APPRAISAL");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(t.info().retval_vptr[0], made);
  // Mode 1 with the pool lists only the names the pool holds.
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, 1, l2), 0);
  EXPECT_EQ(t.listed(), (std::vector<std::pair<std::string, int32_t>>{{"APPRAISAL", 1000 + index}}));
  // Mode 3: the item goes and nothing is listed.
  ASSERT_EQ(t.ask(OCMOADDLINFO_GET_LOANDATA, OCMOADDLINFO_INPVAL_GET_LOANDATA_REMOVE, l2,
                  "APPRAISAL"),
            0);
  EXPECT_EQ(t.info().retval_int, 0);
  EXPECT_EQ(cmo_find_pi_loandatap(deal, l2, index, "APPRAISAL"), nullptr);
}

TEST(LoanDataNames, RefusedInputs) {
  LeveledNames t;
  const int32_t past_end = 1000 + t.deal()->loandata.n;
  int dummy = 0;
  struct Case {
    int no;
    const char *str;
    int32_t inpval;
    void *ptr;
    std::string message; // empty: no failure, nothing listed
  } cases[] = {
      {1, nullptr, 500, nullptr, "OCMOADDLINFO_GET_LOANDATA: Invalid inpval_int value passed:  500"},
      {1, nullptr, 0, &dummy, "OCMOADDLINFO_GET_LOANDATA: Invalid inpval_ptr value passed  "},
      {1, nullptr, past_end, nullptr,
       "OCMOADDLINFO_GET_LOANDATA: incorrect inpval_int " + std::to_string(past_end) + " "},
      {OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE, nullptr, 0, nullptr,
       "OCMOADDLINFO_INPVAL_GET_LOANDATA_OR_CREATE:  inpval_str or inpval_int must have a value"},
      {1, nullptr, -5, nullptr, ""},
  };
  for (const Case &c : cases) {
    const int result = t.ask(OCMOADDLINFO_GET_LOANDATA, c.no, nullptr, c.str, c.inpval, c.ptr);
    if (c.message.empty()) {
      EXPECT_EQ(result, 0) << c.inpval;
      EXPECT_EQ(t.info().retval_int, 0) << c.inpval;
      continue;
    }
    EXPECT_EQ(result, 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
}

TEST(LoanDataItem, FoundMadeOrOff) {
  IdsDeal t;
  // A number and a text of the loan's list, found by any spelling.
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_ITEM, 0, t.loan("L1"), "noi"), 0) << t.msg();
  ASSERT_NE(t.info().retval_ptr2, nullptr);
  EXPECT_DOUBLE_EQ(t.info().retval_dbl, 50000);
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_ITEM, 0, t.loan("L1"), "CITYNAME"), 0);
  EXPECT_EQ(t.text(), "Akron");
  // Without a name: the first item of the loan's list.
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_ITEM, 0, t.loan("L1")), 0);
  EXPECT_EQ(t.info().retval_ptr2, t.loan("L1")->pi_loanattrp->la_loandata);
  // A loan without loan attributes: nothing with addl_info_no 0; made with 1.
  pool *l2 = t.loan("L2");
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_ITEM, 0, l2, "RATING"), 0);
  EXPECT_EQ(t.info().retval_ptr2, nullptr);
  EXPECT_EQ(l2->pi_loanattrp, nullptr);
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_ITEM, 1, l2, "rating"), 0) << t.msg();
  EXPECT_EQ(t.info().retval_int, 1);
  EXPECT_EQ(t.info().retval_ptr2, cmo_find_pi_loandatap(t.deal(), l2, -1, "RATING"));
  EXPECT_NE(t.info().retval_ptr2, nullptr);
  // Bit 2 of alto_ignore_descriptive_info turns the request off before the pool is looked at.
  OCMOMISC_ALTEROPT *opt = t.deal()->alteropt;
  ASSERT_NE(opt, nullptr);
  opt->alto_ignore_descriptive_info |= 2;
  ASSERT_EQ(t.ask(OCMOADDLINFO_LOANDATA_ITEM, 1), 0);
  expect_all_unset(t.info());
}

// The identifiers of POOLIDS' loans: L1 lists ISIN before LOANX (ISIN wins), L4 has LOANX and
// CUSIP (CUSIP only in the CUSIP form); L2 and 000 have none and get built forms.
TEST(PoolUniqueId, FormsOfTheLoans) {
  IdsDeal t;
  struct Case {
    const char *loan;
    int32_t form;
    const char *id;
  } cases[] = {
      {"L1", 0, "ISUS0000000001"},
      {"L1", OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_CUSIP, "ISUS0000000001"},
      {"L4", 0, "LXLX4"},
      {"L4", OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_CUSIP, "CU123456789"},
      {"L2", 0, "LNPOOLIDS-L2"},
      {"000", OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_CUSIP, "LIPOOLIDS-3"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(t.ask(OCMOADDLINFO_PIP_UNIQUE_ID, 0, t.loan(c.loan), nullptr, c.form), 0) << t.msg();
    EXPECT_EQ(t.text(), c.id) << c.loan << " form " << c.form;
  }
}

// Pools made by hand: a re-REMIC line whose child deal is not loaded, a pool number carrying its
// CUSIP behind the terminator, and a note pool, which takes its main pool's identifier.
TEST(PoolUniqueId, ReremicCusipAndNotePools) {
  IdsDeal t;
  cmop deal = t.deal();
  pool *re = cm_new_pip(deal);
  std::strcpy(re->pi_pnum, "CHILD");
  std::strcpy(re->pi_pooltype, "A1");
  re->pi_cmop = reinterpret_cast<cmo *>(re->pi_pnum); // the placeholder of an unloaded child
  EXPECT_EQ(cm_gen_unique_pip_id(deal, re, 0), "RECHILD-A1");
  EXPECT_EQ(cm_gen_unique_pip_id(deal, re, 1), "RECHILD-A1");
  // "123456", its terminator, "@" and nine characters: that CUSIP, before any loan data.
  std::memcpy(re->pi_pnum, "123456\0@912828AB1", 18);
  EXPECT_STREQ(cm_get_pip_cusip(deal, re), "912828AB1");
  EXPECT_EQ(cm_gen_unique_pip_id(deal, re, 1), "CU912828AB1");
  EXPECT_EQ(cm_gen_unique_pip_id(deal, re, 0), "RE123456-A1");
  re->pi_cmop = nullptr;
  cm_free_pip(deal, re);

  pool *note_pool = cm_new_pip(deal);
  cmo_pnote note{};
  note.pip = note_pool;
  note.loan = t.loan("L4");
  loanattr attr{};
  attr.la_pnote_list = &note;
  note_pool->pi_loanattrp = &attr;
  EXPECT_EQ(cm_gen_unique_pip_id(deal, note_pool, 1), "CU123456789");
  note_pool->pi_loanattrp = nullptr;
  cm_free_pip(deal, note_pool);
}

TEST(PoolUniqueId, VerificationAgainstEveryPool) {
  IdsDeal t;
  struct Case {
    const char *id;
    const char *plain; // NULL: no pool has it
  } cases[] = {
      {"LXLX4", "LXLX4"},
      {"CU123456789", "LXLX4"}, // the CUSIP form leads to the plain identifier
      {"LIPOOLIDS-3", "LIPOOLIDS-3"},
      {"LNPOOLIDS-L2", "LNPOOLIDS-L2"},
      {"LXLX1", nullptr}, // L1's best plain identifier is its ISIN
  };
  for (const Case &c : cases) {
    ASSERT_EQ(t.ask(OCMOADDLINFO_PIP_UNIQUE_ID, 0, nullptr, c.id,
                    OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY),
              0)
        << t.msg();
    if (c.plain) EXPECT_EQ(t.text(), c.plain) << c.id;
    else EXPECT_EQ(t.info().retval_ptr, nullptr) << c.id;
  }
  // Built once, on the first check: one entry per loan, and one more for L4's CUSIP form.
  EXPECT_EQ(t.deal()->envp->n_pip_unique_ids, 5);
}

TEST(PoolUniqueId, VerificationRefusals) {
  IdsDeal t;
  EXPECT_EQ(t.ask(OCMOADDLINFO_PIP_UNIQUE_ID, 0, nullptr, "LXLX4", 0), 1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_PIP_UNIQUE_ID: incorrect input ");
  EXPECT_EQ(t.ask(OCMOADDLINFO_PIP_UNIQUE_ID, 0, nullptr, nullptr,
                  OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY),
            1);
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_PIP_UNIQUE_ID with OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY "
                     "required inpval_str != NULL");
  // A child deal's record (its parent set) may not verify.
  cmop deal = t.deal();
  deal->parent = deal;
  EXPECT_EQ(t.ask(OCMOADDLINFO_PIP_UNIQUE_ID, 0, nullptr, "LXLX4",
                  OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY),
            1);
  deal->parent = nullptr;
  EXPECT_EQ(t.msg(), "OCMOADDLINFO_PIP_UNIQUE_ID with OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY may "
                     "only use topmost deal ocmo");
}

} // namespace
