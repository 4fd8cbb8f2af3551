// The child deal KIDDEAL of the re-securitisation tests: two sequential tranches A (600,000 at
// 5%) and B (400,000 at 5.5%) over two FNMA loans in group 1, settled 20240130 and paying
// first on 20240325. Parent deals name its tranches on their collateral lines.
#pragma once

namespace kid_deal {

inline constexpr char kText[] = R"(! KIDDEAL.CDI REVISED 20240101 #CMOVER_3.4E
! Settlement date: 20240130
TRANCHE "A" SEN_SEQ
BLOCK 600000 AT 5 DELAY 24 NEXT 20240325
TRANCHE "B" SEN_SEQ
BLOCK 400000 AT 5.5
GROUP 0
GROUP 1
COLLATERAL
GNMA 20240101 1 0
M F1 FNMA 00 5 1 600000 0.25 0.25 360 358 GROUP 1
M F2 FNMA 00 6 1 400000 0.25 0.25 240 236 GROUP 1
PAYMENT_RULES
---- PRINCIPAL
PAY: SEQUENTIAL ( "A" , "B" )
)";

}  // namespace kid_deal
