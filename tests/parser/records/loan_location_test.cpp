// STATE and WALA items of loans: the state, address and ZIP code with their checks, the skipping
// of descriptive items, phases of PHASE loans, SEASONED and the missing value.
#include "parser/records/loan_location.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "deal/items/pool_side_records.h"
#include "parser/records/records_fixture.h"

namespace {

// One loan, "L1", held beside the deal, so pars_state and cm_pars_wala can be called on it
// directly, without the dispatcher. The case tables read their results from this loan and from the
// text left over in the base fixture.
struct LoanDeal : RecordDeal {
  pool loan{};
  OCMOMISC_ALTEROPT opts{};
  explicit LoanDeal(int32_t level = 0) : RecordDeal(level) {
    std::strcpy(loan.pi_pnum, "L1");
  }
  // The body runs before members and base are destroyed, so the deal is still usable for freeing
  // the loan's side records. The alteropt pointer has to be cleared here because it may point at
  // opts, a member that is gone before the RecordDeal part is torn down.
  ~LoanDeal() {
    cm_free_pool_side_records(&deal, &loan);
    deal.alteropt = nullptr;
  }
  // The deal only borrows opts, which is zero-initialised, so this is the one option switched on.
  // Call it before state(), since the parser reads the option while it runs.
  void ignore_descriptive() {
    opts.alto_ignore_descriptive_info = 1;
    deal.alteropt = &opts;
  }
  // Parses the text as what follows the STATE keyword; a null p means the fixture's own loan. A
  // result of 0 means the parser returned without an error ending it.
  int state(const char *text, pool *p = nullptr) {
    set(text);
    return land([&] { pars_state(&deal, p ? p : &loan); });
  }
  // A missing loan-attribute record and a missing address both read as "", so a case table can
  // compare plain strings. A test that must tell the two apart has to look at pi_loanattrp itself.
  std::string comm_address() const {
    const loanattr *a = loan.pi_loanattrp;
    return a && a->la_comm_address ? a->la_comm_address : "";
  }
};

TEST(LoanLocation, StateItems) {
  struct Case {
    const char *text;
    const char *state, *zip, *address, *rest;
    const char *reason;
  } cases[] = {
      {" NY", "NY", "", "", "", "the state alone"},
      {" CA 94105 ADDRESS", "CA", "94105", "", " ADDRESS", "with a ZIP code; the next item stays"},
      {" \"1 Main St, Springfield\" IL 62701", "IL", "62701", "1 Main St, Springfield", "",
       "the deal-language document's example: a commercial address before the state"},
      {" TX 7A001", "TX", "7A001", "", "", "a letter in the ZIP code passes below level 20"},
  };
  for (const Case &c : cases) {
    LoanDeal d;
    ASSERT_EQ(d.state(c.text), 0) << c.reason << ": " << d.msg();
    EXPECT_STREQ(d.loan.pi_state, c.state) << c.reason;
    EXPECT_STREQ(d.loan.pi_zip, c.zip) << c.reason;
    EXPECT_EQ(d.comm_address(), c.address) << c.reason;
    // The leftover text shows where the parser stopped: after "CA 94105" the blank before ADDRESS
    // is still unread.
    EXPECT_EQ(d.rest(), c.rest) << c.reason;
  }
}

// The length checks apply even at level 0, while the digit check is graded. "7A001" is refused at
// 20, or already at 12 with real_collat set, and a country code lets it pass even at 20.
TEST(LoanLocation, StateChecks) {
  struct Case {
    const char *text;
    int32_t level;
    bool real_collat, foreign;
    const char *message; // "" passes
    const char *reason;
  } cases[] = {
      {" NYC", 0, false, false, "STATE must be 2 letters", "three letters"},
      {" N", 0, false, false, "STATE must be 2 letters", "one letter"},
      {" NY 1234", 0, false, false, "Zipcode must be 5 chars", "four-digit ZIP code"},
      {" TX 7A001", 20, false, false, "For deal TESTDEAL loan L1  Zipcode must be numerical",
       "level 20 reached"},
      {" TX 7A001", 12, true, false, "For deal TESTDEAL loan L1  Zipcode must be numerical",
       "a REAL_COLLAT deal checks at 12"},
      {" TX 7A001", 12, false, false, "", "other deals only at 20"},
      {" TX 7A001", 20, false, true, "", "a deal with a country code"},
  };
  for (const Case &c : cases) {
    LoanDeal d(c.level);
    d.deal.hdr.real_collat = c.real_collat ? 1 : 0;
    if (c.foreign) std::strcpy(d.deal.cmo_country_code, "GB");
    // An empty message marks a case that must pass; any other text is the refusal expected.
    if (*c.message) {
      expect_refused(d, [&] { return d.state(c.text); }, c.message, c.reason);
    } else {
      EXPECT_EQ(d.state(c.text), 0) << c.reason << ": " << d.msg();
    }
  }
}

// An address after STATE on a loan that has ADDRESS or CITY already is reported at level 10;
// below it the address is kept.
TEST(LoanLocation, AddressAfterAddressKeywords) {
  const std::string message =
      "For deal TESTDEAL loan L1 improper combination of ADDRESS or CITY keyword and address after "
      "STATE ";
  for (int32_t level : {10, 0}) {
    LoanDeal d(level);
    // Puts a city on the loan by hand, as an earlier CITY item would, so that the address after
    // STATE meets an attribute record already in use.
    loanattr *attr = cm_pars_make_loanattrp(&d.deal, &d.loan);
    attr->la_city = orvexsys_cpymalloc("SPRINGFIELD", &d.deal.ctx);
    const int rc = d.state(" \"1 Main St\" IL");
    if (level == 10) {
      EXPECT_NE(rc, 0);
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test and anything the message carries after it is ignored.
      EXPECT_EQ(d.msg().rfind(message, 0), 0u) << d.msg();
    } else {
      EXPECT_EQ(rc, 0) << d.msg();
      EXPECT_EQ(d.comm_address(), "1 Main St");
      EXPECT_STREQ(d.loan.pi_state, "IL");
    }
  }
}

// Level 20 is chosen because there the digit check would refuse "7A0", and "NYC" would be refused
// at any level. Passing shows that the items are skipped before they are checked.
TEST(LoanLocation, DescriptiveItemsIgnored) {
  LoanDeal d(20);
  d.ignore_descriptive();
  ASSERT_EQ(d.state(" \"1 Main St\" NYC 7A0 NEXT"), 0) << d.msg();
  EXPECT_STREQ(d.loan.pi_state, "") << "nothing stored";
  EXPECT_STREQ(d.loan.pi_zip, "");
  EXPECT_EQ(d.loan.pi_loanattrp, nullptr) << "no loan-attribute record made";
  EXPECT_EQ(d.rest(), " NEXT") << "address, state and ZIP code skipped, unchecked";
}

// A phase of a PHASE loan writes the loan's own pool record.
TEST(LoanLocation, PhasesWriteTheirLoan) {
  LoanDeal d;
  pool phase{};
  std::strcpy(phase.pi_pnum, "L1_PHASE2");
  // The link to the loan lives in the phase's servicing record, so that record has to exist before
  // serv_phase_loan can be set.
  cm_malloc_piservp(&d.deal, &phase);
  phase.pi_cmpiservp->serv_phase_loan = &d.loan;
  ASSERT_EQ(d.state(" \"1 Main St\" NJ 07001", &phase), 0) << d.msg();
  EXPECT_STREQ(d.loan.pi_state, "NJ");
  EXPECT_STREQ(d.loan.pi_zip, "07001");
  EXPECT_EQ(d.comm_address(), "1 Main St");
  EXPECT_STREQ(phase.pi_state, "");
  EXPECT_EQ(phase.pi_loanattrp, nullptr);
  // The phase is a local, which the fixture's destructor doesn't know about, so its side records
  // are freed here while the deal still exists.
  cm_free_pool_side_records(&d.deal, &phase);
}

TEST(LoanLocation, WalaValues) {
  struct Case {
    const char *text;
    bool with_pool;
    int32_t expected;
    const char *rest;
    uint32_t flags, flags2;
    const char *reason;
  } cases[] = {
      {" 36", true, -999, "36", 0, 0, "no \":\": nothing read past the blanks"},
      {":36", true, 36, "", 0, 0, "months"},
      {" : 12 X", false, 12, " X", 0, 0, "without a pool record, an integer"},
      {":SEASONED", true, 30, "", 0x20000, 0x80, "seasoned, the servicing record made for it"},
      {":SEASONED", false, 30, "", 0, 0, "seasoned without a pool record marks nothing"},
  };
  for (const Case &c : cases) {
    LoanDeal d;
    d.set(c.text);
    int32_t got = 0;
    // The null pool is a case of its own: the value is still returned, but there is no record to
    // mark.
    ASSERT_EQ(d.land([&] { got = cm_pars_wala(&d.deal, c.with_pool ? &d.loan : nullptr); }), 0)
        << c.reason << ": " << d.msg();
    EXPECT_EQ(got, c.expected) << c.reason;
    EXPECT_EQ(d.rest(), c.rest) << c.reason;
    // Without a servicing record both flag words count as 0, so the plain-number cases don't
    // depend on whether one was made.
    const cmpiserv *serv = d.loan.pi_cmpiservp;
    EXPECT_EQ(serv ? serv->cmpiserv_flags : 0u, c.flags) << c.reason;
    EXPECT_EQ(serv ? serv->cmpiserv_flags2 : 0u, c.flags2) << c.reason;
  }
}

// A servicing record the loan had already is marked seasoned but not as made by SEASONED.
TEST(LoanLocation, SeasonedOnAnExistingServicingRecord) {
  LoanDeal d;
  cm_malloc_piservp(&d.deal, &d.loan);
  d.set(":SEASONED");
  ASSERT_EQ(d.land([&] { cm_pars_wala(&d.deal, &d.loan); }), 0) << d.msg();
  // Compare the ":SEASONED" case of WalaValues, where the parser had to make the record and a bit
  // in flags2 says so. Here flags2 must stay 0 because the record was there first.
  EXPECT_EQ(d.loan.pi_cmpiservp->cmpiserv_flags, CMO_SERV_SEASONED);
  EXPECT_EQ(d.loan.pi_cmpiservp->cmpiserv_flags2, 0u);
}

// A WALA date is an age: the months from it back to the deal's issue (the loan's pay day 1).
TEST(LoanLocation, WalaAsALoanDate) {
  LoanDeal d;
  d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
  d.deal.hdr.deal_file_settle_date = 20240115;
  d.set(":20200115 X");
  int32_t got = 0;
  ASSERT_EQ(d.land([&] { got = cm_pars_wala(&d.deal, &d.loan); }), 0) << d.msg();
  // January 2020 to January 2024 is four years, 4 * 12 = 48 months.
  EXPECT_EQ(got, 48);
  EXPECT_EQ(d.rest(), " X");
}

} // namespace
