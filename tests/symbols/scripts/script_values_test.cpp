// Script values and their conversions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "deal/threads/thread_strings.h"
#include "symbols/scripts/script_fixture.h"
#include "symbols/scripts/script_values.h"

namespace {

using ::testing::HasSubstr;

TEST(ScriptValues, SettingByType) {
  ScriptDeal d;
  const double abc = cm_thread_str2val(&d.deal, "ABC");
  ASSERT_TRUE(cm_is_string_code(abc));
  struct Case {
    int32_t type;
    double x;
    const char *text; // STRING: the text expected
    double number;    // INT, DOUBLE: the number expected
  } cases[] = {
      {CM_DATAVAL_STRING, abc, "ABC", 0},
      {CM_DATAVAL_STRING, 1.5, "", 0}, // no string code: the empty string
      {CM_DATAVAL_INT, 2.9, nullptr, 2},
      {CM_DATAVAL_INT, -2.9, nullptr, -2},
      {CM_DATAVAL_DOUBLE, -2.9, nullptr, -2.9},
  };
  // Each value goes in through cm_set_dataval, is looked at in the union member its type selects,
  // and is then read back as a double.
  for (const Case &c : cases) {
    cm_dataval v{};
    v.type = c.type;
    // An INT drops the fraction towards zero: 2.9 is stored as 2 and -2.9 as -2, where rounding
    // down would give -3.
    cm_set_dataval(&d.deal, &v, nullptr, c.x);
    EXPECT_EQ(v.owned, 0) << c.x;
    if (c.type == CM_DATAVAL_STRING) EXPECT_STREQ(v.v.s, c.text);
    else if (c.type == CM_DATAVAL_INT) EXPECT_EQ(v.v.i, c.number) << c.x;
    else EXPECT_EQ(v.v.d, c.number);
    // A STRING reads back as a code, so the expected side codes the text as well; for 1.5 both are
    // the code of the empty string.
    EXPECT_EQ(cm_get_dataval(&d.deal, &v, nullptr),
              c.type == CM_DATAVAL_STRING ? cm_thread_str2val(&d.deal, c.text) : c.number);
  }
  // A STRING without text reads as the code of the empty string.
  cm_dataval none{CM_DATAVAL_STRING, {}, 0};
  const double code = cm_get_dataval(&d.deal, &none, nullptr);
  EXPECT_STREQ(cm_thread_val2str(&d.deal, code), "");
}

TEST(ScriptValues, CopiesOwnTheirTextAndPointerTypesAreRefused) {
  ScriptDeal d;
  char text[] = "Prime";
  cm_dataval source{CM_DATAVAL_STRING, {}, 0};
  source.v.s = text;
  cm_dataval copy{};
  cm_copy_dataval(&d.deal, &copy, &source);
  // Changing the source after the copy shows that the copy holds its own characters; with a shared
  // pointer it would now read Xrime.
  text[0] = 'X';
  EXPECT_STREQ(copy.v.s, "Prime");
  EXPECT_EQ(copy.owned, 1);
  cm_clean_dataval(&d.deal, &copy);
  EXPECT_EQ(copy.owned, 0);

  // The value is built with the type already set, and both directions must refuse it, each with
  // its own message.
  for (int32_t type : {CM_DATAVAL_PTR, CM_DATAVAL_PIP}) {
    cm_dataval v{type, {}, 0};
    EXPECT_NE(d.land([&] { cm_set_dataval(&d.deal, &v, nullptr, 1); }), 0);
    EXPECT_THAT(d.msg(), HasSubstr("CM_SET_DATAVAL: bad dataval type"));
    EXPECT_NE(d.land([&] { cm_get_dataval(&d.deal, &v, nullptr); }), 0);
    EXPECT_THAT(d.msg(), HasSubstr("unknown dataval type"));
  }
  EXPECT_STREQ(cm_dataval_type_name(-1), "????");
  EXPECT_STREQ(cm_dataval_type_name(CM_DATAVAL_DOUBLE), "DOUBLE");
}

} // namespace

