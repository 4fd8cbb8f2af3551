// The index requests of the additional-info service: the IDX file names (request 42), the
// definition record of an index name (92), the determination date of an index sub-series (114), the proxy record of an
// index (145), and request 221, which marks an index
// referenced by a parsed deal (its text upper-cased, an optional quoted sub-series name),
// refreshes the handle's index arrays and, in a child deal, passes the new index to the top deal.
#include "api/addlinfo/index_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/addlinfo/unset_results.h"
#include "api/support/handle_index_info.h"
#include "api/support/index_vectors.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "api/foundation/entry_shell.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "deal/record/deal_alloc.h"
#include "parser/reference/idx_file_name.h"
#include "parser/reference/index_table.h"
#include "util/case_files.h"
#include "support/idl_text.h"
#include "support/temp_dir.h"
#include "util/business_days.h"

namespace {

constexpr int32_t kCmt7yr = 7;   // CMT_7YR in the environment's index list
constexpr int32_t kCmt30yr = 15; // CMT_30YR

bool has_subseries(cmop deal, int32_t i, const char *name) {
  for (const cmihist *h = deal->vindex_info[i]->use.cmi_histp; h; h = h->cmihist_next)
    if (std::strcmp(h->cmihist_name, name) == 0) return true;
  return false;
}

// Through the public request on a parsed deal: what the inputs give, and what is marked.
TEST(SetIndexReferenced, MarksTheIndexOrSaysWhy) {
  struct Case {
    const char *why;
    const char *text;
    int32_t no;
    double dbl;
    int result;
    std::string msg;      // of a failure
    int32_t index;        // marked referenced (-1 none)
    const char *subname;  // a sub-series it then has, or NULL
  } cases[] = {
      {"a name in lower case", "cmt_7yr", 0, 0.0, 0, "", kCmt7yr, nullptr},
      {"a quoted sub-series, upper-cased too", "CMT_30YR(\"h15\")", 0, 0.0, 0, "", kCmt30yr, "H15"},
      {"no name in the text", "NO_SUCH_INDEX", 0, 0.0, 1,
       "OCMOADDLINFO_SET_INDEX_REFERENCED unable to parse index in inpval_str= NO_SUCH_INDEX ",
       -1, nullptr},
      {"addl_info_no other than 0", "CMT_7YR", 1, 0.0, 1, "addl_info_no must be 0", -1, nullptr},
      {"an input the request does not take", "CMT_7YR", 0, 2.5, 1, "inpval_dbl must be 0", -1,
       nullptr},
      {"no text: nothing to do", nullptr, 0, 0.0, 0, "", -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RequestDeal r("TRINFO");
    ASSERT_NE(r.d.h, nullptr);
    cmop deal = r.d.deal();
    const int32_t before = cmo_calc_nindexes_referenced(deal);
    std::string text = c.text ? c.text : "";
    r.info().inpval_str = c.text ? text.data() : nullptr;
    r.info().inpval_dbl = c.dbl;
    EXPECT_EQ(r.ask(OCMOADDLINFO_SET_INDEX_REFERENCED, c.no), c.result) << r.msg();
    if (c.result) {
      EXPECT_EQ(r.msg(), c.msg);
    }
    r.info().inpval_str = nullptr;
    r.info().inpval_dbl = 0.0;
    EXPECT_EQ(cmo_calc_nindexes_referenced(deal), before + (c.index >= 0 ? 1 : 0));
    if (c.index < 0) continue;
    EXPECT_TRUE(cm_index_referenced(deal->vindex_info[c.index]));
    ASSERT_NE(r.d.h->ocmo_vindex_used, nullptr) << "the handle's arrays are refreshed";
    EXPECT_NE(r.d.h->ocmo_vindex_used[c.index], 0);
    if (c.subname) {
      EXPECT_TRUE(has_subseries(deal, c.index, c.subname));
    }
  }
}

// The IDX file names a deal may read: the caller's base name, the DEFINE IDXFILE one or the
// default, in the caller's IDX directory, else the update-file directory; lower case with
// case-sensitive directories; whether the deal reads its own histories in every case.
TEST(IdxFileName, BuildsTheNameOfTheChosenBase) {
  RequestDeal r("TRINFO");
  ASSERT_NE(r.d.h, nullptr);
  cmop deal = r.d.deal();
  std::string update_dir = deal->cdu_dir ? deal->cdu_dir : "";
  if (!update_dir.empty() && update_dir.back() != '/') update_dir += '/';
  const std::string fallback = cm_default_idx_fn(deal);
  ASSERT_FALSE(fallback.empty());
  struct Case {
    const char *why;
    int32_t no;
    const char *setting;  // ocmomisc_idx_filename copy, or NULL
    const char *define;   // DEFINE IDXFILE name, or NULL
    const char *dir;      // ocmomisc_idx_directory copy, or NULL
    uint8_t internal;     // DEFINE IDXFILE USE_INTERNAL_IDX_INFO
    bool case_sensitive;
    std::string name;     // retval_ptr; "" NULL
  } cases[] = {
      {"the caller's base name", 1, "MyIdx", "DefIdx", nullptr, 0, false, update_dir + "MyIdx.IDX"},
      {"the DEFINE IDXFILE name", 2, "MyIdx", "DefIdx", nullptr, 1, false,
       update_dir + "DefIdx.IDX"},
      {"the default name", 3, "MyIdx", "DefIdx", nullptr, 0, false, update_dir + fallback + ".IDX"},
      {"in the caller's directory", 2, nullptr, "DefIdx", "/data/idx", 0, false,
       "/data/idx/DefIdx.IDX"},
      {"lower case with case-sensitive directories", 2, nullptr, "DefIdx", "/Data/Idx", 0, true,
       "/Data/Idx/defidx.idx"},
      {"no caller's base name", 1, nullptr, "DefIdx", nullptr, 1, false, ""},
      {"no DEFINE IDXFILE name", 2, "MyIdx", nullptr, nullptr, 0, false, ""},
      {"another choice", 4, "MyIdx", "DefIdx", nullptr, 1, false, ""},
      {"a negative choice", -1, "MyIdx", "DefIdx", nullptr, 0, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    cmo_release(deal, deal->idx_filename);
    cmo_release(deal, deal->idx_directory);
    deal->idx_filename = c.setting ? cmo_copy_text(deal, c.setting) : nullptr;
    deal->idx_directory = c.dir ? cmo_copy_text(deal, c.dir) : nullptr;
    deal->define.idxfile_name.reset();
    if (c.define) deal->define.idxfile_name = c.define;
    deal->define.use_internal_idx_info = c.internal;
    ocmo_use_case_sensitive_path = c.case_sensitive ? 1 : 0;
    EXPECT_EQ(r.ask(OCMOADDLINFO_IDX_FILE_NAME, c.no), 0) << r.msg();
    ocmo_use_case_sensitive_path = 0;
    EXPECT_EQ(r.info().retval_ptr ? std::string(static_cast<char *>(r.info().retval_ptr)) : "",
              c.name);
    EXPECT_EQ(r.info().retval_int, c.internal);
  }
  deal->define.use_internal_idx_info = 1;
  EXPECT_EQ(r.ask(OCMOADDLINFO_IDX_FILE_NAME, 0), 1);
  EXPECT_EQ(r.msg(), "OCMOADDLINFO_IDX_FILE_NAME addl_info_no 0 (the IDX file the deal read) is "
                     "not supported yet");
  EXPECT_EQ(r.info().retval_int, 1);
  deal->define.use_internal_idx_info = 0;
}

// A name the environment lists gives the environment's record; a name it does not list, the
// INDEXES.IDL row of that name; any other name NULL; no name sets no result.
TEST(IndexInfo, GivesTheDefinitionRecordOfTheName) {
  RequestDeal r("TRINFO");
  ASSERT_NE(r.d.h, nullptr);
  cmop deal = r.d.deal();
  TempDir dir("ocmo_addlinfo_index_info");
  dir.put("indexes.idl", idl_text_head("Index table", {"NAME", "FULLNAME", "HISTORY"}, 30) +
                             "SOFR_3M|Term SOFR 3 months|yes\n");
  deal->conv.idl_dir = dir.dir.string() + "/";
  const cmoenv *env = cm_thread_shared_cmoenvp(nullptr, deal);
  struct Case {
    const char *why;
    const char *name;
    const char *def_name; // the record's name; NULL: no record
  } cases[] = {
      {"an environment index, in lower case", "cmt_7yr", "CMT_7YR"},
      {"a row of INDEXES.IDL only", "Sofr_3m", "SOFR_3M"},
      {"a name known nowhere", "NO_SUCH_INDEX", nullptr},
      {"no name: nothing is set", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    std::string name = c.name ? c.name : "";
    r.info().inpval_str = c.name ? name.data() : nullptr;
    EXPECT_EQ(r.ask(OCMOADDLINFO_INDEX_INFO), 0) << r.msg();
    if (!c.name) {
      expect_all_unset(r.info());
      continue;
    }
    const auto *def = static_cast<const indexidl *>(r.info().retval_ptr2);
    if (!c.def_name) {
      EXPECT_EQ(def, nullptr);
      continue;
    }
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->name, c.def_name);
  }
  r.info().inpval_str = const_cast<char *>("CMT_7YR");
  ASSERT_EQ(r.ask(OCMOADDLINFO_INDEX_INFO), 0);
  EXPECT_EQ(r.info().retval_ptr2, env->env_vindex_defs[kCmt7yr])
      << "the environment's own record, not a copy";
  r.info().inpval_str = nullptr;
  deal->conv.idl_dir.clear();
}

// The proxy record of an index number the deal covers (its records extended first), NULL for an
// index without one, and the range message otherwise.
TEST(GetIndexProxy, GivesTheProxyRecordOrSaysWhy) {
  RequestDeal r("TRINFO");
  ASSERT_NE(r.d.h, nullptr);
  cmop deal = r.d.deal();
  cm_fill_deal_extended_index_info(deal);
  cmo_vindex_info *with_proxy = deal->vindex_info[kCmt30yr];
  with_proxy->fc.ix_has_proxy = 1;
  with_proxy->fc.ix_proxy.ixp_index = kCmt7yr;
  with_proxy->fc.ix_proxy.ixp_spread = 0.25;
  const int32_t beyond = deal->cmo_nindex_info + 1;
  struct Case {
    const char *why;
    int32_t index;
    int result;
    std::string msg;
    const void *proxy;
  } cases[] = {
      {"an index with a proxy", kCmt30yr, 0, "", &with_proxy->fc.ix_proxy},
      {"an index without one", kCmt7yr, 0, "", nullptr},
      {"a negative number", -1, 1, "inpval_int (-1) must be ith_index referenced in the deal",
       nullptr},
      {"a number beyond the environment's", beyond, 1,
       "inpval_int (" + std::to_string(beyond) + ") must be ith_index referenced in the deal",
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    r.info().inpval_int = c.index;
    EXPECT_EQ(r.ask(OCMOADDLINFO_GET_INDEX_PROXY), c.result) << r.msg();
    if (c.result) {
      EXPECT_EQ(r.msg(), c.msg);
    }
    EXPECT_EQ(r.info().retval_ptr2, c.proxy);
  }
  r.info().inpval_int = 0;
}

// The determination date of a sub-series in the asked month: its day, moved by its determination
// convention and then by its look-back convention; 0 whenever the index, the sub-series or its
// day is not known. 2024-03-16 is a Saturday.
TEST(IndexSubnameDate, GivesTheDeterminationDayInTheMonth) {
  RequestDeal r("TRINFO");
  ASSERT_NE(r.d.h, nullptr);
  cmop deal = r.d.deal();
  std::string mark = "CMT_7YR(\"H15\")";
  r.info().inpval_str = mark.data();
  ASSERT_EQ(r.ask(OCMOADDLINFO_SET_INDEX_REFERENCED), 0) << r.msg();
  cmihist *h = deal->vindex_info[kCmt7yr]->use.cmi_histp;
  while (h && std::strcmp(h->cmihist_name, "H15") != 0) h = h->cmihist_next;
  ASSERT_NE(h, nullptr);
  struct Case {
    const char *why;
    const char *index;
    const char *subname;
    uint8_t day;
    int8_t determ, lookback; // conventions; BD_NONE: the sub-series has none
    int32_t date;            // retval_long
  } cases[] = {
      {"the day alone, names in lower case", "cmt_7yr", "h15", 16, BD_NONE, BD_NONE, 20240316},
      {"moved to the next business day", "CMT_7YR", "H15", 16, BD_FOLLOWING, BD_NONE, 20240318},
      {"the look-back convention alone", "CMT_7YR", "H15", 16, BD_NONE, BD_PRECEDING, 20240315},
      {"the look-back convention after the other", "CMT_7YR", "H15", 16, BD_FOLLOWING,
       BD_PRECEDING, 20240318},
      {"a business day stays", "CMT_7YR", "H15", 14, BD_FOLLOWING, BD_PRECEDING, 20240314},
      {"no day yet", "CMT_7YR", "H15", 0, BD_FOLLOWING, BD_NONE, 0},
      {"a sub-series the index lacks", "CMT_7YR", "H16", 16, BD_NONE, BD_NONE, 0},
      {"no sub-series name", "CMT_7YR", nullptr, 16, BD_NONE, BD_NONE, 0},
      {"no index name", nullptr, "H15", 16, BD_NONE, BD_NONE, 0},
      {"a name the environment lacks", "NO_SUCH_INDEX", "H15", 16, BD_NONE, BD_NONE, 0},
  };
  auto convention = [](int8_t c) {
    std::unique_ptr<businessday> bd;
    if (c != BD_NONE) {
      bd = std::make_unique<businessday>();
      bd->convention = c;
    }
    return bd;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    h->cmihist_determ_day = c.day;
    h->cmihist_determ_bd = convention(c.determ);
    h->cmihist_lookback_bd = convention(c.lookback);
    std::string index = c.index ? c.index : "", subname = c.subname ? c.subname : "";
    r.info().inpval_str = c.index ? index.data() : nullptr;
    r.info().inpval_ptr = c.subname ? subname.data() : nullptr;
    r.info().inpval_date = 20240301;
    EXPECT_EQ(r.ask(OCMOADDLINFO_INDEX_SUBNAME_DATE), 0) << r.msg();
    EXPECT_EQ(r.info().retval_long, c.date);
  }
  r.info().inpval_str = nullptr;
  r.info().inpval_ptr = nullptr;
  r.info().inpval_date = 0;
}

// Two opened deals, the second linked under the first as its child for the length of a test.
struct TopAndChild {
  RequestDeal top{"TRINFO"}, child{"GRPINFO"};
  TopAndChild() {
    child.d.deal()->parent = top.d.deal();
    child.d.deal()->matriarch = top.d.deal();
  }
  ~TopAndChild() {
    child.d.deal()->parent = nullptr;
    child.d.deal()->matriarch = child.d.deal();
  }
  cmop kid() { return child.d.deal(); }
  void use(int32_t i) {
    EXPECT_EQ(in_entry([&] { cm_set_index_used2(kid(), i, "", nullptr, CMI_USE_DEAL, nullptr); }), 0);
  }
  int mark(const char *text) {
    int result = -1;
    EXPECT_EQ(in_entry([&] { result = cm_set_index_referenced(kid(), text); }), 0);
    return result;
  }
  template <class F> int in_entry(F &&body) { return ocmo_entry(child.d.h, "OCMO_TEST", body); }
};

// The index a child deal comes to reference reaches its top deal, also when the child's count of
// referenced indexes comes to equal its highest index number before the call (so that a test of
// the count against that number alone would see no change).
TEST(SetIndexReferenced, TheTopDealInheritsTheChildsNewIndex) {
  struct Case {
    const char *why;
    bool count_meets_highest;
  } cases[] = {{"a count unlike the highest number", false},
               {"the count comes to equal the highest number", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TopAndChild t;
    ASSERT_NE(t.top.d.h, nullptr);
    ASSERT_NE(t.child.d.h, nullptr);
    cm_fill_deal_extended_index_info(t.kid());
    const int32_t highest = t.kid()->cmo_nindex_info;
    ASSERT_GT(highest, kCmt7yr);
    for (int32_t i = 0; c.count_meets_highest && i <= highest; ++i)
      if (i != kCmt7yr && cmo_calc_nindexes_referenced(t.kid()) < highest - 1) t.use(i);
    EXPECT_EQ(t.mark("CMT_7YR"), 0);
    if (c.count_meets_highest) {
      ASSERT_EQ(cmo_calc_nindexes_referenced(t.kid()), highest);
    }
    const cmo_vindex_info *r = t.top.d.deal()->vindex_info[kCmt7yr];
    EXPECT_TRUE(cm_index_referenced(r));
    EXPECT_EQ(r->cmi_inherited, 1);
    ASSERT_NE(t.top.d.h->ocmo_vindex_used, nullptr) << "the top deal's arrays are refreshed";
    EXPECT_NE(t.top.d.h->ocmo_vindex_used[kCmt7yr], 0);
  }
}

} // namespace
