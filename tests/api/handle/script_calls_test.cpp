// The public script calls on an opened deal: the script record from the structure factory, the
// refusals of ocmo_parse_script, runs whose failures come back as 1 without ending the call, the
// result value a caller sets, and freeing.
#include "api/ocmo_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_deal.h"
#include "symbols/scripts/script_handle.h"

namespace {

const char kQuery[] = "SCRIPT_NAME = \"Q\"\nSCRIPT_TYPE = ASSET_QUERY\nSCRIPT_RETURN_TYPE = ";

// A script record made by the factory, freed with it.
struct Record {
  OCMO *h;
  OCMO_SCRIPT *r;
  std::string text;
  explicit Record(OCMO *handle, const char *name = nullptr)
      : h(handle), r(static_cast<OCMO_SCRIPT *>(
                       ocmo_make_struct(handle, OCMO_STRUCT_SCRIPT, name, nullptr))) {}
  ~Record() {
    void *p = r;
    ocmo_free_struct(h, OCMO_STRUCT_SCRIPT, &p);
  }
  void *parse(const std::string &script) {
    text = script;
    r->script_string = text.data();
    return ocmo_parse_script(h, r);
  }
};

TEST(ScriptCalls, TheFactoryMakesAndFreesScriptRecords) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  const char *msg = "unset";
  auto *r = static_cast<OCMO_SCRIPT *>(
      ocmo_make_struct(o.h, OCMO_STRUCT_SCRIPT, "A_NAME_LONGER_THAN_23_CHARACTERS", &msg));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(msg, nullptr);
  EXPECT_EQ(std::string(r->script_name), std::string("A_NAME_LONGER_THAN_23_CHARACTERS", 23));
  EXPECT_EQ(r->script_string, nullptr);
  // A copy of the record is not the factory's: its private block points at the original.
  OCMO_SCRIPT copy = *r;
  void *p = &copy;
  EXPECT_EQ(ocmo_free_struct(o.h, OCMO_STRUCT_SCRIPT, &p), 1);
  EXPECT_EQ(p, &copy);
  p = r;
  EXPECT_EQ(ocmo_free_struct(o.h, OCMO_STRUCT_SCRIPT, &p), 0);
  EXPECT_EQ(p, nullptr);
}

TEST(ScriptCalls, RefusedRecordsAreReportedWithoutAJump) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  EXPECT_EQ(ocmo_parse_script(o.h, nullptr), nullptr);
  EXPECT_EQ(o.last_error(), "Pointer to script is NULL");
  Record rec(o.h);
  EXPECT_EQ(ocmo_parse_script(o.h, rec.r), nullptr);
  EXPECT_EQ(o.last_error(), "Script structure has neither string nor filename.");
  std::string text = std::string(kQuery) + "DOUBLE\n{\n RETURN 1;\n}\n";
  char file[] = "SCRIPT.TXT";
  rec.r->script_string = text.data();
  rec.r->script_filename = file;
  EXPECT_EQ(ocmo_parse_script(o.h, rec.r), nullptr);
  EXPECT_EQ(o.last_error(), "Script structure has both string and filename.");
  rec.r->script_filename = nullptr;
  // A script with errors: no handle, its messages in the record.
  EXPECT_EQ(rec.parse(std::string(kQuery) + "DOUBLE\n{\n FROBNICATE;\n}\n"), nullptr);
  ASSERT_NE(rec.r->script_errmsgs, nullptr);
  ASSERT_NE(rec.r->script_errmsgs[0], nullptr);
  EXPECT_NE(std::string(rec.r->script_errmsgs[0]).find("unknown statement"), std::string::npos)
      << rec.r->script_errmsgs[0];
}

TEST(ScriptCalls, RunsSetResultsAndFailuresComeBackAsOne) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  Record rec(o.h);
  // 3 * 4 + 2 computed by the script.
  void *s = rec.parse(std::string(kQuery) + "DOUBLE\n{\n VAR DOUBLE X = 3;\n RETURN X * 4 + 2;\n}\n");
  ASSERT_NE(s, nullptr) << (rec.r->script_errmsgs ? rec.r->script_errmsgs[0] : "");
  EXPECT_EQ(ocmo_eval_script(o.h, s), 0) << o.last_error();
  EXPECT_EQ(o.last_error(), "");
  const cm_dataval &result = static_cast<scrhdlp>(s)->retval;
  ASSERT_EQ(result.type, CM_DATAVAL_DOUBLE);
  EXPECT_DOUBLE_EQ(result.v.d, 3 * 4 + 2);

  // The caller's STRING value is copied: changing the caller's text leaves the result alone.
  char text[] = "caller";
  cm_dataval v{};
  v.type = CM_DATAVAL_STRING;
  v.v.s = text;
  EXPECT_EQ(ocmo_set_script_retval(o.h, s, &v), 0);
  text[0] = 'X';
  ASSERT_EQ(result.type, CM_DATAVAL_STRING);
  EXPECT_STREQ(result.v.s, "caller");
  EXPECT_EQ(ocmo_set_script_retval(o.h, nullptr, &v), 1);
  EXPECT_EQ(ocmo_set_script_retval(o.h, s, nullptr), 0);
  EXPECT_EQ(result.type, CM_DATAVAL_NONE) << "a NULL value clears the result";

  // A statement that fails: 1, the message kept, the call returns normally.
  void *bad = rec.parse(std::string(kQuery) +
                        "DOUBLE\n{\n FUNCTION DOUBLE F(DOUBLE A) {\n  RETURN A;\n }\n"
                        " RETURN F(1, 2);\n}\n");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(ocmo_eval_script(o.h, bad), 1);
  EXPECT_NE(o.last_error().find("function # args not match"), std::string::npos) << o.last_error();
  // The deal is usable afterwards.
  EXPECT_EQ(ocmo_eval_script(o.h, s), 0) << o.last_error();
  EXPECT_EQ(ocmo_eval_script(o.h, nullptr), 1);
  EXPECT_EQ(o.last_error(), "") << "a NULL script gives 1 with no message";

  ocmo_free_script_handle(o.h, &s);
  EXPECT_EQ(s, nullptr);
  ocmo_free_script_handle(o.h, &s);
  ocmo_free_script_handle(o.h, nullptr);
  ocmo_free_script_handle(o.h, &bad);
}

// A parsed script becomes the deal's prepayment script, which the deal owns until a later one
// replaces it or a caller detaches it; a script parsed with another handle is refused.
TEST(ScriptCalls, TheDealsPrepaymentScript) {
  OpenedDeal o, other;
  ASSERT_NE(o.h, nullptr);
  ASSERT_NE(other.h, nullptr);
  const std::string prepay = "SCRIPT_NAME = \"PP\"\nSCRIPT_TYPE = PREPAYMENT\n{\n CPR = 6;\n}\n";
  EXPECT_EQ(ocmo_set_prepay_script(o.h, nullptr), 1);
  EXPECT_EQ(o.last_error(), "Pointer to script handle is NULL");

  Record theirs(other.h);
  void *foreign = theirs.parse(prepay);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(ocmo_set_prepay_script(o.h, foreign), 1);
  EXPECT_NE(o.last_error().find("does not match deal that script was parsed with"),
            std::string::npos)
      << o.last_error();
  EXPECT_EQ(ocmo_get_prepay_script(o.h, 0), nullptr) << "the deal's script is unchanged";
  ocmo_free_script_handle(other.h, &foreign);

  Record rec(o.h);
  void *first = rec.parse(prepay);
  void *second = rec.parse(prepay);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(o.h->ocmo_has_prepay_script, 0);
  EXPECT_EQ(ocmo_set_prepay_script(o.h, first), 0) << o.last_error();
  EXPECT_EQ(o.h->ocmo_has_prepay_script, 1);
  EXPECT_EQ(ocmo_get_prepay_script(o.h, 0), first);
  EXPECT_EQ(ocmo_get_prepay_script(o.h, 0), first) << "detach 0 keeps it on the deal";
  EXPECT_EQ(o.h->ocmo_has_prepay_script, 1);
  EXPECT_EQ(ocmo_set_prepay_script(o.h, second), 0) << "the first is freed by the deal";
  EXPECT_EQ(ocmo_get_prepay_script(o.h, 1), second);
  EXPECT_EQ(o.h->ocmo_has_prepay_script, 0) << "a detached script leaves the deal without one";
  EXPECT_EQ(ocmo_get_prepay_script(o.h, 1), nullptr) << "detached once";
  ocmo_free_script_handle(o.h, &second);
}

} // namespace
