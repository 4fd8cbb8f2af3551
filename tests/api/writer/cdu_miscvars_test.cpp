// The MISCVARS section of an update file as exact text, written through the public writer into
// memory: the leading character by deal category, the thresholds of the deal line and of the
// account lines, the trimmed variable values and the system variables left out, the class
// shortfall, schedule and index-trigger lines, the forecast's clean-up, and the counts refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_queries.h"
#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_miscvars.h"
#include "clock/deal_clock.h"
#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"

namespace {

constexpr int32_t kAgency = 0, kPrivate = 1, kWholeLoan = 2, kAgencyCredit = 8;

struct Deal {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h = nullptr;
  explicit Deal(const char *name = "POOLRUN") {
    h = open_fixture(&settings, name, 1, 20240330);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Deal() { ocmo_free(&h); }
  Deal(const Deal &) = delete;
  Deal &operator=(const Deal &) = delete;
  std::string last_error() const { return handle_last_error(h); }
  // The section written for the record in the given category.
  std::string write(OCMO_WCDUMISC &m, int32_t category) {
    h->ocmo_deal_category = category;
    std::vector<char> mem(20000, '\0');
    ocmo_write_cdu_miscvars(h, nullptr, mem.data(), &m, 0, 0);
    return mem.data();
  }
};

// The named values of a record, kept alive beside it.
struct Values {
  std::vector<std::string> names;
  std::vector<char *> ptrs;
  std::vector<double> values;
  void into(OCMO_WCDUMISC &m) {
    for (std::string &n : names) ptrs.push_back(n.data());
    m.wcdumisc_names = ptrs.data();
    m.wcdumisc_values = values.data();
    m.wcdumisc_n_values = static_cast<int32_t>(names.size());
  }
};

// Lines read only by the wide categories lead with a blank there and with "!" elsewhere; the
// account lines stand alone in every category.
TEST(CduMiscvars, LeadingCharacterByCategory) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  struct Case {
    int32_t category;
    char lead;
  } cases[] = {{kAgency, '!'}, {kPrivate, '!'}, {kWholeLoan, ' '}, {kAgencyCredit, ' '}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.category);
    Values v{{"#RATE"}, {}, {0.25}};
    OCMO_WCDUMISC m{};
    m.wcdumisc_accounts[0] = 100.0;
    m.wcdumisc_deal_amounts[0] = 2.0;
    v.into(m);
    m.wcdumisc_n_scheds = 1;
    m.wcdumisc_sched_triggered[0] = 1;
    m.wcdumisc_sched_shortfalls[0] = 5.0;
    m.wcdumisc_sched_numbers[0] = 3;
    const std::string l(1, c.lead);
    EXPECT_EQ(d.write(m, c.category), l + " MISCVARS 100.00 2.00 0.00 0.00 0.00\n"
                                           " MISCVARS ACCOUNT TOTAL 100.00\n" +
                                           l + " MISCVARS #RATE 0.25\n" +
                                           l + "  Schedule 3\nTRIGGER\n" +
                                           l + "  Schedule 3\nSHORTFALL 5.00\n");
    EXPECT_EQ(d.last_error(), "");
  }
}

// The deal line needs one amount of at least 0.005; account lines more than 0.005; a negative
// PRINCIPAL is written as due, a negative INTEREST not at all.
TEST(CduMiscvars, AmountThresholds) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  struct Case {
    const char *why;
    double accounts[3];
    double amounts[3];
    const char *text;
  } cases[] = {
      {"all below", {0.004, 0, 0}, {0.004, 0.004, 0.004}, ""},
      {"amount 4 at the threshold", {0, 0, 0}, {0, 0, 0.005},
       "  MISCVARS 0.00 0.00 0.00 0.01 0.00\n"},
      {"TOTAL at the threshold: deal line, no account line", {0.005, 0, 0}, {0, 0, 0},
       "  MISCVARS 0.01 0.00 0.00 0.00 0.00\n"},
      {"PRINCIPAL due", {0, 0, -10.0}, {0, 0, 0}, " MISCVARS ACCOUNT PRINCIPAL DUE -10.00\n"},
      {"negative INTEREST", {0, -10.0, 0}, {0, 0, 0}, ""},
      {"PRINCIPAL held", {0, 0, 10.0}, {0, 0, 0}, " MISCVARS ACCOUNT PRINCIPAL 10.00\n"},
      {"INTEREST held", {0, 12.5, 0}, {0, 0, 0}, " MISCVARS ACCOUNT INTEREST 12.50\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OCMO_WCDUMISC m{};
    std::memcpy(m.wcdumisc_accounts, c.accounts, sizeof c.accounts);
    std::memcpy(m.wcdumisc_deal_amounts, c.amounts, sizeof c.amounts);
    EXPECT_EQ(d.write(m, kWholeLoan), c.text);
  }
}

// Values lose their trailing zeros and point; empty names and the library's system variables
// are never written; a forecast leaves out the variables of value 0 and empties their names.
TEST(CduMiscvars, VariableValues) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  Values v{{"#A", "#B", "#_LATEST_CDU_DATE", "#_FEATURE_\"X\"", "", "#Z", "#NEG"},
           {},
           {0.25, 3.0, 20240301.0, 1.0, 9.0, 0.0, -1.5}};
  OCMO_WCDUMISC m{};
  v.into(m);
  EXPECT_EQ(d.write(m, kWholeLoan), "  MISCVARS #A 0.25\n  MISCVARS #B 3\n  MISCVARS #Z 0\n"
                                    "  MISCVARS #NEG -1.5\n");

  cm_wcdu_misc_env env;
  env.deal = d.h->ocmo_cmop;
  env.handle = d.h;
  env.category = kWholeLoan;
  env.forecast = true;
  EXPECT_EQ(cm_wcdu_miscvars_text(env, m), "  MISCVARS #A 0.25\n  MISCVARS #B 3\n"
                                           "  MISCVARS #NEG -1.5\n");
  EXPECT_STREQ(m.wcdumisc_names[5], "") << "the record is changed in place";
}

// Initial index triggers name the index as the handle does.
TEST(CduMiscvars, IndexTriggers) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  const char *name = ocmo_index_name(d.h, 1, 0);
  ASSERT_NE(name, nullptr);
  const std::string index = name;
  int32_t triggers[] = {1, 1};
  OCMO_WCDUMISC m{};
  m.wcdumisc_index_triggers = triggers;
  m.wcdumisc_n_index_triggers = 2;
  EXPECT_EQ(d.write(m, kPrivate),
            "! INITIAL INDEX " + index + " TRIGGER\n! INITIAL INDEX " + index + " TRIGGER\n");
}

// Class lists hold class numbers: a shortfall line pair around each list, the allocation lines
// with the leading character, the write-down lines always with two blanks.
TEST(CduMiscvars, ClassShortfalls) {
  Deal d("LOSSRUN2");
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.h->ocmo_cmop;
  classp c = deal->items.cmo_classp_list;
  ASSERT_NE(c, nullptr);
  c->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = 12.5;
  c->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT] = 4.0;
  const std::string cname = cm_longname(&c->class_name);
  OCMO_WCDUMISC m{};
  m.wcdumisc_n_alloc_classes = 1;
  m.wcdumisc_alloc_classes[0] = c->class_no;
  m.wcdumisc_n_wdbalint_classes = 1;
  m.wcdumisc_wdbalint_classes[0] = c->class_no;
  EXPECT_EQ(d.write(m, kPrivate), "!\n! MISCVARS ALLOC_SHORTFALL \"" + cname + "\" 12.50\n!\n"
                                  "!\n  MISCVARS WDBALINT_SHORTFALL \"" + cname + "\" 4.00\n!\n");
}

// Price/yield bases stand behind the 3.1a2 gate, and only in a deal with a formula basis; a
// basis of 0 writes nothing and a previous basis of 0 no PREV part. Student-loan accounts of the
// deal's groups are written when not 0, negative ones too.
TEST(CduMiscvars, PriceYieldBasesAndStudentLoanAccounts) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.h->ocmo_cmop;
  ASSERT_GE(deal->items.cmo_ntranches, 3);
  std::vector<double> basis(static_cast<size_t>(deal->items.cmo_ntranches) + 1, 0.0);
  std::vector<double> prev(basis.size(), 0.0);
  basis[1] = 100.0;
  basis[2] = 101.5;
  prev[2] = 99.0;
  prev[3] = 98.0; // no basis of its own: not written
  double isp[] = {-2.5};
  OCMO_WCDUMISC m{};
  m.wcdumisc_py_basis = basis.data();
  m.wcdumisc_prev_py_basis = prev.data();
  m.wcdumisc_stl_accounts[0] = isp;
  const std::string stl = "  MISCVARS STL_ACCOUNT ISP GROUP 0 -2.50\n";
  EXPECT_EQ(d.write(m, kPrivate), stl) << "no formula basis in the deal";
  deal->run.cmo_has_py_basis_formula = 1;
  EXPECT_EQ(d.write(m, kPrivate), stl + "!\nifdef #_CMOVER_3.1a2 _\n"
                                        "MISCVARS PY_BASIS \"A\" 100.00\n"
                                        "MISCVARS PY_BASIS \"B\" 101.50 PREV 99.00\n!\n");
  EXPECT_EQ(d.last_error(), "");
}

// Under closing-schedule case 1 or 2, on a payment-rule update date, the INTEREST and TOTAL
// account lines tell the cash-flow history that they carried group 0's amounts.
TEST(CduMiscvars, AccountWrittenFlags) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.h->ocmo_cmop;
  // The first update date of the deal's first years that falls in a payment-rule period.
  int32_t date = 0;
  for (int32_t yymm = 202401; yymm <= 202612 && !date; yymm += yymm % 100 == 12 ? 89 : 1)
    if (cm_is_payrule_cdu_date(deal, yymm * 100 + 1)) date = yymm * 100 + 1;
  ASSERT_NE(date, 0);
  d.h->ocmo_cdu_date = date;
  struct Case {
    int8_t sched_case;
    double interest, total;
    int32_t interest_written, total_written;
  } cases[] = {
      {0, 5.0, 5.0, 0, 0},
      {1, 5.0, 5.0, 1, 1},
      {2, 5.0, 0.0, 1, 0},
      {3, 5.0, 5.0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sched_case));
    deal->closing_sched_case = c.sched_case;
    OCMO_WCDUMISC m{};
    m.wcdumisc_accounts[1] = c.interest;
    m.wcdumisc_accounts[0] = c.total;
    d.write(m, kWholeLoan);
    EXPECT_EQ(m.wcdumisc_interest_written, c.interest_written);
    EXPECT_EQ(m.wcdumisc_total_written, c.total_written);
  }
}

// The stream gets the same text as the memory position.
TEST(CduMiscvars, StreamAndMemoryAgree) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  Values v{{"#RATE"}, {}, {0.125}};
  OCMO_WCDUMISC m{};
  m.wcdumisc_accounts[2] = -10.0;
  v.into(m);
  FILE *fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  char mem[1000] = {};
  ocmo_write_cdu_miscvars(d.h, fp, mem, &m, 1, 0);
  std::rewind(fp);
  char back[1000] = {};
  const size_t n = std::fread(back, 1, sizeof back - 1, fp);
  std::fclose(fp);
  EXPECT_EQ(std::string(back, n), mem);
  EXPECT_STREQ(mem, " MISCVARS ACCOUNT PRINCIPAL DUE -10.00\n! MISCVARS #RATE 0.125\n");
}

// A count beyond its array is refused and nothing is written; past 200 classes the message is
// the one of the record's assembly.
TEST(CduMiscvars, CountsBeyondTheirArrays) {
  Deal d;
  ASSERT_NE(d.h, nullptr);
  struct Case {
    void (*shape)(OCMO_WCDUMISC &);
    const char *message;
  } cases[] = {
      {[](OCMO_WCDUMISC &m) { m.wcdumisc_n_scheds = 17; },
       "WCDUMISC schedule count 17 outside 0 to 16"},
      {[](OCMO_WCDUMISC &m) { m.wcdumisc_n_alloc_classes = 201; },
       "WCDUMISC_MAX_CLASS_VECTSIZE limit exceeded"},
      {[](OCMO_WCDUMISC &m) { m.wcdumisc_n_wdbalint_classes = 201; },
       "WCDUMISC_MAX_CLASS_VECTSIZE limit exceeded"},
  };
  for (const Case &c : cases) {
    OCMO_WCDUMISC m{};
    m.wcdumisc_accounts[0] = 100.0;
    c.shape(m);
    EXPECT_EQ(d.write(m, kWholeLoan), "");
    EXPECT_NE(d.last_error().find(c.message), std::string::npos) << d.last_error();
  }
}

} // namespace
