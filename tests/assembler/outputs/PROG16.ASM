;*********************************************
;*            Code Produced by the           *
;* TARNWICK VANE Compiler. Version 1.23 *
;*********************************************

	#include "PROG16.TWV" 

B0		EQU 0
B1		EQU 1
B2		EQU 2
B3		EQU 3
B4		EQU 4
B5		EQU 5
B6		EQU 6
B7		EQU 7
W0		EQU 8
W0H		EQU 9
W1		EQU 10
W1H		EQU 11
W2		EQU 12
W2H		EQU 13
W3		EQU 14
W3H		EQU 15
_I		EQU 16
L0	R@B
	Incf 1,W
	Movwf 0
	Movfw 0
	Subwf 10,W
	Movwf 8
	Movfw 11
	Skpc
	Addlw -1
	Movwf 9
	Clrwdt
	Movfw 0
	T@G 1,4056,2,BC@Lab1
	Movlw 15
	Andwf 0,W
	Movwf 2
	F@G BC@Lab2
BC@Lab1	R@B
	Incf 8,F
	S@B 9
	Skpnz
	Incf W0H,F
BC@Lab2	R@B
	Clrf 16
fr@lab4 R@B
	Clrwdt
	Movlw 2
	R@B
	Cpfslt 16
	F@Goto nx@lab5
	Movfw 16
	Addwf 3,F
	Incf 16,F
	T@G 0,4056,2,fr@lab4
nx@lab5 R@B
	Clrwdt
	Tstfsz 0
	F@Goto BC@Lab5
	F@G L0
BC@Lab5	R@B
L1	R@B
	Movlw 2
	Addwf 2,W
	Movwf 1
	Movfw 1
	Subwf 12,W
	Movwf 10
	Movfw 13
	Skpc
	Addlw -1
	Movwf 11
	Clrwdt
	Movlw 1
	R@B
	Cpfsgt 1
	F@Goto BC@Lab6
	Movlw 15
	Andwf 1,W
	Movwf 3
	F@G BC@Lab7
BC@Lab6	R@B
	Incf 10,F
	S@B 11
	Skpnz
	Incf W1H,F
BC@Lab7	R@B
	Clrf 16
fr@lab9 R@B
	Clrwdt
	Movlw 3
	R@B
	Cpfslt 16
	F@Goto nx@lab10
	Movfw 16
	Addwf 4,F
	Incf 16,F
	T@G 0,4056,2,fr@lab9
nx@lab10 R@B
	Clrwdt
	Tstfsz 1
	F@Goto BC@Lab10
	F@G L0
BC@Lab10	R@B
L2	R@B
	Movlw 3
	Addwf 3,W
	Movwf 2
	Movfw 2
	Subwf 14,W
	Movwf 12
	Movfw 15
	Skpc
	Addlw -1
	Movwf 13
	Clrwdt
	Movlw 2
	R@B
	Cpfsgt 2
	F@Goto BC@Lab11
	Movlw 15
	Andwf 2,W
	Movwf 4
	F@G BC@Lab12
BC@Lab11	R@B
	Incf 12,F
	S@B 13
	Skpnz
	Incf W2H,F
BC@Lab12	R@B
	Clrf 16
fr@lab14 R@B
	Clrwdt
	Movlw 4
	R@B
	Cpfslt 16
	F@Goto nx@lab15
	Movfw 16
	Addwf 5,F
	Incf 16,F
	T@G 0,4056,2,fr@lab14
nx@lab15 R@B
	Clrwdt
	Tstfsz 2
	F@Goto BC@Lab15
	F@G L1
BC@Lab15	R@B
L3	R@B
	Movlw 4
	Addwf 4,W
	Movwf 3
	Movfw 3
	Subwf 8,W
	Movwf 14
	Movfw 9
	Skpc
	Addlw -1
	Movwf 15
	Clrwdt
	Movlw 3
	R@B
	Cpfsgt 3
	F@Goto BC@Lab16
	Movlw 15
	Andwf 3,W
	Movwf 5
	F@G BC@Lab17
BC@Lab16	R@B
	Incf 14,F
	S@B 15
	Skpnz
	Incf W3H,F
BC@Lab17	R@B
	Clrf 16
fr@lab19 R@B
	Clrwdt
	Movlw 5
	R@B
	Cpfslt 16
	F@Goto nx@lab20
	Movfw 16
	Addwf 6,F
	Incf 16,F
	T@G 0,4056,2,fr@lab19
nx@lab20 R@B
	Clrwdt
	Tstfsz 3
	F@Goto BC@Lab20
	F@G L1
BC@Lab20	R@B
L4	R@B
	Movlw 5
	Addwf 5,W
	Movwf 4
	Movfw 4
	Subwf 10,W
	Movwf 8
	Movfw 11
	Skpc
	Addlw -1
	Movwf 9
	Clrwdt
	Movlw 4
	R@B
	Cpfsgt 4
	F@Goto BC@Lab21
	Movlw 15
	Andwf 4,W
	Movwf 6
	F@G BC@Lab22
BC@Lab21	R@B
	Incf 8,F
	S@B 9
	Skpnz
	Incf W0H,F
BC@Lab22	R@B
	Clrf 16
fr@lab24 R@B
	Clrwdt
	Movlw 6
	R@B
	Cpfslt 16
	F@Goto nx@lab25
	Movfw 16
	Addwf 7,F
	Incf 16,F
	T@G 0,4056,2,fr@lab24
nx@lab25 R@B
	Clrwdt
	Tstfsz 4
	F@Goto BC@Lab25
	F@G L2
BC@Lab25	R@B
L5	R@B
	Movlw 6
	Addwf 6,W
	Movwf 5
	Movfw 5
	Subwf 12,W
	Movwf 10
	Movfw 13
	Skpc
	Addlw -1
	Movwf 11
	Clrwdt
	Movlw 5
	R@B
	Cpfsgt 5
	F@Goto BC@Lab26
	Movlw 15
	Andwf 5,W
	Movwf 7
	F@G BC@Lab27
BC@Lab26	R@B
	Incf 10,F
	S@B 11
	Skpnz
	Incf W1H,F
BC@Lab27	R@B
	Clrf 16
fr@lab29 R@B
	Clrwdt
	Movlw 7
	R@B
	Cpfslt 16
	F@Goto nx@lab30
	Movfw 16
	Addwf 0,F
	Incf 16,F
	T@G 0,4056,2,fr@lab29
nx@lab30 R@B
	Clrwdt
	Tstfsz 5
	F@Goto BC@Lab30
	F@G L2
BC@Lab30	R@B
L6	R@B
	Movlw 7
	Addwf 7,W
	Movwf 6
	Movfw 6
	Subwf 14,W
	Movwf 12
	Movfw 15
	Skpc
	Addlw -1
	Movwf 13
	Clrwdt
	Movlw 6
	R@B
	Cpfsgt 6
	F@Goto BC@Lab31
	Movlw 15
	Andwf 6,W
	Movwf 0
	F@G BC@Lab32
BC@Lab31	R@B
	Incf 12,F
	S@B 13
	Skpnz
	Incf W2H,F
BC@Lab32	R@B
	Clrf 16
fr@lab34 R@B
	Clrwdt
	Movlw 8
	R@B
	Cpfslt 16
	F@Goto nx@lab35
	Movfw 16
	Addwf 1,F
	Incf 16,F
	T@G 0,4056,2,fr@lab34
nx@lab35 R@B
	Clrwdt
	Tstfsz 6
	F@Goto BC@Lab35
	F@G L3
BC@Lab35	R@B
L7	R@B
	Movlw 8
	Addwf 0,W
	Movwf 7
	Movfw 7
	Subwf 8,W
	Movwf 14
	Movfw 9
	Skpc
	Addlw -1
	Movwf 15
	Clrwdt
	Movlw 7
	R@B
	Cpfsgt 7
	F@Goto BC@Lab36
	Movlw 15
	Andwf 7,W
	Movwf 1
	F@G BC@Lab37
BC@Lab36	R@B
	Incf 14,F
	S@B 15
	Skpnz
	Incf W3H,F
BC@Lab37	R@B
	Clrf 16
fr@lab39 R@B
	Clrwdt
	Movlw 9
	R@B
	Cpfslt 16
	F@Goto nx@lab40
	Movfw 16
	Addwf 2,F
	Incf 16,F
	T@G 0,4056,2,fr@lab39
nx@lab40 R@B
	Clrwdt
	Tstfsz 7
	F@Goto BC@Lab40
	F@G L3
BC@Lab40	R@B
L8	R@B
	Movlw 9
	Addwf 1,W
	Movwf 0
	Movfw 0
	Subwf 10,W
	Movwf 8
	Movfw 11
	Skpc
	Addlw -1
	Movwf 9
	Clrwdt
	Movlw 8
	R@B
	Cpfsgt 0
	F@Goto BC@Lab41
	Movlw 15
	Andwf 0,W
	Movwf 2
	F@G BC@Lab42
BC@Lab41	R@B
	Incf 8,F
	S@B 9
	Skpnz
	Incf W0H,F
BC@Lab42	R@B
	Clrf 16
fr@lab44 R@B
	Clrwdt
	Movlw 10
	R@B
	Cpfslt 16
	F@Goto nx@lab45
	Movfw 16
	Addwf 3,F
	Incf 16,F
	T@G 0,4056,2,fr@lab44
nx@lab45 R@B
	Clrwdt
	Tstfsz 0
	F@Goto BC@Lab45
	F@G L4
BC@Lab45	R@B
L9	R@B
	Movlw 10
	Addwf 2,W
	Movwf 1
	Movfw 1
	Subwf 12,W
	Movwf 10
	Movfw 13
	Skpc
	Addlw -1
	Movwf 11
	Clrwdt
	Movlw 9
	R@B
	Cpfsgt 1
	F@Goto BC@Lab46
	Movlw 15
	Andwf 1,W
	Movwf 3
	F@G BC@Lab47
BC@Lab46	R@B
	Incf 10,F
	S@B 11
	Skpnz
	Incf W1H,F
BC@Lab47	R@B
	Clrf 16
fr@lab49 R@B
	Clrwdt
	Movlw 2
	R@B
	Cpfslt 16
	F@Goto nx@lab50
	Movfw 16
	Addwf 4,F
	Incf 16,F
	T@G 0,4056,2,fr@lab49
nx@lab50 R@B
	Clrwdt
	Tstfsz 1
	F@Goto BC@Lab50
	F@G L4
BC@Lab50	R@B
L10	R@B
	Movlw 11
	Addwf 3,W
	Movwf 2
	Movfw 2
	Subwf 14,W
	Movwf 12
	Movfw 15
	Skpc
	Addlw -1
	Movwf 13
	Clrwdt
	Movlw 10
	R@B
	Cpfsgt 2
	F@Goto BC@Lab51
	Movlw 15
	Andwf 2,W
	Movwf 4
	F@G BC@Lab52
BC@Lab51	R@B
	Incf 12,F
	S@B 13
	Skpnz
	Incf W2H,F
BC@Lab52	R@B
	Clrf 16
fr@lab54 R@B
	Clrwdt
	Movlw 3
	R@B
	Cpfslt 16
	F@Goto nx@lab55
	Movfw 16
	Addwf 5,F
	Incf 16,F
	T@G 0,4056,2,fr@lab54
nx@lab55 R@B
	Clrwdt
	Tstfsz 2
	F@Goto BC@Lab55
	F@G L5
BC@Lab55	R@B
Tw@lab57 R@B
	Clrwdt
	F@G Tw@lab57
	END

