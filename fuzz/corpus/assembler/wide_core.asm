	LIST P=1QD04, R=DEC
#DEFINE TWICE(A) A*2
 CBLOCK 0x20
 V1, V2
 ENDC
 movlw TWICE(3)
 movff V1, V2
 lfsr 0, 0x100
 bra $
 DB "text", 0
 __CONFIG 1, 0x22
 END
