// The public parser access on an opened fixture deal: a caller's text parsed keyword by keyword
// on a parser without a file, the records of a file read with NEXT, moved back with fseek and read
// again, expressions parsed and evaluated with a caller's symbol, the ten slots, and the
// refusals with their messages and the caller's error callback; the records that a keyword
// hands over, pool lists among them, leave the deal's own collateral as it was and are released
// through the deal.
#include "api/ocmo_parser.h"
#include "api/ocmo_parser_release.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_deal.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/property_note_lists.h"
#include "deal/items/pool_lists.h"
#include "deal/items/pools.h"
#include "parser/collateral/group_accumulation.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

const std::string kParserDir = std::string(OCMO_TEST_DATA) + "/api/parser";
const std::string kRecords = kParserDir + "/records.txt";

// The fixture deal PARSDEAL (a plain deal that defines the macro #RATE).
struct ParsDeal : OpenedDeal {
  ParsDeal() : OpenedDeal("PARSDEAL", kParserDir + " " + kParserDir) {}
};

// What the caller's error callback was told, call by call.
struct Reported {
  int32_t recno;
  int32_t column;
  std::string fname, text1, text2, text3;
};
std::vector<Reported> g_reported;

int32_t record_error(OCMO *, int32_t recno, int32_t column, char *fname, char *t1, char *t2,
                     char *t3) {
  g_reported.push_back({recno, column, fname, t1, t2, t3});
  return 0;
}

// One keyword at a cursor into a caller's text, the command copied so that it may be written.
void *run(OCMO *h, int32_t parser, char **cursor, const std::string &command) {
  std::vector<char> text(command.begin(), command.end());
  text.push_back('\0');
  return ocmo_parser(h, parser, cursor, text.data(), 0, 0);
}

// The value a keyword left in the parser's work area.
template <class T> T result_as(void *result) {
  T v{};
  std::memcpy(&v, result, sizeof v);
  return v;
}

int32_t as_int(void *result) { return result_as<int32_t>(result); }

} // namespace

TEST(ParserAccess, CallerTextsParsedKeywordByKeyword) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  ASSERT_EQ(p, 0);
  struct Case {
    const char *text;
    const char *command;
    int32_t value;     // the int result
    const char *rest;  // the text left after the cursor
    const char *reason;
  };
  const Case cases[] = {
      {"12 34", "INT", 12, " 34", "the cursor stops at the blank after the number"},
      {"  -7,", "LONG", -7, ",", "LONG reads as INT does"},
      {"20240115 X", "DATE", 20240115, " X", "a date YYYYMMDD"},
      {"1/15/2024", "DATE", 20240115, "", "month/day/year"},
      {"Q 1", "FREQ", 4, " 1", "a quarterly frequency letter"},
      {"QUARTERLY", "FREQ", 4, "", "the word"},
      {"SEMIANNUAL", "FREQ", 2, "", "two payments a year"},
      {"MTG", "AGENCY", 10, "", "MTG is agency 10"},
      {"DUMMY", "INDEX", -999, "", "the placeholder index"},
      {":SEASONED", "WALA", 30, "", "a seasoned loan age"},
      {":17 Y", "WALA", 17, " Y", "a loan age"},
      {"17", "WALA", -999, "17", "no colon, no age"},
      {"  ", "EOR", 0, "  ", "blanks are still text"},
      {"", "EOR", 1, "", "the end of the text"},
      {"  KEY 1", "CHECK KEY", 1, "KEY 1", "the text follows; only the blanks are passed"},
      {"KEX", "CHECK KEY", 0, "KEX", "the text does not follow"},
      {"KEY 1", "MAYBE KEY", 1, " 1", "consumed when it follows"},
      {"KEX", "MAYBE KEY", 0, "KEX", "left when it does not"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    char *cursor = text.data();
    void *result = run(o.h, p, &cursor, c.command);
    ASSERT_NE(result, nullptr) << c.reason << ": " << o.last_error();
    EXPECT_EQ(as_int(result), c.value) << c.reason;
    EXPECT_STREQ(cursor, c.rest) << c.reason;
  }
}

TEST(ParserAccess, NumbersNamesAndStringsAtACallersCursor) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  std::string text = "6.25 ABC_1 next \"Quoted\" 'single' plain 1.5 2 NA 3 4 5";
  char *cursor = text.data();
  EXPECT_DOUBLE_EQ(result_as<double>(run(o.h, p, &cursor, "DBL")), 6.25);
  EXPECT_STREQ(static_cast<char *>(run(o.h, p, &cursor, "NAME")), "ABC_1");
  EXPECT_NE(run(o.h, p, &cursor, "EXACT next"), nullptr);
  auto *quoted = static_cast<char *>(run(o.h, p, &cursor, "STRING"));
  ASSERT_NE(quoted, nullptr);
  EXPECT_STREQ(quoted, "Quoted");
  auto *single = static_cast<char *>(run(o.h, p, &cursor, "STRING"));
  ASSERT_NE(single, nullptr);
  EXPECT_STREQ(single, "single");
  // No quote follows: no string and no error.
  EXPECT_EQ(run(o.h, p, &cursor, "STRING"), nullptr);
  EXPECT_EQ(run(o.h, p, &cursor, "CASESTR"), nullptr);
  EXPECT_EQ(ocmo_errinfo(o.h), nullptr);
  EXPECT_STREQ(static_cast<char *>(run(o.h, p, &cursor, "NAME")), "plain");
  float hist[6] = {};
  std::memcpy(hist, run(o.h, p, &cursor, "PREPHIST"), sizeof hist);
  const float expected[6] = {1.5f, 2.0f, 99999.0f, 3.0f, 4.0f, 5.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(hist[i], expected[i]) << "value " << i;
  for (void *handed : {static_cast<void *>(quoted), static_cast<void *>(single)})
    EXPECT_EQ(ocmo_parser_free(o.h, "STRING", &handed), 0) << o.last_error();
}

TEST(ParserAccess, RecordsOfAFileReadAgainAfterASeek) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, kRecords.c_str(), 16384, nullptr);
  ASSERT_GE(p, 0);
  // Reads the records up to the end of the input; `command` is NEXT with or without KEEP_MACRO.
  const auto read_all = [&](const char *command) {
    std::vector<std::string> records;
    char *rec = nullptr;
    for (int guard = 0; guard < 10; ++guard) {
      void *end = run(o.h, p, &rec, command);
      if (!end) {
        ADD_FAILURE() << o.last_error();
        break;
      }
      if (as_int(end)) break;
      records.emplace_back(rec);
    }
    return records;
  };
  const std::vector<std::string> expanded = {
      "! A CALLER'S RECORDS FOR THE PARSER ACCESS.", "COUPON \"MIXED CASE\" 6.25", "RATE 6.5",
      "DATED 20240115 Q"};
  EXPECT_EQ(read_all("NEXT"), expanded);
  // At the end the input stays at its end.
  char *rec = nullptr;
  EXPECT_EQ(as_int(run(o.h, p, &rec, "NEXT")), 1);

  // Back to the start: the same records again, the macro reference now as written.
  ASSERT_EQ(ocmo_parser_fseek(o.h, p, 0), 0);
  std::vector<std::string> kept = expanded;
  kept[2] = "RATE {#RATE}";
  EXPECT_EQ(read_all("NEXT KEEP_MACRO"), kept);

  // On a record read by NEXT, CASESTR keeps the letters as written, STRING has them upper-cased;
  // with the cursor NULL the parser's own cursor is used.
  ASSERT_EQ(ocmo_parser_fseek(o.h, p, 0), 0);
  run(o.h, p, &rec, "NEXT");
  run(o.h, p, &rec, "NEXT");
  EXPECT_STREQ(static_cast<char *>(run(o.h, p, nullptr, "NAME")), "COUPON");
  char *at_string = nullptr;
  char *cased = static_cast<char *>(run(o.h, p, &at_string, "CASESTR"));
  ASSERT_NE(cased, nullptr) << o.last_error();
  EXPECT_STREQ(cased, "Mixed Case");
  char *again = rec + std::strlen("COUPON");
  char *upper = static_cast<char *>(run(o.h, p, &again, "STRING"));
  ASSERT_NE(upper, nullptr);
  EXPECT_STREQ(upper, "MIXED CASE");
  EXPECT_DOUBLE_EQ(result_as<double>(run(o.h, p, nullptr, "DBL")), 6.25);
  void *text = cased;
  EXPECT_EQ(ocmo_parser_free(o.h, "CASESTR", &text), 0) << o.last_error();
  text = upper;
  EXPECT_EQ(ocmo_parser_free(o.h, "STRING", &text), 0) << o.last_error();
}

namespace {

std::vector<int32_t> g_symbols_asked;

double caller_symbol(void *, int32_t symno, int32_t) {
  g_symbols_asked.push_back(symno);
  return 2.5;
}

// An EXPR request of one word, the rest of the record as given.
void *expr(OCMO *h, int32_t parser, char **cursor, OCMO_PARSER_EXPR &pe, const char *word) {
  std::snprintf(pe.pe_command, sizeof pe.pe_command, "EXPR %s", word);
  return ocmo_parser(h, parser, cursor, pe.pe_command, 0, 0);
}

} // namespace

TEST(ParserAccess, ExpressionsParsedEvaluatedAndFreed) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);

  // A symbol of the caller's, valued by the caller's callback; the terminator is consumed.
  const char *symbols[] = {"MYSYM", nullptr};
  OCMO_PARSER_EXPR pe{};
  pe.pe_symnames = symbols;
  std::string text = "MYSYM * 2 + 1, REST";
  char *cursor = text.data();
  void *parsed = expr(o.h, p, &cursor, pe, "PARS");
  ASSERT_NE(parsed, nullptr) << o.last_error();
  pe.pe_expr = result_as<void *>(parsed);
  ASSERT_NE(pe.pe_expr, nullptr);
  EXPECT_STREQ(cursor, " REST");
  pe.pe_symfcn = caller_symbol;
  g_symbols_asked.clear();
  EXPECT_DOUBLE_EQ(result_as<double>(expr(o.h, p, nullptr, pe, "EVAL")), 6.0);
  EXPECT_EQ(g_symbols_asked.size(), 1u);
  EXPECT_EQ(as_int(expr(o.h, p, nullptr, pe, "FREE")), 0);
  EXPECT_EQ(pe.pe_expr, nullptr);

  // The deal's own lists and callbacks; EVAL leaves the two defaults in the record.
  OCMO_PARSER_EXPR own{};
  text = "3 * 4 + MAX(1, 2)";
  cursor = text.data();
  own.pe_expr = result_as<void *>(expr(o.h, p, &cursor, own, "PARS"));
  ASSERT_NE(own.pe_expr, nullptr) << o.last_error();
  EXPECT_DOUBLE_EQ(result_as<double>(expr(o.h, p, nullptr, own, "EVAL")), 14.0);
  EXPECT_EQ(own.pe_symfcn, &cmo_eval_symnames);
  EXPECT_EQ(own.pe_userfcn, &cmo_eval_userfuncs);
  EXPECT_EQ(as_int(expr(o.h, p, nullptr, own, "FREE")), 0);
}

TEST(ParserAccess, TenSlotsAndTheirNumbers) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  // No table yet: nothing to seek, nothing to parse, nothing to close, no error.
  EXPECT_EQ(ocmo_parser_fseek(o.h, 0, 0), 0);
  EXPECT_EQ(run(o.h, 0, nullptr, "INT"), nullptr);
  EXPECT_EQ(ocmo_parser_close(o.h, 3), 0);
  EXPECT_EQ(ocmo_parser_open(o.h, (kParserDir + "/missing.txt").c_str(), 200, nullptr), -2);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(ocmo_parser_open(o.h, nullptr, 200, nullptr), i);
  EXPECT_EQ(ocmo_parser_open(o.h, kRecords.c_str(), 200, nullptr), -1);
  EXPECT_EQ(ocmo_parser_fseek(o.h, 4, 0), -2) << "a parser without a file";
  EXPECT_EQ(ocmo_parser_close(o.h, 4), 0);
  EXPECT_EQ(run(o.h, 4, nullptr, "INT"), nullptr) << "a free slot";
  EXPECT_EQ(ocmo_parser_open(o.h, kRecords.c_str(), 200, nullptr), 4);
  EXPECT_EQ(ocmo_parser_fseek(o.h, 4, 0), 0);
  EXPECT_EQ(ocmo_parser_fseek(o.h, 4, -1), -1) << "a seek that fails is no success";
  EXPECT_EQ(o.last_error(), "ocmo_parser_fseek: cannot seek to offset -1");
  for (int32_t number : {10, 11, -5}) {
    EXPECT_EQ(run(o.h, number, nullptr, "INT"), nullptr) << number;
    EXPECT_EQ(ocmo_errinfo(o.h), nullptr) << number << ": no slot is no error";
    EXPECT_EQ(ocmo_parser_fseek(o.h, number, 0), -2) << number;
    EXPECT_EQ(ocmo_parser_close(o.h, number == -5 ? 99 : number), 0) << number;
  }
  // A negative number closes every slot and releases the table.
  EXPECT_EQ(ocmo_parser_close(o.h, -1), 0);
  EXPECT_EQ(o.deal()->pfiles, nullptr);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(run(o.h, i, nullptr, "INT"), nullptr) << i;
  EXPECT_EQ(ocmo_parser_open(o.h, nullptr, 200, nullptr), 0);
}

TEST(ParserAccess, RefusalsAndTheirMessages) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  OCMO_PARSER_EXPR pe{};
  std::strcpy(pe.pe_command, "EXPR WHAT");
  struct Case {
    const char *text;
    std::string command;
    const char *message; // the start of the message
    const char *reason;
  };
  const std::string long_name(101, 'N');
  const Case cases[] = {
      {"1", "BOGUS some words", "ocmo_parser: parse type unknown - BOGUS some words",
       "no keyword: the whole command text"},
      {"1", "int", "ocmo_parser: parse type unknown - int", "keywords are case-sensitive"},
      {"1", "INTEGER", "ocmo_parser: parse type unknown - INTEGER", "the whole word compares"},
      {long_name.c_str(), "NAME", " OCMO_PARSE_NAME  \"", "a name of 101 characters"},
      {"1", std::string(200, 'W'), " Impossible \"", "a command word that overfills the work area"},
      {"", "NEXT", "Attempt to read from null file pointer", "a parser without a file"},
      {"1", "ERRDIE the caller's own message", "the caller's own message", "ERRDIE"},
      {"X", "EXACT Y", "Incorrect syntax at \"X\". Expecting: \"Y\"", "EXACT"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    char *cursor = text.data();
    EXPECT_EQ(run(o.h, p, &cursor, c.command), nullptr) << c.reason;
    EXPECT_EQ(o.last_error().rfind(c.message, 0), 0u) << c.reason << ": " << o.last_error();
    EXPECT_EQ(cursor, text.data()) << c.reason << ": the cursor is not moved by a failure";
  }
  EXPECT_EQ(ocmo_parser(o.h, p, nullptr, pe.pe_command, 0, 0), nullptr);
  EXPECT_EQ(o.last_error(), "ocmo_parser: parse type unknown - EXPR WHAT");
  // The parser still works after its failures.
  std::string text = "42";
  char *cursor = text.data();
  ASSERT_NE(run(o.h, p, &cursor, "INT"), nullptr);
  EXPECT_EQ(ocmo_errinfo(o.h), nullptr);
}

TEST(ParserAccess, TheCallersErrorCallbackHearsOfFailures) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, kRecords.c_str(), 16384, record_error);
  ASSERT_GE(p, 0);
  char *rec = nullptr;
  run(o.h, p, &rec, "NEXT");
  run(o.h, p, &rec, "NEXT"); // COUPON "MIXED CASE" 6.25
  g_reported.clear();
  EXPECT_EQ(run(o.h, p, nullptr, "EXACT RATE"), nullptr);
  ASSERT_EQ(g_reported.size(), 1u);
  const Reported &r = g_reported[0];
  EXPECT_EQ(r.recno, 2);
  EXPECT_EQ(r.fname, kRecords);
  // The syntax error leaves the cursor past the word it names, in column 7 of the record. The
  // deal is parsed, so the error is a run-time one: its message and two empty texts.
  EXPECT_EQ(r.column, 7);
  EXPECT_EQ(r.text1.rfind("Incorrect syntax at \"COUPON\". Expecting: \"RATE\"", 0), 0u) << r.text1;
  EXPECT_EQ(r.text2, "");
  EXPECT_EQ(r.text3, "");
  // The saved cursor is as before the failed call: the record is still there to parse.
  EXPECT_STREQ(static_cast<char *>(run(o.h, p, nullptr, "NAME")), "COUPON");
}

TEST(ParserAccess, PrepaymentPenaltiesOfATemporaryPool) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  std::string text = "YM_FLAG LOCKOUT FOR 6 YM FOR 6 0";
  char *cursor = text.data();
  void *result = run(o.h, p, &cursor, "CALLPROT");
  ASSERT_NE(result, nullptr) << o.last_error();
  auto *y = result_as<ymp *>(result);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->ym_n, 13);
  ASSERT_NE(y->ym_flags, nullptr);
  EXPECT_EQ(y->ym_flags[1], CMO_YM_LOCKOUT);
  EXPECT_EQ(*cursor, '\0');
  void *record = y;
  EXPECT_EQ(ocmo_parser_free(o.h, "CALLPROT", &record), 0) << o.last_error();
  EXPECT_EQ(record, nullptr);
  // A word that is no collateral-line keyword reaches the penalty parser as no keyword, which
  // refuses it; the temporary pool is released all the same.
  text = "NOT_A_KEYWORD 1";
  cursor = text.data();
  EXPECT_EQ(run(o.h, p, &cursor, "CALLPROT"), nullptr);
  EXPECT_NE(o.last_error(), "");
}

// PNOTE and PROPERTY read into a temporary pool and hand over what it made: the note with its
// own pool (naming no loan, the temporary pool being gone), the property list. Both go back
// through the deal that made them: a released note lets go of the tranche it was tied to; a
// keyword that hands nothing over is refused and leaves the record to the caller.
TEST(ParserAccess, NotesAndPropertiesOfATemporaryPool) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  std::string text = "PNOTE \"T1\" ASSOC_TR A N1 FNMA 00 6.5 1 600 0.25 0.25 300 290";
  char *cursor = text.data();
  void *result = run(o.h, p, &cursor, "PNOTE");
  ASSERT_NE(result, nullptr) << o.last_error();
  cmo_pnote *note = result_as<cmo_pnote *>(result);
  ASSERT_NE(note, nullptr);
  EXPECT_STREQ(note->tag, "T1");
  EXPECT_EQ(note->loan, nullptr);
  ASSERT_NE(note->pip, nullptr);
  EXPECT_STREQ(note->pip->pi_pnum, "N1");
  EXPECT_DOUBLE_EQ(note->pip->pi_origbal, 600);
  EXPECT_EQ(*cursor, '\0');
  trp a = deal->items.cmo_trp_list;
  while (a && std::strcmp(a->t_name.text, "A") != 0) a = a->t_next;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->t_pnote, note);
  EXPECT_EQ(deal->coll.n_pnote_assoc, 1);
  void *record = note;
  EXPECT_EQ(ocmo_parser_free(o.h, "INT", &record), -1);
  EXPECT_NE(o.last_error().find("ocmo_parser_free: INT hands over nothing to free"),
            std::string::npos)
      << o.last_error();
  EXPECT_EQ(record, note);
  EXPECT_EQ(ocmo_parser_free(o.h, "PNOTE", &record), 0) << o.last_error();
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(a->t_pnote, nullptr);
  EXPECT_EQ(deal->coll.n_pnote_assoc, 0);
  // No record is no work.
  EXPECT_EQ(ocmo_parser_free(o.h, "PNOTE", &record), 0);
  EXPECT_EQ(ocmo_parser_free(o.h, "PNOTE", nullptr), 0);

  text = "P1 \"Elm Plaza\" OFFICE 1000 CURBAL 900";
  cursor = text.data();
  result = run(o.h, p, &cursor, "PROPERTY");
  ASSERT_NE(result, nullptr) << o.last_error();
  cmo_property *props = result_as<cmo_property *>(result);
  ASSERT_NE(props, nullptr);
  EXPECT_STREQ(props->id, "P1");
  EXPECT_DOUBLE_EQ(props->curbal, 900);
  record = props;
  EXPECT_EQ(ocmo_parser_free(o.h, "PROPERTY", &record), 0) << o.last_error();
  EXPECT_EQ(record, nullptr);

  // A PNOTE text must start with the keyword; a failed note lets go of the tranche it was tied
  // to, so the deal keeps no pointer to the released note.
  text = "\"T2\" N2";
  cursor = text.data();
  EXPECT_EQ(run(o.h, p, &cursor, "PNOTE"), nullptr);
  EXPECT_NE(o.last_error().find("Expecting: \"PNOTE\""), std::string::npos) << o.last_error();
  text = "PNOTE \"T3\" ASSOC_TR A N3 FNMA 00 6.5 1 600 0.25 0.25 300 NOT_A_TERM";
  cursor = text.data();
  EXPECT_EQ(run(o.h, p, &cursor, "PNOTE"), nullptr);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) EXPECT_EQ(t->t_pnote, nullptr);
  EXPECT_EQ(deal->coll.n_pnote_assoc, 0);
}

namespace {

// What a collateral section changes on the deal: its pool list, counts, term maxima and the
// totals of group 0 (the fixture's only group).
struct CollateralState {
  const pool *pools;
  int32_t n_pools, n_live_pools, max_origterm, max_remterm, max_mos_to_balloon;
  cmo_group_parse_totals group0;

  explicit CollateralState(const cmo *d)
      : pools(d->run.pools), n_pools(d->run.n_pools), n_live_pools(d->coll.n_live_pools),
        max_origterm(d->coll.max_origterm), max_remterm(d->coll.max_remterm),
        max_mos_to_balloon(d->coll.max_mos_to_balloon), group0(cm_group_parse_totals(d, 0)) {}
};

void expect_same(const CollateralState &before, const cmo *deal) {
  const CollateralState after(deal);
  EXPECT_EQ(after.pools, before.pools);
  EXPECT_EQ(after.n_pools, before.n_pools);
  EXPECT_EQ(after.n_live_pools, before.n_live_pools);
  EXPECT_EQ(after.max_origterm, before.max_origterm);
  EXPECT_EQ(after.max_remterm, before.max_remterm);
  EXPECT_EQ(after.max_mos_to_balloon, before.max_mos_to_balloon);
  EXPECT_EQ(after.group0.n_pools, before.group0.n_pools);
  EXPECT_DOUBLE_EQ(after.group0.balance, before.group0.balance);
  EXPECT_DOUBLE_EQ(after.group0.wac_sum, before.group0.wac_sum);
  EXPECT_DOUBLE_EQ(after.group0.wam_sum, before.group0.wam_sum);
}

std::vector<std::string> tranche_names(const cmo *deal) {
  std::vector<std::string> names;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) names.emplace_back(t->t_name.text);
  return names;
}

} // namespace

// The caller's pool lines become pools of the caller's own: the deal keeps its two pools (360
// and 300 months) with their counts, maxima and group totals, which a section of shorter lines
// would otherwise have cleared and raised again. The record that ends the lines (a TRANCHE) is
// not read into the deal: the rest of the file is still the caller's to read.
TEST(ParserAccess, PoolListsOfTheCallersLines) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  const CollateralState before(deal);
  ASSERT_NE(before.pools, nullptr);
  EXPECT_EQ(before.max_remterm, 360);
  const std::vector<std::string> tranches = tranche_names(deal);
  const int32_t p = ocmo_parser_open(o.h, (kParserDir + "/pools.txt").c_str(), 16384, nullptr);
  ASSERT_GE(p, 0);
  void *result = run(o.h, p, nullptr, "POOL_LIST");
  ASSERT_NE(result, nullptr) << o.last_error();
  pool *pools = result_as<pool *>(result);
  struct Expected {
    const char *pnum;
    double wac, origbal;
    int32_t remterm;
  };
  const Expected expected[] = {{"P1", 7.0, 1000000, 240}, {"P2", 5.5, 2000000, 120}};
  const pool *pip = pools;
  for (const Expected &e : expected) {
    ASSERT_NE(pip, nullptr) << e.pnum;
    EXPECT_STREQ(pip->pi_pnum, e.pnum);
    EXPECT_DOUBLE_EQ(pip->pi_wac, e.wac);
    EXPECT_DOUBLE_EQ(pip->pi_origbal, e.origbal);
    EXPECT_EQ(pip->pi_remterm, e.remterm);
    pip = pip->pi_next;
  }
  EXPECT_EQ(pip, nullptr);
  expect_same(before, deal);
  EXPECT_STREQ(deal->run.pools->pi_pnum, "L1");
  EXPECT_EQ(tranche_names(deal), tranches);
  char *rec = nullptr;
  void *end = run(o.h, p, &rec, "NEXT");
  ASSERT_NE(end, nullptr) << o.last_error();
  EXPECT_EQ(as_int(end), 0);
  EXPECT_STREQ(rec, "BLOCK 1000 AT 5");
  void *record = pools;
  EXPECT_EQ(ocmo_parser_free(o.h, "POOL_LIST", &record), 0) << o.last_error();
  EXPECT_EQ(record, nullptr);
}

// A released pool list lets go of the tranches its notes were tied to, as a released note does.
TEST(ParserAccess, AReleasedPoolListUntiesItsNotes) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  const int32_t p = ocmo_parser_open(o.h, (kParserDir + "/pools.txt").c_str(), 16384, nullptr);
  ASSERT_GE(p, 0);
  pool *pools = result_as<pool *>(run(o.h, p, nullptr, "POOL_LIST"));
  ASSERT_NE(pools, nullptr) << o.last_error();
  std::string text = "PNOTE \"T1\" ASSOC_TR A N1 FNMA 00 6.5 1 600 0.25 0.25 300 290";
  char *cursor = text.data();
  const int32_t q = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  cmo_pnote *note = result_as<cmo_pnote *>(run(o.h, q, &cursor, "PNOTE"));
  ASSERT_NE(note, nullptr) << o.last_error();
  cm_pars_make_loanattrp(deal, pools)->la_pnote_list = note;
  trp a = deal->items.cmo_trp_list;
  while (a && std::strcmp(a->t_name.text, "A") != 0) a = a->t_next;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->t_pnote, note);
  void *record = pools;
  EXPECT_EQ(ocmo_parser_free(o.h, "POOL_LIST", &record), 0) << o.last_error();
  EXPECT_EQ(a->t_pnote, nullptr);
  EXPECT_EQ(deal->coll.n_pnote_assoc, 0);
}

// A line that is no collateral record fails the call with the section's message; the pool made
// before it is released and the deal's collateral is as it was. Skipped collateral is refused.
TEST(ParserAccess, PoolListsOfABadLineFail) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  const CollateralState before(deal);
  const int32_t p =
      ocmo_parser_open(o.h, (kParserDir + "/pools_bad.txt").c_str(), 16384, nullptr);
  ASSERT_GE(p, 0);
  EXPECT_EQ(run(o.h, p, nullptr, "POOL_LIST"), nullptr);
  EXPECT_NE(o.last_error().find("Bad collateral record"), std::string::npos) << o.last_error();
  expect_same(before, deal);
  // With collateral parsing switched off the section would put placeholder pools and terms into
  // the deal: the lines are refused instead.
  deal->pars_skip_collat = 1;
  ASSERT_EQ(ocmo_parser_fseek(o.h, p, 0), 0);
  EXPECT_EQ(run(o.h, p, nullptr, "POOL_LIST"), nullptr);
  const std::string refused = "Caller collateral lines with PARS_SKIP_COLLAT is not supported yet";
  EXPECT_NE(o.last_error().find(refused), std::string::npos) << o.last_error();
  deal->pars_skip_collat = 0;
  expect_same(before, deal);
}
