;*********************************************
;*            Code Produced by the           *
;* TARNWICK VANE Compiler. Version 1.23 *
;*********************************************

	#include "PROG12.TWV" 

B0		EQU 13
B1		EQU 14
B2		EQU 15
B3		EQU 16
B4		EQU 17
B5		EQU 18
B6		EQU 19
B7		EQU 20
W0		EQU 21
W0H		EQU 22
W1		EQU 23
W1H		EQU 24
W2		EQU 25
W2H		EQU 26
W3		EQU 27
W3H		EQU 28
_I		EQU 29
L0	R@B
	Incf 14,W
	Movwf 13
	Movfw 13
	Subwf@W 23
	Mov@wf 21
	Mov@fw 24
	Btfss 3,C
	Decf W1H,W
	Mov@wf 22
	Clrwdt
	Movfw 13
	T@G 1,3,2,BC@Lab1
	Movlw 15
	Andwf 13,W
	Movwf 15
	F@G BC@Lab2
BC@Lab1	R@B
	Incf@F 21
	Btfsc 3,Z
	Incf W0H,F
BC@Lab2	R@B
	Clr@F 29
fr@lab4 R@B
	Clrwdt
	Movlw 2
	Subwf@W 29
	T@G 1,3,0,nx@lab5
	Mov@fw 29
	Addwf@F 16
	Incf@F 29
	T@G 0,3,2,fr@lab4
nx@lab5 R@B
	Clrwdt
	Movfw 13
	T@G 0,3,2,BC@Lab5
	F@G L0
BC@Lab5	R@B
L1	R@B
	Movlw 2
	Addwf 15,W
	Movwf 14
	Movfw 14
	Subwf@W 25
	Mov@wf 23
	Mov@fw 26
	Btfss 3,C
	Decf W2H,W
	Mov@wf 24
	Clrwdt
	Movlw 2
	Subwf 14,W
	T@G 0,3,0,BC@Lab6
	Movlw 15
	Andwf 14,W
	Mov@wf 16
	F@G BC@Lab7
BC@Lab6	R@B
	Incf@F 23
	Btfsc 3,Z
	Incf W1H,F
BC@Lab7	R@B
	Clr@F 29
fr@lab9 R@B
	Clrwdt
	Movlw 3
	Subwf@W 29
	T@G 1,3,0,nx@lab10
	Mov@fw 29
	Addwf@F 17
	Incf@F 29
	T@G 0,3,2,fr@lab9
nx@lab10 R@B
	Clrwdt
	Movfw 14
	T@G 0,3,2,BC@Lab10
	F@G L0
BC@Lab10	R@B
L2	R@B
	Movlw 3
	Addwf@W 16
	Movwf 15
	Movfw 15
	Subwf@W 27
	Mov@wf 25
	Mov@fw 28
	Btfss 3,C
	Decf W3H,W
	Mov@wf 26
	Clrwdt
	Movlw 3
	Subwf 15,W
	T@G 0,3,0,BC@Lab11
	Movlw 15
	Andwf 15,W
	Mov@wf 17
	F@G BC@Lab12
BC@Lab11	R@B
	Incf@F 25
	Btfsc 3,Z
	Incf W2H,F
BC@Lab12	R@B
	Clr@F 29
fr@lab14 R@B
	Clrwdt
	Movlw 4
	Subwf@W 29
	T@G 1,3,0,nx@lab15
	Mov@fw 29
	Addwf@F 18
	Incf@F 29
	T@G 0,3,2,fr@lab14
nx@lab15 R@B
	Clrwdt
	Movfw 15
	T@G 0,3,2,BC@Lab15
	F@G L1
BC@Lab15	R@B
L3	R@B
	Movlw 4
	Addwf@W 17
	Mov@wf 16
	Mov@fw 16
	Subwf@W 21
	Mov@wf 27
	Mov@fw 22
	Btfss 3,C
	Decf W0H,W
	Mov@wf 28
	Clrwdt
	Movlw 4
	Subwf@W 16
	T@G 0,3,0,BC@Lab16
	Movlw 15
	Andwf@W 16
	Mov@wf 18
	F@G BC@Lab17
BC@Lab16	R@B
	Incf@F 27
	Btfsc 3,Z
	Incf W3H,F
BC@Lab17	R@B
	Clr@F 29
fr@lab19 R@B
	Clrwdt
	Movlw 5
	Subwf@W 29
	T@G 1,3,0,nx@lab20
	Mov@fw 29
	Addwf@F 19
	Incf@F 29
	T@G 0,3,2,fr@lab19
nx@lab20 R@B
	Clrwdt
	Mov@fw 16
	T@G 0,3,2,BC@Lab20
	F@G L1
BC@Lab20	R@B
L4	R@B
	Movlw 5
	Addwf@W 18
	Mov@wf 17
	Mov@fw 17
	Subwf@W 23
	Mov@wf 21
	Mov@fw 24
	Btfss 3,C
	Decf W1H,W
	Mov@wf 22
	Clrwdt
	Movlw 5
	Subwf@W 17
	T@G 0,3,0,BC@Lab21
	Movlw 15
	Andwf@W 17
	Mov@wf 19
	F@G BC@Lab22
BC@Lab21	R@B
	Incf@F 21
	Btfsc 3,Z
	Incf W0H,F
BC@Lab22	R@B
	Clr@F 29
fr@lab24 R@B
	Clrwdt
	Movlw 6
	Subwf@W 29
	T@G 1,3,0,nx@lab25
	Mov@fw 29
	Addwf@F 20
	Incf@F 29
	T@G 0,3,2,fr@lab24
nx@lab25 R@B
	Clrwdt
	Mov@fw 17
	T@G 0,3,2,BC@Lab25
	F@G L2
BC@Lab25	R@B
L5	R@B
	Movlw 6
	Addwf@W 19
	Mov@wf 18
	Mov@fw 18
	Subwf@W 25
	Mov@wf 23
	Mov@fw 26
	Btfss 3,C
	Decf W2H,W
	Mov@wf 24
	Clrwdt
	Movlw 6
	Subwf@W 18
	T@G 0,3,0,BC@Lab26
	Movlw 15
	Andwf@W 18
	Mov@wf 20
	F@G BC@Lab27
BC@Lab26	R@B
	Incf@F 23
	Btfsc 3,Z
	Incf W1H,F
BC@Lab27	R@B
	Clr@F 29
fr@lab29 R@B
	Clrwdt
	Movlw 7
	Subwf@W 29
	T@G 1,3,0,nx@lab30
	Mov@fw 29
	Addwf 13,F
	Incf@F 29
	T@G 0,3,2,fr@lab29
nx@lab30 R@B
	Clrwdt
	Mov@fw 18
	T@G 0,3,2,BC@Lab30
	F@G L2
BC@Lab30	R@B
L6	R@B
	Movlw 7
	Addwf@W 20
	Mov@wf 19
	Mov@fw 19
	Subwf@W 27
	Mov@wf 25
	Mov@fw 28
	Btfss 3,C
	Decf W3H,W
	Mov@wf 26
	Clrwdt
	Movlw 7
	Subwf@W 19
	T@G 0,3,0,BC@Lab31
	Movlw 15
	Andwf@W 19
	Movwf 13
	F@G BC@Lab32
BC@Lab31	R@B
	Incf@F 25
	Btfsc 3,Z
	Incf W2H,F
BC@Lab32	R@B
	Clr@F 29
fr@lab34 R@B
	Clrwdt
	Movlw 8
	Subwf@W 29
	T@G 1,3,0,nx@lab35
	Mov@fw 29
	Addwf 14,F
	Incf@F 29
	T@G 0,3,2,fr@lab34
nx@lab35 R@B
	Clrwdt
	Mov@fw 19
	T@G 0,3,2,BC@Lab35
	F@G L3
BC@Lab35	R@B
L7	R@B
	Movlw 8
	Addwf 13,W
	Mov@wf 20
	Mov@fw 20
	Subwf@W 21
	Mov@wf 27
	Mov@fw 22
	Btfss 3,C
	Decf W0H,W
	Mov@wf 28
	Clrwdt
	Movlw 8
	Subwf@W 20
	T@G 0,3,0,BC@Lab36
	Movlw 15
	Andwf@W 20
	Movwf 14
	F@G BC@Lab37
BC@Lab36	R@B
	Incf@F 27
	Btfsc 3,Z
	Incf W3H,F
BC@Lab37	R@B
	Clr@F 29
fr@lab39 R@B
	Clrwdt
	Movlw 9
	Subwf@W 29
	T@G 1,3,0,nx@lab40
	Mov@fw 29
	Addwf 15,F
	Incf@F 29
	T@G 0,3,2,fr@lab39
nx@lab40 R@B
	Clrwdt
	Mov@fw 20
	T@G 0,3,2,BC@Lab40
	F@G L3
BC@Lab40	R@B
L8	R@B
	Movlw 9
	Addwf 14,W
	Movwf 13
	Movfw 13
	Subwf@W 23
	Mov@wf 21
	Mov@fw 24
	Btfss 3,C
	Decf W1H,W
	Mov@wf 22
	Clrwdt
	Movlw 9
	Subwf 13,W
	T@G 0,3,0,BC@Lab41
	Movlw 15
	Andwf 13,W
	Movwf 15
	F@G BC@Lab42
BC@Lab41	R@B
	Incf@F 21
	Btfsc 3,Z
	Incf W0H,F
BC@Lab42	R@B
	Clr@F 29
fr@lab44 R@B
	Clrwdt
	Movlw 10
	Subwf@W 29
	T@G 1,3,0,nx@lab45
	Mov@fw 29
	Addwf@F 16
	Incf@F 29
	T@G 0,3,2,fr@lab44
nx@lab45 R@B
	Clrwdt
	Movfw 13
	T@G 0,3,2,BC@Lab45
	F@G L4
BC@Lab45	R@B
L9	R@B
	Movlw 10
	Addwf 15,W
	Movwf 14
	Movfw 14
	Subwf@W 25
	Mov@wf 23
	Mov@fw 26
	Btfss 3,C
	Decf W2H,W
	Mov@wf 24
	Clrwdt
	Movlw 10
	Subwf 14,W
	T@G 0,3,0,BC@Lab46
	Movlw 15
	Andwf 14,W
	Mov@wf 16
	F@G BC@Lab47
BC@Lab46	R@B
	Incf@F 23
	Btfsc 3,Z
	Incf W1H,F
BC@Lab47	R@B
	Clr@F 29
fr@lab49 R@B
	Clrwdt
	Movlw 2
	Subwf@W 29
	T@G 1,3,0,nx@lab50
	Mov@fw 29
	Addwf@F 17
	Incf@F 29
	T@G 0,3,2,fr@lab49
nx@lab50 R@B
	Clrwdt
	Movfw 14
	T@G 0,3,2,BC@Lab50
	F@G L4
BC@Lab50	R@B
L10	R@B
	Movlw 11
	Addwf@W 16
	Movwf 15
	Movfw 15
	Subwf@W 27
	Mov@wf 25
	Mov@fw 28
	Btfss 3,C
	Decf W3H,W
	Mov@wf 26
	Clrwdt
	Movlw 11
	Subwf 15,W
	T@G 0,3,0,BC@Lab51
	Movlw 15
	Andwf 15,W
	Mov@wf 17
	F@G BC@Lab52
BC@Lab51	R@B
	Incf@F 25
	Btfsc 3,Z
	Incf W2H,F
BC@Lab52	R@B
	Clr@F 29
fr@lab54 R@B
	Clrwdt
	Movlw 3
	Subwf@W 29
	T@G 1,3,0,nx@lab55
	Mov@fw 29
	Addwf@F 18
	Incf@F 29
	T@G 0,3,2,fr@lab54
nx@lab55 R@B
	Clrwdt
	Movfw 15
	T@G 0,3,2,BC@Lab55
	F@G L5
BC@Lab55	R@B
Tw@lab57 R@B
	Clrwdt
	F@G Tw@lab57
	END

