	LIST P=1QA01
#INCLUDE "P1QA01.ltw"
 ORG 0
 movlw 5
 tris 6
 retlw 0
 END
