// Tests of quoted text (appending, the as-read copy, missing closing quotes) and of internal
// string parsing (records of the string, then the interrupted record back as it was, macros of
// the string only, no nesting).
#include "parser/lexer/quoted_strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/macros.h"
#include "parser/lexer/cursor_fixture.h"

namespace {

using ::testing::HasSubstr;

// The first flag starts the string afresh and the second picks the as-read copy over the
// upper-cased record. The result is the length of the whole string so far, not of the piece just
// read, so the empty quotes appended to "Mixed Case" still give 10.
TEST(QuotedStrings, ReadAndAppend) {
  ReaderDeal r;
  r.load("NAME \"Mixed Case\" \"\" \"A\"\"B\" rest\n");
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_cursor += 4;
  char *s = nullptr;
  EXPECT_EQ(cm_pars_quoted_string(&r.deal, &s, 1, 1, nullptr, nullptr), 10);
  EXPECT_STREQ(s, "Mixed Case") << "the as-read copy keeps the letter case";
  EXPECT_EQ(cm_pars_quoted_string(&r.deal, &s, 0, 1, nullptr, nullptr), 10) << "empty text";
  EXPECT_EQ(cm_pars_quoted_string(&r.deal, &s, 1, 0, nullptr, nullptr), 1);
  // "A""B" is two quoted pieces side by side and not an escaped quote, so it takes two calls, and
  // the second one appends.
  EXPECT_EQ(cm_pars_quoted_string(&r.deal, &s, 0, 0, nullptr, nullptr), 2);
  EXPECT_STREQ(s, "AB") << "without reset the pieces are joined";
  EXPECT_STREQ(r.deal.rec_cursor, " REST");
  orvexsys_free(s, 0, &r.deal.ctx);
  // Going back to just after NAME reads the same quotes again through pars_maybe_string, which
  // returns a separate string on each call for the caller to free.
  r.deal.rec_cursor = r.deal.rec_buf + 4;
  s = pars_maybe_string(&r.deal);
  EXPECT_STREQ(s, "MIXED CASE") << "pars_string2 reads the upper-cased record";
  orvexsys_free(s, 0, &r.deal.ctx);
  s = pars_maybe_string(&r.deal);
  EXPECT_STREQ(s, "") << "two quotes in a row";
  orvexsys_free(s, 0, &r.deal.ctx);
  r.deal.rec_cursor = r.deal.rec_buf + std::string(r.deal.rec_buf).find(" REST");
  EXPECT_EQ(pars_maybe_string(&r.deal), nullptr) << "no quote follows";
}

TEST(QuotedStrings, MissingClosingQuote) {
  Cursor r("  \"OPEN TEXT");
  char *s = nullptr;
  EXPECT_EQ(r.land([&] { cm_pars_quoted_string(&r.deal, &s, 1, 0, "TRANCHE", "NAME"); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("TRANCHE NAME has no closing '\"' "));
  Cursor skip("\"OPEN TEXT");
  EXPECT_EQ(skip.land([&] { cm_skip_past_end_of_quoted_string(&skip.deal); }), CMO_JUMP_PARSE);
  // With no names to put in the message, the skipping function quotes the text itself.
  EXPECT_THAT(skip.msg(), HasSubstr("OPEN TEXT has no closing '\"' "));
  Cursor ok("\"X\" Y");
  cm_skip_past_end_of_quoted_string(&ok.deal);
  EXPECT_EQ(ok.rest(), " Y");
}

TEST(QuotedStrings, RestOfTheRecord) {
  ReaderDeal r;
  r.load("DESCRIPTION: Mixed Text here\nDESCRIPTION:\n");
  ASSERT_EQ(r.read(), 0);
  // Eleven characters put the cursor on the colon, which the copy leaves out together with the
  // blank after it.
  r.deal.rec_cursor += 11;
  char *s = pars_cpymalloc_str(&r.deal);
  EXPECT_STREQ(s, "Mixed Text here");
  orvexsys_free(s, 0, &r.deal.ctx);
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_cursor += 11;
  s = pars_cpymalloc_str(&r.deal);
  // A record with nothing after the colon gives an empty string and not null, and it still has to
  // be freed.
  EXPECT_STREQ(s, "");
  orvexsys_free(s, 0, &r.deal.ctx);
}

TEST(InternalStrings, RecordsOfTheStringThenTheInterruptedRecord) {
  ReaderDeal r;
  cmo_macro *outer = cm_get_macro_by_name(&r.deal, "#OUT", 1);
  // The macro is defined in the deal so that {#OUT} in the string would turn into OUTSIDE if the
  // deal's macros were still in view.
  const char *line[] = {"OUTSIDE"};
  cm_set_macro_contents(&r.deal, outer, 1, line);
  r.load("FIRST RECORD here\nSECOND\n");
  ASSERT_EQ(r.read(), 0);
  // The cursor is moved into the middle of the record, to the R of RECORD, so that going back to
  // the start of the record would not pass for restoring it.
  r.deal.rec_cursor += 6;
  char *const cursor = r.deal.rec_cursor;
  const int32_t no = r.deal.rec_no;
  cmo_intstr_state *saved = nullptr;
  cm_start_internal_string_parsing(&r.deal, &saved, "pool 1 {#OUT}\n{#VERCOMP}{1.0}{NEW}{OLD}\n");
  std::vector<std::string> got;
  while (r.read() == 0) got.push_back(r.deal.rec_cursor);
  EXPECT_EQ(got, (std::vector<std::string>{"POOL 1 {#OUT}", "NEW"}))
      << "the deal's macros are not seen; #VERCOMP is registered";
  // The refused second call must not disturb the first one: its saved state is still good for the
  // finish call below.
  EXPECT_EQ(r.land([&] {
    cmo_intstr_state *again = nullptr;
    cm_start_internal_string_parsing(&r.deal, &again, "X");
  }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Internal error: recursive call of cm_start_internal_string_parsing"));
  cmo_finish_internal_string_parsing(&r.deal, &saved);
  EXPECT_EQ(saved, nullptr);
  // The pointer itself is compared, so the record has to be back in the same buffer at the same
  // place. The text is checked separately below.
  EXPECT_EQ(r.deal.rec_cursor, cursor);
  EXPECT_EQ(r.deal.rec_no, no);
  EXPECT_EQ(r.deal.macro_list, outer);
  EXPECT_STREQ(r.deal.rec_cursor, "RECORD HERE");
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "SECOND") << "the interrupted input goes on";
}

// An internal string read while merge text is being read leaves that merge text alone.
TEST(InternalStrings, InsideMergeText) {
  ReaderDeal r;
  r.load("ONE\nTWO\n");
  ASSERT_EQ(r.read(), 0);
  r.deal.rec_merge_text = orvexsys_cpymalloc("M1\nM2", &r.deal.ctx);
  // From here the reader takes its records from the merge text, so the next read gives M1 and
  // leaves M2 waiting.
  cm_initialize_rdrec_from_merge(&r.deal, 0);
  ASSERT_EQ(r.read(), 0);
  cmo_intstr_state *saved = nullptr;
  cm_start_internal_string_parsing(&r.deal, &saved, "S1\nS2");
  std::vector<std::string> inner;
  while (r.read() == 0) inner.push_back(r.rec());
  cmo_finish_internal_string_parsing(&r.deal, &saved);
  EXPECT_EQ(inner, (std::vector<std::string>{"S1", "S2"}));
  // ONE and M1 were read before the internal string, so M2 and then TWO are what is left. Losing
  // the merge position would drop M2 or repeat M1.
  EXPECT_EQ(all_records(r), (std::vector<std::string>{"M2", "TWO"}));
}

} // namespace
