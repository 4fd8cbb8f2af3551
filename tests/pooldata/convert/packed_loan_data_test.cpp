// POOLPIPE loan data added to a deal pool whose loan data are packed: values overwrite the packed
// entries of their names in place, new names join the extended list behind the block, REMOVE
// and REMOVE_ASOF act on the items present; a packed entry cannot be removed.
#include "pooldata/convert/packed_loan_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_record.h"
#include "deal/record/test_deal.h"
#include "pooldata/connection_fixture.h"
#include "pooldata/convert/rpi_to_mpl.h"
#include "pooldata/pipe/poolpipe_files.h"
#include "support/temp_dir.h"

namespace {

// A deal pool with NOI 100 and DSCR 1.5 (as of 20230101) packed and EARLY 3 in its extended
// list, converted from one POOLPIPE row of a collateral request (kind 37) of the deal.
struct PackedPool : TestDeal {
  OCMOMISC_ALTEROPT opt{};
  pool *pip = nullptr;
  TempDir dir{"ocmo_packed_loan_data"};
  test_connection c;
  std::string poolnum = "123457";
  std::unique_ptr<PpReader> reader;

  PackedPool() {
    deal.alteropt = &opt;
    pip = cm_new_pip(&deal);
    cmo_init_tmpbuff_loandatap(&deal);
    int32_t n = 0;
    for (const auto &[name, value] : {std::pair{"NOI", 100.0}, std::pair{"DSCR", 1.5}}) {
      cmo_loandata *v = cm_new_tmpbuff_slot(&deal, cmo_add_loandata_to_hash(&deal, name), &n);
      v->ld_value = value;
      v->ld_numeric = 1;
      v->ld_asof = 20230101;
    }
    cm_make_pi_loandata_vects(&deal, pip, n);
    cmo_loandata_item *early = cmo_addto_pi_loandata_ext_list(&deal, pip, "EARLY");
    early->ld.ld_value = 3.0;
    early->ld.ld_numeric = 1;
  }
  ~PackedPool() {
    cm_free_pip(&deal, pip);
    cmo_free_loandata_table(&deal);
    Orvexsys_free_hash_table(&deal.loandata_names, &deal.ctx);
    deal.alteropt = nullptr;
  }
  int32_t convert(const std::vector<PpField> &fields, const std::string &row) {
    dir.put("pool.pp", pp_file_text(fields, {row}));
    reader = std::make_unique<PpReader>((dir.dir / "pool.pp").string());
    if (!reader->pp || reader->next() != 0) return -1;
    c->mpl_poolnum = poolnum.data();
    c->mpl_asof_date = 20230501;
    c->mpl_request_kind = 37;
    c->mpl_agency = MPL_FNMA;
    c->mpl_ocmop = &handle;
    c->mpl_pip = pip;
    return pool_rpi_to_mpl_maybe_ovr(c.m, reader->r(), 0);
  }
  const cmo_loandata_item *item(const char *name) {
    return cmo_find_pi_loandatap(&deal, pip, -1, name);
  }
  bool packed(const cmo_loandata_item *e) const {
    const pi_internal *b = pip->pi_internalp;
    return e >= b->pint_loandata && e < b->pint_loandata + b->pint_n_loandata;
  }
  // The names of the pool's list, packed block first, then the extended list.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const cmo_loandata_item *e = pip->pi_loanattrp->la_loandata; e; e = e->next)
      out.emplace_back(e->ld_name);
    return out;
  }
};

TEST(PackedLoanData, ValuesOverwriteNewNamesJoinRemovalsApply) {
  PackedPool p;
  const cmo_loandata_item *noi = p.item("NOI");
  ASSERT_EQ(p.convert({{"POOLNUM", "CHAR", 8},
                       {"@LD_NOI", "FLOAT", 8},
                       {"@LD_LTV", "FLOAT", 8},
                       {"@LD_SELLER", "CHAR", 12},
                       {"@LDX_EARLY", "CHAR", 12},
                       {"@LDX_DSCR", "CHAR", 12}},
                      "123457|250|80|ACME|REMOVE|REMOVE_ASOF"),
            0)
      << p.c.msg();
  EXPECT_EQ(p.item("NOI"), noi) << "the packed entry keeps its place";
  EXPECT_DOUBLE_EQ(noi->ld.ld_value, 250.0);
  EXPECT_EQ(noi->ld.ld_asof, 0) << "every stored item loses its as-of mark";
  ASSERT_NE(p.item("DSCR"), nullptr);
  EXPECT_DOUBLE_EQ(p.item("DSCR")->ld.ld_value, 1.5);
  EXPECT_EQ(p.item("DSCR")->ld.ld_asof, 0) << "REMOVE_ASOF";
  ASSERT_NE(p.item("LTV"), nullptr);
  EXPECT_FALSE(p.packed(p.item("LTV")));
  EXPECT_DOUBLE_EQ(p.item("LTV")->ld.ld_value, 80.0);
  ASSERT_NE(p.item("SELLER"), nullptr);
  ASSERT_NE(p.item("SELLER")->ld.ld_strval, nullptr);
  EXPECT_STREQ(p.item("SELLER")->ld.ld_strval, "ACME");
  EXPECT_EQ(p.item("SELLER")->ld.ld_strval, cm_intern_loandata_text(&p.deal, "ACME"));
  EXPECT_EQ(p.item("EARLY"), nullptr) << "REMOVE of an item of the extended list";
  EXPECT_EQ(p.names(), (std::vector<std::string>{"NOI", "DSCR", "LTV", "SELLER"}));
}

TEST(PackedLoanData, APackedEntryCannotBeRemoved) {
  PackedPool p;
  try {
    p.convert({{"POOLNUM", "CHAR", 8}, {"@LDX_NOI", "CHAR", 12}}, "123457|REMOVE");
    ADD_FAILURE() << "removed";
  } catch (const std::runtime_error &e) {
    EXPECT_EQ(std::string(e.what()),
              "Removing a packed loan-data item of a pool through a POOLPIPE REMOVE is not "
              "supported yet");
  }
  EXPECT_DOUBLE_EQ(p.item("NOI")->ld.ld_value, 100.0);
}

} // namespace
