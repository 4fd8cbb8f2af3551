// The UPDATE_RULES record: lines kept as written in the order read, the 200-line limit with the
// table's empty last slot, and the teardown's release of lines and table.
#include "parser/records/update_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/teardown.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/records/records_fixture.h"

namespace {

std::string rules(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "UPDATE_RULES line " + std::to_string(i) + "\n";
  return text;
}

} // namespace

TEST(UpdateRules, LinesAsWrittenInOrder) {
  RecordDeal r;
  ASSERT_EQ(r.dispatch("UPDATE_RULES Tranche \"A\" keeps its Factor\nUPDATE_RULES: second\n"), 0)
      << r.msg();
  char **t = r.deal.run.update_rules;
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t[0], "Tranche \"A\" keeps its Factor") << "letter case as written";
  EXPECT_STREQ(t[1], "second") << "a colon after the keyword is not part of the line";
  // A null pointer ends the table; a reader needs no separate count.
  EXPECT_EQ(t[2], nullptr);
  EXPECT_EQ(cm_update_rules(&r.deal), t) << "the deal's accessor answers the table";
  // Both addresses are saved before the teardown, since the table can no longer be read after it.
  // They are used only as keys into served, which no longer holds an address once its memory is
  // released.
  void *const table = t;
  void *const line = t[0];
  cm_free_update_rules(&r.deal);
  EXPECT_EQ(r.deal.run.update_rules, nullptr);
  EXPECT_EQ(cm_update_rules(&r.deal), nullptr);
  EXPECT_EQ(r.served.count(table), 0u) << "the table released";
  EXPECT_EQ(r.served.count(line), 0u) << "its lines released";
}

// The table has 201 slots: 200 lines fill indexes 0 to 199, and index 200 stays null as the end
// mark. The 201st record must be refused and not written into that slot.
TEST(UpdateRules, TwoHundredLinesAndNoMore) {
  RecordDeal full;
  ASSERT_EQ(full.dispatch(rules(200)), 0) << full.msg();
  EXPECT_STREQ(full.deal.run.update_rules[199], "line 200");
  EXPECT_EQ(full.deal.run.update_rules[200], nullptr);

  RecordDeal over;
  EXPECT_NE(over.dispatch(rules(201)), 0);
  EXPECT_NE(over.msg().find("MAX_UPDATE_RULES exceeded"), std::string::npos) << over.msg();
  EXPECT_EQ(over.deal.run.update_rules[200], nullptr) << "the end slot stays empty";
  // The destructor of RecordDeal calls the same function again. The first call sets the table
  // pointer to null, so the teardown has to accept a deal without a table.
  cm_free_update_rules(&full.deal);
  cm_free_update_rules(&over.deal);
}
