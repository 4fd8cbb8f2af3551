// PROPERTY records of a commercial loan: properties kept by id and updated by a later record,
// the full address built from street and city, the checks of addresses and ZIP codes with their
// levels, the refusals, and the text glue they use.
#include "parser/features/commercial_property.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// Loan L1 of deal D with the records given read one after the other, each as the rest of a
// PROPERTY record.
struct PropertyLoan : LoanLine {
  explicit PropertyLoan(int32_t level = 0) : LoanLine("", level) {}
  ~PropertyLoan() {
    cmo_free_loandata_table(&deal); // the names COMMERCIAL_OP lists registered
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
  }
  int read(const char *text) {
    set(text);
    return land([&] { pars_commercial_property(&deal, pip); });
  }
  std::vector<const cmo_property *> properties() const {
    std::vector<const cmo_property *> out;
    if (pip->pi_loanattrp)
      for (const cmo_property *p = pip->pi_loanattrp->la_property_list; p; p = p->next)
        out.push_back(p);
    return out;
  }
};

std::string text(const char *t) { return t ? t : "<NULL>"; }

TEST(CommercialProperty, KeptByIdAndUpdated) {
  PropertyLoan l;
  ASSERT_EQ(l.read("P1 \"Elm Plaza\" OFFICE 1000 CURBAL 900 STATE OH 44301"), 0) << l.msg();
  ASSERT_EQ(l.read("P2 RETAIL 500 COMMERCIAL_OP NOI 40 ;"), 0) << l.msg();
  ASSERT_EQ(l.read("P1 INDUSTRIAL 2000 MSA 10420"), 0) << l.msg();
  EXPECT_EQ(l.deal.coll.has_properties, 1);
  const auto props = l.properties();
  ASSERT_EQ(props.size(), 2u);
  const cmo_property &p1 = *props[0];
  EXPECT_STREQ(p1.id, "P1");
  EXPECT_EQ(text(p1.name), "Elm Plaza");
  EXPECT_STREQ(p1.proptype, "INDUSTRIAL"); // the second record replaces type and balances
  EXPECT_DOUBLE_EQ(p1.origbal, 2000);
  EXPECT_DOUBLE_EQ(p1.curbal, 2000);
  EXPECT_STREQ(p1.state, "OH");
  EXPECT_STREQ(p1.zipcode, "44301");
  const cmo_property &p2 = *props[1];
  EXPECT_DOUBLE_EQ(p2.curbal, 500); // the current balance starts at the balance
  ASSERT_NE(p2.loandata, nullptr);
  EXPECT_STREQ(p2.loandata->ld_name, "NOI");
  EXPECT_DOUBLE_EQ(p2.loandata->ld.ld_value, 40);
}

TEST(CommercialProperty, FullAddressFromStreetAndCity) {
  struct Case {
    const char *record;
    const char *address;
  } cases[] = {
      {"P1 OFFICE 1 ADDRESS \"12 Elm St\" CITY \"Akron\"", "12 Elm St, Akron"},
      {"P1 OFFICE 1 CITY \"Akron\"", "Akron"},
      {"P1 OFFICE 1 STATE \"1 Main St, Canton\" OH", "1 Main St, Canton"},
      {"P1 OFFICE 1 STATE OH", nullptr},
  };
  for (const Case &c : cases) {
    PropertyLoan l;
    ASSERT_EQ(l.read(c.record), 0) << c.record << ": " << l.msg();
    EXPECT_EQ(text(l.properties().at(0)->address), text(c.address)) << c.record;
  }
}

// The address checks at MODERATE and the ZIP check at LIGHT are reported and the values kept.
TEST(CommercialProperty, AddressAndZipChecks) {
  struct Case {
    const char *record;
    const char *country;
    const char *message; // NULL: none
  } cases[] = {
      {"P1 OFFICE 1 ADDRESS \"12 Elm St\" STATE \"1 Main St\" OH",  "",
       "For deal D loan L1 property P1 improper combination of ADDRESS or CITY keyword and address "
       "after STATE "},
      {"P1 OFFICE 1 STATE \"1 Main St\" OH ADDRESS \"12 Elm St\"", "",
       "For deal D loan L1 property P1 improper combination of ADDRESS keyword and address after "
       "STATE "},
      {"P1 OFFICE 1 STATE \"1 Main St\" OH CITY \"Akron\"", "",
       "For deal D loan L1 property P1 improper combination of CITY keyword and address after "
       "STATE "},
      {"P1 OFFICE 1 STATE OH 4430X", "", "For deal D loan L1  Zipcode must be numerical"},
      {"P1 OFFICE 1 STATE OH 4430X", "USA", "For deal D loan L1  Zipcode must be numerical"},
      {"P1 OFFICE 1 STATE ON 4430X", "CAN", nullptr},
      {"P1 OFFICE 1 STATE OH", "", nullptr},
  };
  for (const Case &c : cases) {
    PropertyLoan l(CMO_ERRCHK_LIGHT);
    std::snprintf(l.deal.cmo_country_code, sizeof l.deal.cmo_country_code, "%s", c.country);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.read(c.record), 0) << c.record << ": " << l.msg();
    if (c.message) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.record;
      EXPECT_EQ(message_head(trap.messages[0]), c.message) << c.record;
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.record << ": " << trap.messages[0];
    }
    const cmo_property &p = *l.properties().at(0);
    EXPECT_NE(p.state[0], '\0') << c.record; // kept after the check
  }
}

TEST(CommercialProperty, RefusedRecords) {
  struct Case {
    const char *record;
    const char *message;
  } cases[] = {
      {"P1 OFFICE 1 ZONING 5", "Bad property info L1  "}, // no name: an empty text
      {"P1 \"Elm\" OFFICE 1 ZONING 5", "Bad property info L1 Elm "},
      {"P1 OFFICE 1 STATE OHIO", "STATE must be 2 letters"},
      {"P1 OFFICE 1 STATE OH 4430", "Zipcode must be 5 chars"},
      {"P123456789012345678901 OFFICE 1", "Pool id number too long.  (Use 000000 for generic)"},
  };
  for (const Case &c : cases) {
    PropertyLoan l;
    EXPECT_NE(l.read(c.record), 0) << c.record;
    EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.record << ": " << l.msg();
  }
  PropertyLoan none;
  EXPECT_NE(none.land([&] { pars_commercial_property(&none.deal, nullptr); }), 0);
  EXPECT_EQ(none.head(), "PROPERTY record not allowed before main asset info line");
}

TEST(CommercialProperty, GluedTexts) {
  struct Case {
    const char *first, *second, *separator, *glued;
  } cases[] = {
      {"12 Elm St", "Akron", ", ", "12 Elm St, Akron"},
      {"", "Akron", ", ", ", Akron"}, // an empty first text still takes the separator
      {"12 Elm St", nullptr, ", ", "12 Elm St"},
      {nullptr, "Akron", ", ", "Akron"},
      {"a", "b", nullptr, "ab"},
      {"", "", ", ", nullptr},
      {nullptr, nullptr, ", ", nullptr},
  };
  PropertyLoan l;
  for (const Case &c : cases) {
    char *glued = cpymalloc_glue_strings(&l.deal, c.first, c.second, c.separator);
    EXPECT_EQ(text(glued), text(c.glued)) << text(c.first) << "+" << text(c.second);
    cmo_release(&l.deal, glued);
  }
}

} // namespace
