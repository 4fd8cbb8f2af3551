// Malformed input through the record reader, the lexical readers and the formula front end.
// Random texts drawn from the characters that mean something to them (line ends, continuation
// signs, macro-reference braces, quotes, brackets, signs, separators, digits, control and high
// bytes) must come out either as well-formed records and values or as errors raised through
// the deal, never as a crash, a read past the record or a leak: run under the sanitizers, these
// tests are where an unchecked edge shows. Every seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "deal/input/macros.h"
#include "expr/expr_handle.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "support/random_pick.h"

namespace {

// Random text over an alphabet in which each piece appears as often as it is listed.
class TextMaker {
public:
  TextMaker(uint32_t seed, std::vector<std::string> pieces)
      : gen_(seed), pieces_(std::move(pieces)) {}
  std::string make(size_t max_pieces) {
    std::string text;
    for (size_t n = pick(gen_, max_pieces + 1); n > 0; --n)
      text += pick_of(gen_, pieces_);
    return text;
  }
  uint32_t number(uint32_t below) { return static_cast<uint32_t>(pick(gen_, below)); }

private:
  Rng gen_;
  std::vector<std::string> pieces_;
};

// The pieces of deal-file text: words in both cases, numbers, blanks, line ends of every kind,
// continuation signs, comments, macro references (known, unknown, unclosed, with arguments),
// quotes, and the bytes the line reader must blank or report.
// clang-format off
std::vector<std::string> file_pieces() {
  return {"Tranche", "pool", "A1", "12", "3.5", "1,234", " ", " ", "  ", "\t", "\n", "\n", "\r\n",
          "\r", "_", "_\n", "_\n", "!", "!!", "{#M}", "{#m}", "{#P}{1}{2}", "{#B}", "{#", "{", "}",
          "{#UNKNOWN}", "{#VERCOMP}{1.2}{1.3}", "\"", "\"q s\"", "(", ")", ",", ";", "%", "-",
          std::string(1, '\0'), "\x01", "\x1a", "\x7f", "\xe9", "\xff"};
}
// clang-format on

// Defines the macros the pieces refer to: a one-line macro, one with two arguments and a block
// macro of two lines.
void define_macros(ReaderDeal &r) {
  auto define = [&](const char *name, std::vector<const char *> lines, int32_t nargs,
                    int32_t kind) {
    cmo_macro *m = cm_get_macro_by_name(&r.deal, name, 1);
    cmo_setup_macro(&r.deal, m, nargs, kind, nullptr, nullptr);
    cm_set_macro_contents(&r.deal, m, static_cast<int32_t>(lines.size()), lines.data());
  };
  define("#M", {"expanded text {#N}"}, 0, CMO_MACRO_NORMAL);
  define("#N", {"n"}, 0, CMO_MACRO_NORMAL);
  define("#P", {"<{#2}|{#1}>"}, 2, CMO_MACRO_NORMAL);
  define("#B", {"line one _", "line two"}, 0, CMO_MACRO_NORMAL);
}

std::string upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// What every record the reader hands out must be: shorter than its capacity, the cursor inside
// it, and an as-read copy (when there is one) that upper-cases to the record.
void expect_well_formed(const ReaderDeal &r, const std::string &text) {
  const cmo &d = r.deal;
  const size_t len = std::strlen(d.rec_buf);
  ASSERT_LT(len, static_cast<size_t>(d.rec_maxlen)) << testing::PrintToString(text);
  ASSERT_GE(d.rec_cursor, d.rec_buf);
  ASSERT_LE(d.rec_cursor, d.rec_buf + len);
  if (d.rec_asread) {
    ASSERT_EQ(upper(d.rec_asread), std::string(d.rec_buf)) << testing::PrintToString(text);
  }
}

TEST(MalformedInput, RecordReaderGivesRecordsOrErrors) {
  TextMaker maker(20261221, file_pieces());
  for (int i = 0; i < 3000; ++i) {
    const std::string text = maker.make(60);
    const int32_t level = static_cast<int32_t>(maker.number(3)) * 5; // 0, 5 or 10
    ReaderDeal r(level);
    define_macros(r);
    r.load(text);
    // Each record is read in a call of its own, as a parser reads them; the first error ends
    // the text, as a fatal parse error ends the deal.
    for (int records = 0; records < 1000; ++records) {
      int end = 1;
      if (r.land([&] { end = r.read(1, 3); }) != 0) break;
      if (end != 0) break;
      expect_well_formed(r, text);
      if (HasFatalFailure()) return;
    }
  }
}

// The pieces of a record for the lexical readers: every notation of numbers, dates and strings
// and the characters that end or break them.
// clang-format off
std::vector<std::string> record_pieces() {
  return {"0", "7", "12", "999", "1,234", ",", ".", "..", "-", "+", "%", "$", "E", "e5", "D",
          "99-16", "99-16+", "(", ")", "1+2", " ", "  ", "\t", "/", "1/15/2024", "20240115", "JAN",
          "2024", "\"", "\"text\"", "''", "YES", "NO", "TRUE", "MONTHLY", "NA", "!", "#", "@", "_",
          "x", ";", ":", "[", "]", "*", "99999999999999999"};
}
// clang-format on

// Runs one lexical reader at the cursor; a return leaves the cursor inside the record.
void run_reader(Cursor &c, uint32_t which) {
  cmop d = &c.deal;
  switch (which) {
  case 0: pars_dbl(d); break;
  case 1: pars_longint(d); break;
  case 2: pars_typint(d); break;
  case 3: pars_date_chk_errlevel(d, 0); break;
  case 4: pars_dbl_noneg(d); break;
  case 5: pars_dblna_collars(d); break;
  case 6: {
    char *out = nullptr;
    struct Free {
      cmop d;
      char **p;
      ~Free() { orvexsys_free(*p, 0, &d->ctx); }
    } guard{d, &out};
    cm_pars_quoted_string(d, &out, 1, 1, "TEST", "STRING");
    break;
  }
  case 7: pars_yes_no(d); break;
  case 8: pars_true_false(d); break;
  case 9: pars_freq_mos(d, 0); break;
  case 10: {
    char word[32];
    cm_pars_word(d, word, 31, 1);
    break;
  }
  case 11: {
    char name[16];
    pars_name_expand(d, name, ' ', 0, 15, "NAME");
    break;
  }
  default: pars_on_to_next_tkn(d); break;
  }
}
constexpr uint32_t kReaders = 13;

TEST(MalformedInput, LexicalReadersStayInsideTheRecord) {
  TextMaker maker(424242, record_pieces());
  for (int i = 0; i < 20000; ++i) {
    const std::string record = maker.make(8);
    const int32_t level = static_cast<int32_t>(maker.number(2)) * 10; // 0 or 10
    Cursor c(record.c_str(), level);
    // Several readers in a row over the same record, as a record parser calls them.
    for (int step = 0; step < 4; ++step) {
      const uint32_t which = maker.number(kReaders);
      if (c.land([&] { run_reader(c, which); }) != 0) break;
      const char *const buf = c.deal.rec_buf;
      ASSERT_GE(c.deal.rec_cursor, buf) << record << " reader " << which;
      ASSERT_LE(c.deal.rec_cursor, buf + std::strlen(buf)) << record << " reader " << which;
    }
  }
}

// The pieces of formulas: old and new names, functions with arguments, literals, operators,
// brackets and the characters that end a formula early or make it unparseable.
// clang-format off
std::vector<std::string> formula_pieces() {
  return {"COLL_BAL", "COLL_I", "BAL", "1", "2.5", "0", "+", "-", "*", "/", "^", "(", ")", "((",
          "))", ",", ";", " ", "MAX(", "MIN(1,", "IF(", "\"s\"", "\"", "=", "<", ">", "<=", "!",
          "#V1", "V0", "{#M}", "XEND", "OF", "1e400", "-1e31", "..", "_", "A1", "ABS(", "%"};
}
// clang-format on

TEST(MalformedInput, FormulasParseOrFailCleanly) {
  TextMaker maker(7, formula_pieces());
  for (int i = 0; i < 4000; ++i) {
    const std::string record = maker.make(12);
    FrontDeal f(record.c_str(), static_cast<int32_t>(maker.number(2)) * 10);
    exprp e = nullptr;
    if (f.land([&] { e = cm_pars_expr_full(&f.deal, nullptr, nullptr, 1, 1, 1); }) == 0) {
      ASSERT_NE(e, nullptr) << record;
      const char *const buf = f.deal.rec_buf;
      ASSERT_LE(f.deal.rec_cursor, buf + std::strlen(buf)) << record;
      // Evaluation may fail (names without values, bad arguments), but through the deal.
      f.land([&] { cm_eval_expr(&f.deal, e); });
    }
    free_expr_unlink(e);
  }
}

} // namespace
