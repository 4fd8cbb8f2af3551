! POOLPIPE: three pools of 3, 1 and 2 records, with loan data
=END_WITH_NEWLINE
=SOFT_FLDPOS
=FORMAT
 SNAME___________ SPOSMARK EPOSMARK LENGTH REPTYPE___
 POOLNUM          ""       "|"          12 CHAR
 DEALNAME         :"|"     "|"          20 CHAR
 AGENCY           :"|"     "|"           1 CHAR
 CUSIP            :"|"     "|"          16 CHAR
 STATE            :"|"     "|"           8 CHAR
 POOLNAME         :"|"     "|"          30 CHAR
 PROPERTY_POOLNUM :"|"     "|"          12 CHAR
 ORIGBAL          :"|"     "|"          14 FLOAT
 ORIGTERM         :"|"     "|"           4 INT
 ISSUEDATE        :"|"     "|"           8 YYYYMMDD
 CURBAL           :"|"     "|"          14 FLOAT
 LASTPAYDT        :"|"     "|"           8 YYYYMMDD
 DELINQ           :"|"     "|"           1 CHAR
 DAYCOUNTNAME     :"|"     "|"          30 CHAR
 AMORTSCHED       :"|"     "|"          30 CHAR
 CURWAC_FORMULA   :"|"     "|"          30 CHAR
 MOSDELINQ        :"|"     "|"           6 INT
 @LD_RATE         :"|"     "|"           8 FLOAT
 @LV_NOTE         :"|"     "|"          20 CHAR
=END
A001|ALPHA1|F|123456789012|CALIF|Pool one|PROP1|1000000|360|20200115|900000|20240301|D|ACTUAL360|SCHED A|CURWAC+1|2|4.5|first
A001||||||||||850000|0|||SCHED B||-32761|4.25|second
A001|||||Pool one b||2000000|||||||||3|4|third
A002|ALPHA1|G|||||||||||||||5|
A003|BETA22||||||||||||||||6|
A003|||||||||||||||||6.5|
