// DEFINE TABLE: the header, numeric and text columns, the data records that follow, STRAT
// repeats, and every refusal with its message.
#include "parser/define/define_table.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/deal_tables.h"
#include "parser/define/define_fixture.h"

namespace {

// Deal for the table tests, run at check level 0. Its own destructor runs before the base one, so
// cm_free_tables still gets a live deal. count() and table() read the deal's records directly, and
// table(i) has no bounds check, so a test asserts the count before it indexes.
struct TableDeal : DefineDeal {
  TableDeal() : DefineDeal(0) {}
  ~TableDeal() { cm_free_tables(&deal); }
  int32_t count() const { return deal.items.records.n_tables; }
  cmo_table *table(int32_t i) { return deal.items.records.tables[i]; }
};

} // namespace

TEST(DefineTable, NumericAndTextColumns) {
  TableDeal d;
  ASSERT_EQ(d.dispatch("DEFINE TABLE \"RATES\" (2, 3) = \"TERM\" \"RATE\" \"Name\"\n"
                       "  12  5.5  \"Short\"\n"
                       "  24  -6   \"Long term\"\n"
                       "DEFINE TABLE \"ONE\" (1,1) = \"X\"\n"
                       "7\n"),
            0)
      << d.msg();
  ASSERT_EQ(d.count(), 2) << "the record after the rows is read as a record again";
  cmo_table *t = d.table(0);
  EXPECT_STREQ(t->tbl_name, "RATES");
  EXPECT_EQ(t->tbl_index, 0);
  EXPECT_EQ(t->tbl_strat, 0);
  EXPECT_EQ(t->tbl_nrows, 2);
  ASSERT_EQ(t->tbl_ncols, 3);
  // Column numbers count from 0 in the order of the header names, so RATE, the second name, is 1.
  EXPECT_EQ(cm_colname_to_colno(&d.deal, t, "RATE"), 1);
  EXPECT_EQ(cm_colname_to_colno(&d.deal, t, "NAME"), 2) << "names in the record's letter case";
  ASSERT_NE(t->tbl_numcols, nullptr);
  // Cells are addressed by column first and row second: [0][1] is TERM in the second row, 24, and
  // [1][1] is RATE in the same row, -6.
  EXPECT_EQ(t->tbl_numcols[0][1], 24.0);
  EXPECT_EQ(t->tbl_numcols[1][1], -6.0);
  // A column has storage in just one of the two arrays, and its entry in the other is null. Code
  // that walks the columns must test the pointer before it reads a row.
  EXPECT_EQ(t->tbl_numcols[2], nullptr);
  ASSERT_NE(t->tbl_textcols, nullptr);
  EXPECT_EQ(t->tbl_textcols[0], nullptr);
  EXPECT_STREQ(t->tbl_textcols[2][0], "Short") << "texts as read";
  EXPECT_STREQ(t->tbl_textcols[2][1], "Long term");
  EXPECT_EQ(cm_tblname_to_tblno(&d.deal, "ONE"), 1);
  EXPECT_EQ(d.table(1)->tbl_numcols[0][0], 7.0);
}

TEST(DefineTable, StratRepeatIsReadAndDropped) {
  TableDeal d;
  ASSERT_EQ(d.dispatch("DEFINE TABLE STRAT \"S\" (1, 1) = \"A\"\n"
                       "1\n"
                       "DEFINE TABLE STRAT \"S\" (2, 2) = \"A\" \"B\"\n"
                       "2 3\n"
                       "4 5\n"
                       "DEFINE TABLE \"T\" (1, 1) = \"A\"\n"
                       "9\n"),
            0)
      << d.msg();
  // The repeat declares two rows of two values, and both must be consumed although they are
  // dropped. Left in the input, "2 3" would be taken for a record of its own. The count of 2
  // stands for S and T.
  ASSERT_EQ(d.count(), 2);
  EXPECT_EQ(d.table(0)->tbl_strat, 1);
  EXPECT_EQ(d.table(0)->tbl_ncols, 1) << "the first STRAT table stays in force";
  EXPECT_EQ(d.table(0)->tbl_numcols[0][0], 1.0);
  EXPECT_EQ(d.table(1)->tbl_index, 1) << "the next table takes the repeat's number";
}

TEST(DefineTable, Refusals) {
  struct Case {
    const char *records;
    const char *message;
    const char *reason;
  };
  // The row and column counts are refused at zero and below, which the 0 and -2 cases cover. The
  // quoted "x" case shows that the first row settles a column's kind: the 3 beneath it is then
  // refused because a text is expected. In the comment case one row has been stored when the
  // comment line stops the reading, hence "only 1 rows parsed".
  const Case cases[] = {
      {"DEFINE TABLE \"T\" (1, 1) = \"A\"\n1\nDEFINE TABLE \"T\" (1, 1) = \"A\"\n1\n",
       "Table \"T\" defined more than once", "a second table of the name without STRAT"},
      {"DEFINE TABLE \"T\" (0, 1) = \"A\"\n", "table must have at least one row", "no rows"},
      {"DEFINE TABLE \"T\" (1, -2) = \"A\"\n", "table must have at least one column", "no columns"},
      {"DEFINE TABLE \"T\" (1, 2) = \"A\" \"A\"\n1 2\n",
       "Column \"A\" in table \"T\" defined more than once", "a column name twice"},
      {"DEFINE TABLE \"T\" (1, 1) = \"A\" \"B\"\n1\n", "unexpected info in \"define TABLE ...\"",
       "more names than columns"},
      {"DEFINE TABLE \"T\" (2, 1) = \"A\"\n1\n",
       "end-of-file reached before completion of a table", "the input ends first"},
      {"DEFINE TABLE \"T\" (3, 1) = \"A\"\n1\n! a comment\n2\n",
       "Table \"T\" reqires 3 rows of data, only 1 rows parsed", "a comment among the rows"},
      {"DEFINE TABLE \"T\" (1, 1) = \"A\"\n1 2\n", "Too many columns in table \"T\"",
       "a value past the last column"},
      {"DEFINE TABLE \"T\" (2, 1) = \"A\"\n\"x\"\n3\n", "Expecting", "a text column's number"},
      {"DEFINE TABLE \"T\" 1, 1 = \"A\"\n", "Expecting", "the parenthesis"},
  };
  // Each case gets a new deal, since nearly all of them name their table T and one left from an
  // earlier case would bring up the duplicate message instead.
  for (const Case &c : cases) {
    TableDeal d;
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.reason);
  }
}
