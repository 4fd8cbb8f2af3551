// Bond data records: the columns of a record read by its layout, the list entries each record
// type gives, the record keys and the version header of a bond data file.
#include "pooldata/bonds/bond_data_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pooldata/bond_data_fixture.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/files/file_slots.h"
#include "support/temp_dir.h"

namespace {

// Exactly the 8 characters that the record key keeps of a pool number.
const std::string kBond = "912828AB";

// Reads the texts in order into one record: single fields are overwritten by later texts, while
// list entries add up. The kind passed along picks the layout, whatever type the text itself
// carries.
bond_data_record read_records(const std::vector<std::pair<int32_t, std::string>> &records) {
  bond_data_record r;
  for (const auto &[kind, text] : records) bdc_read_record(nullptr, r, text.c_str(), kind);
  return r;
}

// Columns count from 0, and the key fills the first 18, so the data begin at column 18. Numbers
// carry no decimal point: 0009912500 with five implied decimals reads as 99.125.
TEST(BondDataRecords, FieldsAreReadByTheirFormats) {
  const bond_data_record r = read_records({
      {BDC_B0, bdc_record(kBond, "B0", 1,
                          {{18, "000000612500"}, {30, "1"}, {31, "F"}, {32, "3"},
                           {34, "20340215"}, {42, "B"}, {43, "20240215"}, {51, "  240815"},
                           {67, "A"}})},
      {BDC_D2, bdc_record(kBond, "D2", 1, {{26, "     123456789"}, {44, "0009912500"}})},
      {BDC_D1, bdc_record(kBond, "D1", 1, {{18, "CAN"}, {21, "MB"}, {43, "2A"}})},
  });
  const pibond &f = r.fields;
  EXPECT_DOUBLE_EQ(f.pib_coupon, 6.125) << "seven digits, a point, five digits";
  EXPECT_EQ(f.pib_daycount, '1');
  EXPECT_EQ(f.pib_rate_type, 'F');
  EXPECT_EQ(f.pib_pay_type_code, '3');
  EXPECT_EQ(f.pib_maturity, 20340215);
  EXPECT_EQ(f.pib_daycount_alt, 'B');
  EXPECT_EQ(f.pib_dated, 20240215);
  // The date is read as a plain number, so six digits after two blanks give 240815 and no century
  // is added.
  EXPECT_EQ(f.pib_first_coupon, 240815) << "leading blanks are skipped";
  EXPECT_EQ(f.pib_last_regular, 0) << "a blank date reads 0";
  // The text is as long as its column range, here 12 characters: the A and 11 blanks. Comparisons
  // with such fields have to include the blanks.
  EXPECT_STREQ(f.pib_option_code, "A           ") << "texts keep their trailing blanks";
  EXPECT_DOUBLE_EQ(f.pib_issue_size, 123456789.0);
  EXPECT_DOUBLE_EQ(f.pib_issue_price, 99.125);
  EXPECT_STREQ(f.pib_country, "CAN");
  EXPECT_STREQ(f.pib_type, "MB ");
  EXPECT_STREQ(f.pib_freq_code, "2A");
}

TEST(BondDataRecords, ListEntriesAreTakenByTheirTests) {
  const bond_data_record r = read_records({
      // The second call's date is blank: the first and third calls sit side by side.
      {BDC_C2, bdc_record(kBond, "C2", 1,
                          {{20, "20290215"}, {28, "10100000"}, {48, "10200000"},
                           {60, "20310215"}, {68, "10000000"}})},
      // A blank code and a code of letters are not taken; a code of digits is.
      {BDC_C4, bdc_record(kBond, "C4", 1,
                          {{22, "20250101"}, {38, "ABCD"}, {42, "20260101"}, {58, "0042"},
                           {62, "20270101"}, {70, "00015000"}})},
      // A rating that begins with a blank is not taken, whatever follows it.
      {BDC_R1, bdc_record(kBond, "R1", 1,
                          {{18, "SPLT"}, {22, "20240101"}, {30, "AA+"}, {38, "MDLT"},
                           {42, "20240101"}, {50, " Aa1"}})},
      // S5 records feed the sink list, S2 records the optional sinks.
      {BDC_S5, bdc_record(kBond, "S5", 1,
                          {{18, "20300215"}, {26, "10000000"}, {34, "00500000"}, {42, "S"}})},
      {BDC_S2, bdc_record(kBond, "S2", 1, {{49, "20310215"}, {65, "00010000"}, {73, "P"}})},
      {BDC_P1, bdc_record(kBond, "P1", 1, {{40, "20300215"}, {48, "10000000"}})},
      {BDC_F2, bdc_record(kBond, "F2", 1, {{18, "A"}, {19, "00000700000"}, {30, "20260215"}})},
      {BDC_B4, bdc_record(kBond, "B4", 1, {{28, "20250101"}, {68, "20260101"}})},
      {BDC_G3,
       bdc_record(kBond, "G3", 1, {{18, "US912828AB55"}, {31, " X"}, {57, "XS0000000001"}})},
  });
  // The record holds calls 20 columns apart, at 20, 40 and 60. The price at column 48 has no date
  // at column 40, so that call is dropped and the third moves up to index 1.
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].date, 20290215);
  EXPECT_DOUBLE_EQ(r.calls[0].price, 101.0);
  EXPECT_EQ(r.calls[1].date, 20310215);
  EXPECT_DOUBLE_EQ(r.calls[1].price, 100.0);
  // Each entry is a code, then a date, then a rate, with codes at columns 18, 38 and 58. Only 0042
  // at column 58 is all digits, so its date is the one at 62 and its rate the 00015000 at 70, read
  // with three decimals as 15.
  ASSERT_EQ(r.c4.size(), 1u);
  EXPECT_STREQ(r.c4[0].code, "0042");
  EXPECT_EQ(r.c4[0].date, 20270101);
  EXPECT_DOUBLE_EQ(r.c4[0].rate, 15.0);
  ASSERT_EQ(r.ratings.size(), 1u);
  // The four-letter agency text SPLT is split into two codes of two letters.
  EXPECT_STREQ(r.ratings[0].code_a, "SP");
  EXPECT_STREQ(r.ratings[0].code_b, "LT");
  EXPECT_STREQ(r.ratings[0].rating, "AA+  ");
  ASSERT_EQ(r.sinks.size(), 1u);
  // Sink amounts have two implied decimals, so 00500000 is 5000, whereas prices and step values
  // have five.
  EXPECT_DOUBLE_EQ(r.sinks[0].amount, 5000.0);
  EXPECT_EQ(r.sinks[0].kind, 'S');
  ASSERT_EQ(r.optsinks.size(), 1u);
  EXPECT_EQ(r.optsinks[0].date, 20310215);
  EXPECT_DOUBLE_EQ(r.optsinks[0].amount, 100.0);
  ASSERT_EQ(r.puts.size(), 1u);
  EXPECT_EQ(r.puts[0].date, 20300215);
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_EQ(r.steps[0].kind, 'A');
  EXPECT_DOUBLE_EQ(r.steps[0].value, 7.0);
  EXPECT_EQ(r.b4_dates, (std::vector<int32_t>{20250101, 20260101}));
  // The text at column 31 begins with a blank and is dropped, so the identifier at column 57
  // becomes the second entry.
  ASSERT_EQ(r.g3.size(), 2u);
  EXPECT_STREQ(r.g3[1].id, "XS0000000001");
}

// A later record of the same type replaces the earlier one completely and is not merged with it:
// its blank date column sets the date back to 0 although the first record had one.
TEST(BondDataRecords, TheLastRecordOfATypeCountsAndSomeKindsReadNothing) {
  const std::string first = bdc_record(kBond, "C3", 1, {{22, "FIRST"}, {68, "20250101"}});
  const std::string second = bdc_record(kBond, "C3", 2, {{22, "SECOND"}});
  const bond_data_record r = read_records({{BDC_C3, first}, {BDC_C3, second}});
  EXPECT_STREQ(r.fields.pib_c3_id, "SECOND      ");
  EXPECT_EQ(r.fields.pib_c3_date, 0) << "the second record's blank date";
  const std::string sink = bdc_record(kBond, "S4", 1, {{18, "20300215"}, {26, "10000000"}});
  // The same text is offered under S4 and under three numbers, one of them negative; none may add
  // a sink or touch the coupon.
  for (const int32_t kind : {static_cast<int32_t>(BDC_S4), -1, 41, 998}) {
    SCOPED_TRACE(kind);
    const bond_data_record untouched = read_records({{kind, sink}});
    EXPECT_TRUE(untouched.sinks.empty());
    EXPECT_EQ(untouched.fields.pib_coupon, 0.0);
  }
}

// The key is the pool number cut or padded to 8 characters, four blanks, a C with the record type,
// a blank and the sequence in two digits. The ninth character of 912828AB5 is therefore lost.
TEST(BondDataRecords, KeysHoldTheBondKeyTheTypeAndTheSequence) {
  struct Case {
    const char *pool;
    int32_t kind, seq;
    const char *key;
  };
  const Case cases[] = {
      {"912828AB5", BDC_B0, 1, "912828AB    CB0 01"},
      {"912828AB5", BDC_S5, 42, "912828AB    CS5 42"},
      {"912828AB5", -3, 1, "912828AB    CB0 01"}, // a negative kind counts as B0
      {"1234", BDC_C2, 7, "1234        CC2 07"},      // a short pool number is padded
  };
  for (const Case &c : cases) {
    // One character more than the key width, for the terminating null that the string comparison
    // below relies on.
    char key[kBdcKeyWidth + 1];
    EXPECT_EQ(bdc_format_record_id(nullptr, c.pool, c.kind, c.seq, key), 10);
    EXPECT_STREQ(key, c.key);
  }
}

// The version check as the slot layer runs it when it opens a bond data file.
struct bdc_slot {
  // Members are initialised in the order they are declared, so dir has to stand before path, which
  // is taken from it.
  TempDir dir{"ocmo_pooldata_bdc"};
  test_connection c;
  std::string path = dir.dir.string();
  mplfile slot{};
  explicit bdc_slot(const std::string &bytes) {
    dir.put("bdc2501.dat", bytes); // names are opened lower-cased
    // The slot points into path's own buffer, so path must stay unchanged and outlive the slot's
    // use.
    slot.mplfile_dir = path.data();
    slot.mplfile_name = const_cast<char *>("BDC2501.DAT");
    slot.mplfile_mode = "rb";
  }
};

// A file that starts with an ordinary record has no version mark and passes as version 0.
// Otherwise the digits after the 18 zeros decide: 000 passes, 001 is refused with a message. A
// file of 4 bytes fails without a message.
TEST(BondDataRecords, VersionHeader) {
  struct Case {
    const char *why;
    std::string bytes;
    int32_t result, version, new_version;
    const char *msg;
  };
  const std::string record = bdc_record(kBond, "B0", 1, {});
  const Case cases[] = {
      {"no version mark: version 0", record, 0, 0, 0, ""},
      {"version 0 with the substitution digit", bdc_header("000", '1') + record, 0, 0, 1, ""},
      {"version 1 is refused", bdc_header("001") + record, 1, 1, 0,
       "ERROR: BDC 1 not supported in this version."},
      {"a short header", "0000", 1, 0, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    bdc_slot s(c.bytes);
    EXPECT_EQ(bdc_format_version(s.c.m, &s.slot), c.result);
    EXPECT_EQ(s.slot.mplfile_version, c.version);
    EXPECT_EQ(s.slot.mplfile_new_version, c.new_version);
    EXPECT_EQ(s.c.msg(), c.msg);
    if (s.slot.mplfile_fp) std::fclose(s.slot.mplfile_fp); // the short header leaves it open
  }
  // The file written here is bdc2501.dat; the name is then changed to one that does not exist in
  // the directory, so that opening it fails.
  bdc_slot missing(record);
  missing.slot.mplfile_name = const_cast<char *>("BDC9999.DAT");
  EXPECT_EQ(bdc_version_from_file(missing.c.m, &missing.slot), 1);
  // The message shows the name as the slot holds it, in upper case, although the file is looked up
  // in lower case.
  EXPECT_EQ(missing.c.msg(), "ERROR: Can't open file " + missing.path + "/BDC9999.DAT.");
  EXPECT_EQ(missing.c->mpl_msg_flag, 1);
}

} // namespace
