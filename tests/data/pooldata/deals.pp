! POOLPIPE: one number in several deals and alternate ids
=END_WITH_NEWLINE
=SOFT_FLDPOS
=FORMAT
 SNAME_______ SPOSMARK EPOSMARK LENGTH REPTYPE___
 POOLNUM      ""       "|"          12 CHAR
 DEALNAME     :"|"     "|"          20 CHAR
 ALTERNATE_ID :"|"     "|"          20 CHAR
 ORIGBAL      :"|"     "|"          10 FLOAT
=END
B001|ALPHA1|ID1|1
B002|ALPHA1|ID1|2
B002|BETA22|ID1|3
B002|BETA22|ID2|4
B002|ALPHA1|ID1|5
B003|BETA22|ID1|6
