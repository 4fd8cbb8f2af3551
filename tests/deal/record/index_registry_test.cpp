// The index registry: extended indexes added to the environment and followed by the deal's
// per-index records, the 500-number limit, the UNKNOWN stand-in of deals that take no extended
// indexes, the inherited initial value, the renaming of the spare MISC_ slots and the look-up
// pattern with its "Bad index#" error.
#include "deal/record/index_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/foundation/entry_shell.h"
#include "deal/record/index_env_fixture.h"
#include "deal/record/test_deal.h"
#include "deal/threads/slot_binding.h"
#include "support/taking_trap.h"
#include "util/hash_table.h"

namespace {

// Test deal carrying a full environment, with helpers to run registry calls and query the name
// hash. TestDeal is the base, so the deal exists before index_env is built on it and outlives it
// at the end, which lets IndexEnv's destructor still give the buffers, records and environment
// back through a live deal.
struct RegistryDeal : TestDeal {
  IndexEnv index_env;
  explicit RegistryDeal(bool extended = true) : index_env(deal, extended) {
    // Makes an error come back as a nonzero entry result with a message, instead of ending the
    // process.
    handle.ocmo_return_if_error = 1;
  }
  cmoenv &env() { return *index_env.full; }
  // Runs the body in an entry shell: "" when it ran through, else the error message.
  template <class F> std::string run(F &&body) {
    return ocmo_entry(&handle, "INDEX_TEST", body) == 0 ? std::string() : msg();
  }
  // Asks the shared environment's name hash directly, bypassing the registry. A name that is not
  // in the table gives -1, because 0 is a valid index number.
  int32_t hashed(const char *name) {
    return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                env().hash_tables[CMO_ENV_INDEX_HASH_SLOT]);
  }
};

TEST(IndexRegistry, ExtendedIndexesFollowTheEnvironment) {
  RegistryDeal d;
  int32_t first = 0, second = 0;
  ASSERT_EQ(d.run([&] {
    first = cm_add_new_extended_index(&d.deal, "SOFR_30D", "SOFR 30 day average", nullptr);
    second = cm_add_new_extended_index(&d.deal, "EURIBOR_3MO", nullptr, nullptr);
  }),
            "");
  // env_nindexes holds the highest number in use, not a count: the 26 built-ins leave it at 25, so
  // the two additions get 26 and 27.
  EXPECT_EQ(first, 26) << "numbers go on after UNKNOWN (25)";
  EXPECT_EQ(second, 27);
  EXPECT_EQ(d.env().env_nindexes, 27);
  EXPECT_EQ(d.hashed("EURIBOR_3MO"), 27) << "the name hash knows it";
  struct Case {
    int32_t number;
    const char *name, *name2;
  } cases[] = {
      {26, "SOFR_30D", "SOFR 30 day average"},
      {27, "EURIBOR_3MO", "EURIBOR_3MO"},
  };
  ASSERT_EQ(d.deal.cmo_nindex_info, 27) << "the deal's records were brought up to the environment";
  for (const Case &c : cases) {
    const indexidl *def = d.env().env_vindex_defs[c.number];
    EXPECT_STREQ(d.env().env_vindex_names[c.number], c.name);
    EXPECT_STREQ(def->kind, "DEFINED");
    EXPECT_STREQ(def->name2, c.name2) << "without a second name the name serves";
    EXPECT_EQ(def->idxdef_extended, 0) << "a definition the registry made itself";
    // The environment's definitions and the deal's records are indexed by the same number, so
    // entry 26 must describe the same index in both.
    const cmo_vindex_info *rec = d.deal.vindex_info[c.number];
    EXPECT_STREQ(rec->cmi_name, c.name);
    EXPECT_STREQ(rec->cmi_name2, c.name2);
    EXPECT_EQ(rec->cmi_init_value, CMO_NO_INIT_INDEX_VALUE);
  }
}

TEST(IndexRegistry, CallersDefinitionIsKeptAndMarked) {
  RegistryDeal d;
  // The record and both its strings come from the deal's context. The test never frees them,
  // because registering the definition hands them to the environment.
  auto *def = static_cast<indexidl *>(orvexsys_sizemalloc_exact(sizeof(indexidl), &d.deal.ctx, nullptr));
  def->name = orvexsys_cpymalloc("TONA", &d.deal.ctx);
  def->name2 = orvexsys_cpymalloc("Tokyo overnight average", &d.deal.ctx);
  int32_t n = 0;
  // A null first argument registers straight in the deal's own environment. The second name is
  // null too, so the one in the definition has to be used.
  ASSERT_EQ(d.run([&] { n = cm_add_index_to_env_TS(nullptr, &d.deal, "TONA", nullptr, def); }), "");
  EXPECT_EQ(d.env().env_vindex_defs[n], def) << "the environment owns it now";
  EXPECT_EQ(def->idxdef_extended, 1);
  EXPECT_EQ(d.deal.cmo_nindex_info, 25) << "the environment alone: the deal follows when it reads";
  const cmo_vindex_info *rec = nullptr;
  // Number 26 lies past the deal's 25, so this read first brings the deal's records up to the
  // environment and then finds the entry.
  ASSERT_EQ(d.run([&] { rec = cm_get_cmip(&d.deal, n); }), "");
  EXPECT_STREQ(rec->cmi_name2, "Tokyo overnight average") << "the definition's second name";
}

// A worker's copy of the environment registers in the shared list, once per name, and its own
// name hash learns the number; renaming a spare slot through the copy renames the shared one.
TEST(IndexRegistry, WorkerCopiesRegisterInTheSharedList) {
  RegistryDeal d;
  // A reduced environment has a name hash but no index names or definitions of its own, so what is
  // registered through it can only be stored in the deal's shared list.
  cmoenv *copy = cmo_alloc_cmoenvp(&d.deal, nullptr, 1);
  int32_t first = 0, again = 0, other = 0, slot = 0;
  ASSERT_EQ(d.run([&] {
    first = cm_add_index_to_env_TS(copy, &d.deal, "SOFR_30D", nullptr, nullptr);
    again = cm_add_index_to_env_TS(copy, &d.deal, "SOFR_30D", nullptr, nullptr);
    other = cm_add_index_to_env_TS(nullptr, &d.deal, "EURIBOR_3MO", nullptr, nullptr);
    slot = cm_index_define_with_misc(copy, &d.deal, 22, "CUSTOM_A");
  }),
            "");
  EXPECT_EQ(first, 26);
  EXPECT_EQ(again, 26) << "the same name gets the same number";
  EXPECT_EQ(other, 27);
  EXPECT_EQ(d.env().env_nindexes, 27);
  // Looks in the copy's own hash, which is separate from the shared one and has to learn each
  // addition and renaming made through the copy.
  const auto in_copy = [&](const char *name) {
    return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                copy->hash_tables[CMO_ENV_INDEX_HASH_SLOT]);
  };
  EXPECT_EQ(in_copy("SOFR_30D"), 26);
  EXPECT_EQ(slot, 22);
  EXPECT_STREQ(d.env().env_vindex_names[22], "CUSTOM_A");
  EXPECT_EQ(in_copy("CUSTOM_A"), 22);
  EXPECT_EQ(in_copy("MISC_1"), -1);
  cm_thread_update_cmoth_env_cmoenv(&d.deal, copy, nullptr, 0, 0); // the copy lets go first
  cmo_free_cmoenvp(&d.deal, copy);
}

// 26 built-in numbers and 474 added make 500; the next is refused, and under a trap that takes
// the error nothing of it is kept.
TEST(IndexRegistry, TheFiveHundredAndFirstIndexIsRefused) {
  RegistryDeal d;
  ASSERT_EQ(d.run([&] {
    // X0 gets 26 and X473 gets 26 + 473 = 499, the highest number that fits when counting from 0
    // to a limit of 500.
    for (int32_t i = 0; i < 474; ++i)
      cm_add_index_to_env_TS(nullptr, &d.deal, ("X" + std::to_string(i)).c_str(), nullptr, nullptr);
  }),
            "");
  EXPECT_EQ(d.env().env_nindexes, 499);
  EXPECT_EQ(d.run([&] { cm_add_index_to_env_TS(nullptr, &d.deal, "ONE_TOO_MANY", nullptr, nullptr); }),
            "Can't add index name ONE_TOO_MANY to INDEX_NAME_LIST - CMO_ABS_MAX_INDEX(500) exceeded");
  // The trap is set only now: the refusal above travelled through the entry shell as a message,
  // while this one is taken and the call itself returns -1.
  TakingTrap trap(&d.deal);
  int32_t n = 0;
  d.run([&] { n = cm_add_index_to_env_TS(nullptr, &d.deal, "ONE_TOO_MANY", nullptr, nullptr); });
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(trap.took(
      "Can't add index name ONE_TOO_MANY to INDEX_NAME_LIST - CMO_ABS_MAX_INDEX(500) exceeded"));
  EXPECT_EQ(d.env().env_nindexes, 499) << "nothing added";
  EXPECT_EQ(d.hashed("ONE_TOO_MANY"), -1);
}

TEST(IndexRegistry, DealsWithoutExtendedIndexesUseUnknown) {
  RegistryDeal d(false);
  int32_t n = 0;
  ASSERT_EQ(d.run([&] { n = cm_add_new_extended_index(&d.deal, "SOFR_30D", nullptr, nullptr); }), "");
  EXPECT_EQ(n, 25);
  EXPECT_EQ(d.env().env_nindexes, 26) << "the environment still learns the name";
  EXPECT_EQ(d.deal.cmo_nindex_info, 25) << "the deal's records stay as they were";
  EXPECT_STREQ(d.deal.vindex_info[25]->cmi_name, "UNKNOWN");
  EXPECT_STREQ(d.deal.vindex_info[25]->cmi_name2, "UNKNOWN");
}

// Index 25's initial value goes only into indexes without one, and only in a top-level deal.
TEST(IndexRegistry, InheritedInitialValues) {
  // The expected cmi_init_given is 1 only where a value was really handed over. In the first row
  // index 3 has none and takes 4.25; in the second its own 3.0 blocks that and the flag stays 0.
  struct Case {
    double unknown_value, own_value;
    bool child;
    double expected;
    int32_t given;
    const char *reason;
  } cases[] = {
      {4.25, CMO_NO_INIT_INDEX_VALUE, false, 4.25, 1, "no value: inherits UNKNOWN's"},
      {4.25, 3.0, false, 3.0, 0, "a value of its own stays"},
      {CMO_NO_INIT_INDEX_VALUE, CMO_NO_INIT_INDEX_VALUE, false, CMO_NO_INIT_INDEX_VALUE, 0,
       "UNKNOWN has none to give"},
      {4.25, CMO_NO_INIT_INDEX_VALUE, true, CMO_NO_INIT_INDEX_VALUE, 0, "a child deal inherits nothing"},
  };
  for (const Case &c : cases) {
    // A fresh deal for each row, so no value or request mark carries over from the row before.
    RegistryDeal d;
    TestDeal parent("PARENT");
    if (c.child) d.deal.parent = &parent.deal;
    d.deal.vindex_info[25]->cmi_init_value = c.unknown_value;
    d.deal.vindex_info[3]->cmi_init_value = c.own_value;
    ASSERT_EQ(d.run([&] { cm_inherit_unknown_initial_index(&d.deal, 3); }), "") << c.reason;
    const cmo_vindex_info *rec = d.deal.vindex_info[3];
    EXPECT_EQ(rec->cmi_init_value, c.expected) << c.reason;
    EXPECT_EQ(rec->cmi_init_given, c.given) << c.reason;
    EXPECT_EQ(rec->cmi_inherit_requested, 1) << c.reason << ": the request is marked";
  }
}

// A number beyond every record reports "Bad index# %d " (also for the inheritance, whose
// record is missing), and gives nothing when a trap takes the error.
TEST(IndexRegistry, MissingRecordsAreBadIndexes) {
  RegistryDeal d;
  EXPECT_EQ(d.run([&] { cm_inherit_unknown_initial_index(&d.deal, 40); }), "Bad index# 40 ");
  EXPECT_EQ(d.run([&] { cm_get_cmip(&d.deal, -1); }), "Bad index# -1 ");
  // With 25 as the highest number, 26 is the first one missing. The environment has no such index
  // either, so bringing the records up to date cannot supply it.
  EXPECT_EQ(d.run([&] { cmoi_tax_index_val(&d.deal, 26); }), "Bad index# 26 ");
  // UNKNOWN now has a value to offer, so the inheritance for index 40 further down can stop only
  // at the missing record.
  d.deal.vindex_info[25]->cmi_init_value = 1.5;
  d.deal.vindex_info[4]->cmi_tax_value = 2.75;
  EXPECT_EQ(cmoi_tax_index_val(&d.deal, 4), 2.75) << "the TAX_INDEX value";
  TakingTrap trap(&d.deal);
  // Starts at a real record, so the null seen afterwards must come from the call.
  const cmo_vindex_info *rec = d.deal.vindex_info[0];
  d.run([&] { rec = cm_get_cmip(&d.deal, 40); });
  EXPECT_EQ(rec, nullptr);
  d.run([&] { cm_inherit_unknown_initial_index(&d.deal, 40); });
  EXPECT_TRUE(trap.took("Bad index# 40 "));
}

TEST(IndexRegistry, SpareMiscSlotsTakeNewNames) {
  RegistryDeal d;
  // The rows share one deal and depend on their order. Slots 22 to 24 are the spares: 23 goes
  // first, 3 is no spare and falls to 22, the request for 22 then moves on to 24, and the last
  // finds nothing free. That last row gives -1 without raising an error, so the run still returns
  // an empty message.
  struct Case {
    int32_t asked;
    const char *name;
    int32_t slot;
    const char *reason;
  } cases[] = {
      {23, "CUSTOM_A", 23, "MISC_2 asked for by number"},
      {3, "CUSTOM_B", 22, "not a spare: the first MISC_ slot"},
      {22, "CUSTOM_C", 24, "22 was taken: the next spare"},
      {24, "CUSTOM_D", -1, "no spare left"},
  };
  for (const Case &c : cases) {
    int32_t slot = 0;
    ASSERT_EQ(d.run([&] { slot = cm_index_define_with_misc(nullptr, &d.deal, c.asked, c.name); }),
              "")
        << c.reason;
    EXPECT_EQ(slot, c.slot) << c.reason;
    // A refused row has slot -1, which must not be used to index the name list.
    if (slot >= 0) {
      EXPECT_STREQ(d.env().env_vindex_names[slot], c.name) << c.reason;
      EXPECT_EQ(d.hashed(c.name), slot) << c.reason;
    }
  }
  EXPECT_EQ(d.hashed("MISC_1"), -1) << "the old names left the hash";
  EXPECT_EQ(d.hashed("MISC_3"), -1);
}

// The one look-up of an index by name that the parser, the registry and the interface share.
TEST(IndexRegistry, NamesAreLookedUpExactlyInTheGivenEnvironment) {
  RegistryDeal d;
  ASSERT_EQ(d.run([&] { cm_add_new_extended_index(&d.deal, "SOFR_30D", nullptr, nullptr); }), "");
  ASSERT_EQ(d.run([&] { cm_index_define_with_misc(nullptr, &d.deal, 23, "CUSTOM_A"); }), "");
  // Zeroed, so it has neither an index list nor a name hash; the look-up has to notice that before
  // using the table.
  cmoenv listless{};
  struct Case {
    const cmoenv *env;
    const char *name;
    int32_t number;
    const char *reason;
  } cases[] = {
      {&d.env(), "LIBOR_1MO", 0, "the first built-in index is number 0"},
      {&d.env(), "UNKNOWN", 25, "the last built-in index"},
      {&d.env(), "SOFR_30D", 26, "an index registered while deals are parsed"},
      {&d.env(), "CUSTOM_A", 23, "a spare slot under its new name"},
      {&d.env(), "MISC_2", -1, "the spare slot's old name is gone"},
      {&d.env(), "libor_1mo", -1, "names match exactly, case included"},
      {&d.env(), "LIBOR_1M", -1, "a prefix is not a match"},
      {&listless, "LIBOR_1MO", -1, "an environment without an index list"},
      {nullptr, "LIBOR_1MO", -1, "no environment"},
      {&d.env(), nullptr, -1, "no name"},
  };
  // Failure is -1 and not 0, since 0 is LIBOR_1MO; a caller has to test for a negative number.
  for (const Case &c : cases) EXPECT_EQ(cm_env_index_number(c.env, c.name), c.number) << c.reason;
}

} // namespace
