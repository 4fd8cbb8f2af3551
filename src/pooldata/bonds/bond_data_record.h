// Bond data files (agency BDC): groups of 82-byte text records, one group per bond, each record
// keyed by the bond's first 8 pool-number characters, its two-character record type and a
// sequence number, and sorted by key. This header holds the bond data record into which the
// records of one bond are read, and the reading of one record and of a file's version header.
#pragma once

#include <cstdint>
#include <vector>

#include "api/ocmo_pibond.h"
#include "pooldata/masterlist/master_pool_list.h"

// Record kinds: the positions of the record types in bond_rectype_list.
enum bdc_kind : int32_t {
  BDC_B0, BDC_B1, BDC_B2, BDC_B4, BDC_C0, BDC_C2, BDC_C3, BDC_C4, BDC_D0, BDC_D1, BDC_D2,
  BDC_D3, BDC_D4, BDC_D5, BDC_F0, BDC_F2, BDC_F4, BDC_P0, BDC_P1, BDC_P2, BDC_S0, BDC_S1,
  BDC_S2, BDC_S4, BDC_S5, BDC_G0, BDC_R1, BDC_D6, BDC_DB, BDC_DC, BDC_G2, BDC_G3, BDC_G4,
  BDC_G5, BDC_G6, BDC_G7, BDC_G8, BDC_J1, BDC_P8, BDC_C1, BDC_C5,
  BDC_N_KINDS,
  // Not a record type: the next record of a file read in sequence, read as a B0 record.
  BDC_NEXT_RECORD = 999,
};

// The record types by kind, then a null end marker.
extern const char *const bond_rectype_list[BDC_N_KINDS + 1];

// Record length, key width and the length of the key's record-type suffix.
constexpr int32_t kBdcRecordLength = 82;
constexpr int32_t kBdcKeyWidth = 18;
constexpr int32_t kBdcBondKeyWidth = 8;

// List entries, as the records of the list types give them.
struct bdc_option {   // C2 calls and P1 puts
  int32_t date;
  double price;
};
struct bdc_step {     // F2
  char kind;
  int32_t date;
  double value;
};
struct bdc_sink {     // S1 and S5 sinks, S2 optional sinks
  int32_t date;
  double price;
  double amount;
  char kind;
};
struct bdc_c4_entry { // C4
  char code[5];
  int32_t date;
  double rate;
};
struct bdc_rating {   // R1
  char code_a[3];
  char code_b[3];
  int32_t date;
  char rating[6];
};
struct bdc_ident {    // G3 and G4
  char id[13];
};

// Entries a list holds at most; entries beyond are not taken.
constexpr int32_t kBdcCallCapacity = 1188;
constexpr int32_t kBdcB4Capacity = 594;
constexpr int32_t kBdcStepCapacity = 297;
constexpr int32_t kBdcPutCapacity = 1188;
constexpr int32_t kBdcSinkCapacity = 297;
constexpr int32_t kBdcC4Capacity = 297;
constexpr int32_t kBdcRatingCapacity = 297;
constexpr int32_t kBdcIdentCapacity = 396;

// The records of one bond. Every record field the bond-information block keeps is read
// straight into the block field of the same meaning in `fields` (the fields of a record type
// hold the record of that type read last); the columns the block does not keep are not read.
// The vectors of `fields` stay null: the lists below hold the entries.
struct bond_data_record {
  pibond fields{};
  std::vector<bdc_option> calls;
  std::vector<int32_t> b4_dates;
  std::vector<bdc_step> steps;
  std::vector<bdc_option> puts;
  std::vector<bdc_sink> sinks;
  std::vector<bdc_sink> optsinks;
  std::vector<bdc_c4_entry> c4;
  std::vector<bdc_rating> ratings;
  std::vector<bdc_ident> g3;
  std::vector<bdc_ident> g4;
};

// Reads the record of `kind` and `seq` of the bond `mpl_poolnum` names into `record`: 0 read,
// 2 the file holds no such record. BDC_NEXT_RECORD forms no key: it reads the record that the
// search yields for `mpl_poolnum` as it stands (in sequence mode the next record, whose key the
// search writes over `mpl_poolnum`) with the B0 layout.
int32_t bond_get_bdc_record(mpl *m, mplfile *slot, bond_data_record &record, int32_t kind,
                            int32_t seq);
// Writes the key of the record of `kind` (a negative kind counts as B0) and `seq` of the bond
// `poolnum` into `buffer` (kBdcKeyWidth + 1 bytes): the pool number's first 8 characters, a
// shorter one padded with blanks, then "    C%s %02d". Returns the characters written after
// the bond key (10).
int32_t bdc_format_record_id(mpl *m, const char *poolnum, int32_t kind, int32_t seq, char *buffer);
// Reads the columns of `text` by the layout of `kind` into `record`; kinds outside 0 to 40 and
// S4 read nothing. Always 0.
int32_t bdc_read_record(mpl *m, bond_data_record &record, const char *text, int32_t kind);

// Copies every field the record layouts fill from `from` into `to` (the block fields of the
// record types), leaving the others of `to` as they are.
void bdc_copy_record_fields(const pibond &from, pibond &to);

// Reads the version header of the slot's file into `mplfile_version` and
// `mplfile_new_version`: 0 read, 1 the file did not open ("ERROR: Can't open file %s." added to
// the messages) or its header is short (the file is then left open in the slot).
int32_t bdc_version_from_file(mpl *m, mplfile *slot);
// bdc_version_from_file, then 1 with "ERROR: BDC %d not supported in this version." for a
// format version other than 0; else 0.
int32_t bdc_format_version(mpl *m, mplfile *slot);
