// Malformed deal files through the parse driver: the fixture deal, its include files and its
// update file, mutated line by line (lines dropped, doubled, swapped, cut short, joined, driver
// keywords put in at random places) and byte by byte, are driven from start to end. Every text
// must end either parsed or with an error raised through the deal, and the deal must then be torn
// down: never a crash, a hang, a read past a buffer or a leak. Records of kinds without a reader
// of their own are logged, so that the driver's sections, includes, skips, header comments and
// clock records are what the mutations reach. Seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deal/items/group_setup.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_lists.h"
#include "deal/items/tolerances.h"
#include "parser/collateral/collat_sections.h"
#include "parser/driver/deal_drive.h"
#include "parser/driver/drive_fixture.h"
#include "support/random_pick.h"

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Lines and pieces the driver gives a meaning to, put in at random places.
// clang-format off
const std::vector<std::string> kDriverLines = {
    "INCLUDE drive_tranches.inc", "INCLUDE nested.inc", "INCLUDE missing.inc", "INCLUDE",
    "IFDEF #NOT_DEFINED", "IFDEF", "IFNDEF #X", "ENDIF", "ELSE", "SKIPTO AFTER", "SKIPTO",
    "ENDSKIP AFTER", "ENDSKIP", "PAYMENT_RULES", "COLLATERAL", "DEAL_CLOCK_INFO", "CTRLNO",
    "CTRLNO 1 2", "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20240231", "DEAL_CLOCK_INFO FREQ 0",
    "DEAL_CLOCK_INFO FREQ -3 START_PER 99999999", "! DRIVEDEAL.CDI REVISED 99999999",
    "! Settlement date: 0 CUTOFF", "!", "_", "{#M}", "\"", "TRANCHE", "GROUP", "BLOCK",
    "END", "XEND"};
const std::vector<std::string> kPieces = {
    " ", "_", "\"", "(", ")", "0", "-1", "99999999999", "20240132", "1.5.5", ",", ";", "{#", "!",
    "\t", "\r", std::string(1, '\0'), "\xff"};
// clang-format on

class Mutator {
public:
  explicit Mutator(uint32_t seed) : gen_(seed) {}
  uint32_t below(size_t n) { return static_cast<uint32_t>(pick(gen_, n)); }
  // A few line and byte mutations of the text.
  std::string mutate(const std::string &text) {
    std::vector<std::string> lines = lines_of(text);
    const uint32_t steps = 1 + below(4);
    for (uint32_t i = 0; i < steps; ++i)
      mutate_lines(lines);
    std::string out;
    for (const std::string &line : lines)
      out += line + "\n";
    if (below(4) == 0 && !out.empty()) out.resize(below(out.size())); // cut anywhere
    if (below(4) == 0 && !out.empty()) out[below(out.size())] = kPieces[below(kPieces.size())][0];
    return out;
  }

private:
  void mutate_lines(std::vector<std::string> &lines) {
    if (lines.empty()) {
      lines.push_back(kDriverLines[below(kDriverLines.size())]);
      return;
    }
    const size_t at = below(lines.size());
    switch (below(7)) {
    case 0: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
    case 1: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]); break;
    case 2: std::swap(lines[at], lines[below(lines.size())]); break;
    case 3: lines[at].resize(below(lines[at].size() + 1)); break;
    case 4:
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                   kDriverLines[below(kDriverLines.size())]);
      break;
    case 5: lines[at].insert(below(lines[at].size() + 1), kPieces[below(kPieces.size())]); break;
    default: lines[at] += " _"; break; // a continuation into the next line
    }
  }
  std::mt19937 gen_;
};

// A directory of its own holding the deal's files, removed at the end.
struct DealDir {
  fs::path dir = fs::temp_directory_path() /
                 ("ocmo_malformed_deals_" + std::to_string(static_cast<long>(::getpid())));
  DealDir() { fs::create_directories(dir / "cdu" / "2403"); }
  ~DealDir() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void write(const fs::path &name, const std::string &text) const {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
  }
};

TEST(MalformedDeals, DriverEndsParsedOrWithAnError) {
  const fs::path fixture(kDriveDir);
  const std::string deal = file_text(fixture / "drivedeal.cdi");
  const std::string tranches = file_text(fixture / "drive_tranches.inc");
  const std::string nested = file_text(fixture / "nested.inc");
  const std::string update = file_text(fixture / "cdu" / "2403" / "drivedeal.cdu");
  ASSERT_FALSE(deal.empty());
  DealDir files;
  Mutator m(20261221);
  TestSlots slots;
  int parsed = 0, failed = 0;
  for (int i = 0; i < 600; ++i) {
    // Mostly the deal file is mutated; now and then an include or the update file instead.
    const uint32_t which = m.below(8);
    files.write("drivedeal.cdi", which < 5 ? m.mutate(deal) : deal);
    files.write("drive_tranches.inc", which == 5 ? m.mutate(tranches) : tranches);
    files.write("nested.inc", which == 6 ? m.mutate(nested) : nested);
    files.write(fs::path("cdu") / "2403" / "drivedeal.cdu", which == 7 ? m.mutate(update) : update);
    drive_log().clear();
    DriveDeal d("cdu", files.dir.string() + "/");
    slots.attach(d.deal);
    orvexsys_free(d.deal.cdu_dir, 0, &d.deal.ctx);
    d.deal.cdu_dir = orvexsys_cpymalloc((files.dir / "cdu").c_str(), &d.deal.ctx);
    d.deal.clock.cdu_dates_determined = 1;
    d.deal.clock.latest_cdu_date = 20240301;
    int32_t result = -1;
    const int jumped = d.land([&] { result = cm_deal_drive(&d.deal); });
    if (jumped) {
      ++failed;
      EXPECT_FALSE(d.msg().empty()) << "text " << i << ": an error ends with its message";
    } else {
      ++parsed;
      EXPECT_EQ(result, 0) << "text " << i;
      EXPECT_EQ(d.deal.rec_file_kind, CMO_PARSED) << "text " << i << ": driven to the close";
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(parsed, 0) << "some mutations leave a deal the driver parses";
  EXPECT_GT(failed, 0) << "some mutations are refused";
}

// Collateral sections of a deal file, mutated the same way, dispatched with the collateral
// handlers: every text ends parsed or with its message, and its pools are freed without a leak.
// The lines cover the kinds with readers of their own (M with a loan-data list, W, D swap
// assets with their reference, C).
TEST(MalformedDeals, CollateralSectionsEndParsedOrWithAnError) {
  const std::string deal =
      "COLLATERAL\n! comment\nGNMA 20240101 24 23 TRUE\nFNMA HEADING\n"
      "M 1 GNMA 00 7.5 0.5 1000 0.5 0 360 10 COMMERCIAL_OP NOI ASOF 20231231 50 TENANT_1 \"A\" ;"
      " SERVFEE 0.25\nCPR 1 2 NA 4 5 6 PSA 100 200 300 400 500 600\n"
      "STATE CA 94105\n! COLLAT_CONTEXSEN IFDEF #NOT_DEFINED M 9 GNMA\n"
      "W 2 GNMA 00 7.5 1 1000\nREINV_COLLATERAL\nM 3 GNMA 00 7.5 1 100\n"
      "D 4 CDS ( 100 2 60:12 COVERS INTSHORT FIXED_CAP FUNDED ) REF_PNUM 3 REF_PCT 100\n"
      "D 8 CPS ( 2 60:12 ) REF_PNUM 3\n"
      "COLLATERAL\nWL 20240101 1 0\nM 5 WL 00 6 1 100\nC 6 FNMA A1 USE_ALL\nC 7 MTG A2 0.5\n"
      "TRANCHE A 100\n";
  Mutator m(20261227);
  TestSlots slots;
  slots.table.record[CMO_RT_COLLATERAL] = &cm_drive_collateral;
  slots.table.record[CMO_RT_REINV_COLLATERAL] = &cm_drive_reinv_collateral;
  for (int i = -1; i < 400; ++i) {
    drive_log().clear();
    ReaderDeal r;
    slots.attach(r.deal);
    r.deal.hdr.vects_done = 1;
    cm_set_tolerance_defaults(&r.deal); // the coupon limit of pool lines among them
    cm_setup_group(&r.deal, 0);
    r.deal.hdr.real_collat = static_cast<uint8_t>(i < 0 ? 0 : m.below(2));
    r.deal.coll.reduced_parse = 1; // C lines read no child deal
    if (i >= 0) r.deal.coll.reduced_parse = static_cast<uint8_t>(m.below(2));
    // Round -1 is the text as written: every line of it parses.
    const int jumped = dispatch_text(r, i < 0 ? deal : m.mutate(deal));
    if (i < 0) {
      EXPECT_EQ(jumped, 0) << r.msg();
    }
    if (jumped) {
      EXPECT_FALSE(r.msg().empty()) << "text " << i << ": an error ends with its message";
    }
    cm_free_collat_pools(&r.deal);
    cmo_free_loandata_table(&r.deal); // the names the loan-data lists registered
    Orvexsys_free_hash_table(&r.deal.loandata_names, &r.deal.ctx);
    if (HasFailure()) return;
  }
}

} // namespace
