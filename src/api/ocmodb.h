/* The deal-database index: a read-only view of the index files beside the deal files (the
 * tranche index cmodbinf.inf, the identifier tables CMOCUSIP.INF and its siblings, the
 * data-history files). A caller opens it with ocmodb_init, translates identifiers into deal and
 * tranche names with it, and releases it with ocmodb_free. The index takes no deal handle and
 * runs no entry protocol: misuse of a handle ends the process with its message, an allocation
 * failure goes to the host's ocmo_errdie. */
#ifndef OCMODB_H
#define OCMODB_H

#include <stdint.h>

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opening modes of ocmodb_init. */
#define OCMODB_INIT_CMODBINF 0       /* identifier tables, CMOCUSIP.INF, tranche index read */
#define OCMODB_INIT_CUSIPS 1         /* identifier tables, CMOCUSIP.INF */
#define OCMODB_INIT_CMODBINF_MUSIP 2 /* identifier tables, CMOMUSIP.INF, tranche index read */
#define OCMODB_INIT_MUSIPS 3         /* identifier tables, CMOMUSIP.INF */
#define OCMODB_INIT_CMODBID 4        /* identifier tables with the BBG ticker and deal tables */
#define OCMODB_INIT_UMBSPOOL 5       /* the UMBS pool table alone */
#define OCMODB_INIT_DATAHIST 6       /* the path names a data-history file */
#define OCMODB_INIT_ABSHIST 7        /* abshist.inf */
#define OCMODB_INIT_CMBSHIST 8       /* cmbshist.inf */
#define OCMODB_INIT_WLHIST 9         /* wlhist.inf */
#define OCMODB_INIT_PERFDATA 11      /* performance data; only through the settings record */
/* The first argument of ocmodb_init is an OCMODB_INITARGS record, whose mode is used. */
#define OCMODB_INIT_WITH_ARGS 999

/* Identifier table types of ocmodb_setup_altid_tbls, in the order a search may try them. */
#define OCMODB_ALTID_TBL_CUSIP 0
#define OCMODB_ALTID_TBL_MBSCUSIP 1
#define OCMODB_ALTID_TBL_MGPCUSIP 2
#define OCMODB_ALTID_TBL_DUSCUSIP 3
#define OCMODB_ALTID_TBL_BDCCUSIP 4
#define OCMODB_ALTID_TBL_ISIN 5
#define OCMODB_ALTID_TBL_BBGID 6
#define OCMODB_ALTID_TBL_BBGTK 7
#define OCMODB_ALTID_TBL_BBGDEAL 8
#define OCMODB_ALTID_TBL_CSI 9
#define OCMODB_ALTID_TBL_UMBSPOOL 10
#define OCMODB_ALTID_TBL_USER 11

/* Identifier kinds: the id type of a search and what ocmodb_found_idtype reports. */
#define OCMODB_IDTYPE_ANY 0
#define OCMODB_IDTYPE_CUSIP 1
#define OCMODB_IDTYPE_ISIN 2
#define OCMODB_IDTYPE_BBGID 3
#define OCMODB_IDTYPE_BBGTICKER 4
#define OCMODB_IDTYPE_BBGDEAL 5
#define OCMODB_IDTYPE_CSI 6
#define OCMODB_IDTYPE_UMBSPOOL 7

/* Deal and tranche names a search writes: 20 characters and the terminator. */
#define OCMODB_NAME_SIZE 21

/* The valid-handle tag. */
#define OCMODB_TAG 8765

/* A record of the tranche index (index view) or of a data-history file (history view). The
 * caller owns the records a search fills. */
typedef struct OCMODBREC {
  struct OCMODBREC *next; /* link of in-memory lists; no meaning in a caller's record */
  char dealname[21];
  /* index view */
  char trname[21];
  char trcusip[10]; /* empty when the index gives a value starting with '.' */
  char trtype[17];
  int32_t indexdep; /* -1 none, -2 several indexes, else the index's position in the name lists */
  int32_t coltype;  /* agency code, or -1 */
  double netrate;
  double wac;
  int32_t wam;
  int32_t wala;
  double rpsa;
  double pwal;
  int32_t plock;  /* YYMM: first principal month at the pricing speed */
  int32_t pmatur; /* YYMM: last principal month at the pricing speed */
  double rwal;
  int32_t rlock;  /* YYMM: first principal month at the recent speed */
  int32_t rmatur; /* YYMM: last principal month at the recent speed */
  double collarlo;
  double collarhi;
  /* history view */
  char itemname[101];
  char entity_type[31];
  char entity_name[101];
  int32_t latestdate;
  int32_t earliestdate;
  int32_t dataval_type; /* 0 none, 1 character, 2 integer, 3 double, 4 string, 5 date */
  int32_t *datadates;
  void *datavals;
  int32_t dataval_n;
  char trgrpname[41];
  double *histvals;
  int32_t *capacity; /* allocated length of datadates and datavals */
} OCMODBREC;

/* Settings of the extended opening form (mode OCMODB_INIT_WITH_ARGS), owned by the caller. */
typedef struct OCMODB_INITARGS {
  int32_t mode;                 /* a mode above */
  const char *path;             /* the index directory, or the file of mode 6 */
  int32_t all_deals;            /* performance data: every deal's files lie in one folder */
  ocmo_callback_fcn altfile_fcn; /* file-open callback, as the settings record's altu_altfile_fcn */
  void *altfile_userp;
  char *errmsg;                 /* out: the performance-data message; the caller frees it */
} OCMODB_INITARGS;

struct cmodb_desc;

/* The index handle, owned by the caller between ocmodb_init and ocmodb_free. */
typedef struct OCMODB {
  OCMODBREC *ocmodb_reclist;  /* the tranche index read whole; NULL otherwise */
  char *ocmodb_errmsg;        /* last error or warning of a set-up; NULL when none */
  int32_t ocmodb_include_all; /* caller's switch: searches also test records without a window */
  int32_t ocmodb_found_idtype; /* identifier kind of the last successful identifier search */
  int32_t ocmodb_tag;          /* OCMODB_TAG while the handle is valid */
  char *ocmodb_cusip_fn;       /* resolved path of the CUSIP table */
  char *ocmodb_inf_fn;         /* resolved path of the tranche index or data-history file */
  int32_t ocmodb_asof_date;    /* YYYYMMDD from the tranche index header; 0 when none */
  int32_t ocmodb_version;      /* from the tranche index header; 0 when none */
  int32_t ocmodb_ids_only;     /* the mode opens identifier tables only */
  OCMODBREC *ocmodb_cursor;    /* next in-memory record of a search */
  void *ocmodb_criteria;       /* parsed criteria of the current search */
  struct cmodb_desc *ocmodb_desc;
} OCMODB;

/* Opens an index: the first argument is the path (or, with OCMODB_INIT_WITH_ARGS, the settings
 * record); load_all non-zero reads the tranche index into memory. NULL when the mode is refused
 * or a file the mode needs cannot be opened. */
OCMO_API OCMODB *ocmodb_init(const void *path_or_args, int32_t load_all, int32_t mode);
/* Releases the handle and clears the caller's pointer; NULL or a pointer to NULL is accepted. */
OCMO_API void ocmodb_free(OCMODB **handle);

/* Configures the identifier tables a search tries, in order: n types, with the file names of the
 * user tables at the same positions (may be NULL). 0, or 1 with the reason in ocmodb_errmsg. */
OCMO_API int32_t ocmodb_setup_altid_tbls(OCMODB *db, int32_t n, const int32_t *types,
                                         const char *const *user_files);
/* The same function under its older name. */
OCMO_API int32_t ocmodb_setup_cusip_tbls(OCMODB *db, int32_t n, const int32_t *types,
                                         const char *const *user_files);
/* Finds the deal and tranche of an identifier of the kind idtype (0 any): 1 found, 0 not. The
 * outputs hold OCMODB_NAME_SIZE characters and are emptied first. */
OCMO_API int32_t ocmodb_altid_search(OCMODB *db, const char *id, int32_t idtype,
                                     char *dealname_out, char *trname_out);
/* ocmodb_altid_search for a CUSIP. */
OCMO_API int32_t ocmodb_cusip_to_bond(OCMODB *db, const char *cusip, char *dealname_out,
                                      char *trname_out);
/* Splits a deal string ("deal,tranche", "deal tranche", or a CUSIP) into deal and tranche
 * names; db may be NULL, path is then the index directory. 1 found, 0 not. */
OCMO_API int32_t ocmodb_dealstr_to_bond(OCMODB *db, const char *path, const char *dealstr,
                                        char *dealname_out, char *trname_out);

/* Sets up a search of the tranche index or data-history file by a criteria expression (NULL:
 * none); its messages go to errmsg_out (200 characters and the terminator; may be NULL). 0 when
 * criteria are in force, 1 otherwise. */
OCMO_API int32_t ocmodb_find_init(OCMODB *db, const char *criteria, char *errmsg_out);
/* Fills the caller's record with the next record the criteria select: 1, or 0 at the end. A
 * data-history record owns its value array until the next fill or ocmodbrec_datahist_clean;
 * the caller's record starts zeroed. */
OCMO_API int32_t ocmodb_find(OCMODB *db, OCMODBREC *rec);
/* The tranche index record of a CUSIP (8 or 9 characters), or of a deal and tranche name (each
 * may be NULL): 1 found, 0 not. */
OCMO_API int32_t ocmodb_bond_info(OCMODB *db, const char *cusip, const char *dealname,
                                  const char *trname, OCMODBREC *rec);
/* Releases the arrays a history-view record owns. */
OCMO_API void ocmodbrec_datahist_clean(OCMODBREC *rec);

#ifdef __cplusplus
}
#endif

#endif
