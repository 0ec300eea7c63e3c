;*********************************************
;*            Code Produced by the           *
;* TARNWICK VANE Compiler. Version 1.23 *
;*********************************************

	#include "PROG14.TWV" 

B0		EQU 32
B1		EQU 33
B2		EQU 34
B3		EQU 35
B4		EQU 36
B5		EQU 37
B6		EQU 38
B7		EQU 39
W0		EQU 40
W0H		EQU 41
W1		EQU 42
W1H		EQU 43
W2		EQU 44
W2H		EQU 45
W3		EQU 46
W3H		EQU 47
_I		EQU 48
L0	R@B
	Incf@W 33
	Mov@wf 32
	Mov@fw 32
	Subwf@W 42
	Mov@wf 40
	Mov@fw 43
	Skpc
	Addlw -1
	Mov@wf 41
	Clrwdt
	Mov@fw 32
	T@G 1,3,2,BC@Lab1
	Movlw 15
	Andwf@W 32
	Mov@wf 34
	F@G BC@Lab2
BC@Lab1	R@B
	Incf@F 40
	Skpnz
	Incf W0H,F
BC@Lab2	R@B
	Clr@F 48
fr@lab4 R@B
	Clrwdt
	Movlw 2
	Subwf@W 48
	T@G 1,3,0,nx@lab5
	Mov@fw 48
	Addwf@F 35
	Incf@F 48
	T@G 0,3,2,fr@lab4
nx@lab5 R@B
	Clrwdt
	Mov@fw 32
	T@G 0,3,2,BC@Lab5
	F@G L0
BC@Lab5	R@B
L1	R@B
	Movlw 2
	Addwf@W 34
	Mov@wf 33
	Mov@fw 33
	Subwf@W 44
	Mov@wf 42
	Mov@fw 45
	Skpc
	Addlw -1
	Mov@wf 43
	Clrwdt
	Movlw 2
	Subwf@W 33
	T@G 0,3,0,BC@Lab6
	Movlw 15
	Andwf@W 33
	Mov@wf 35
	F@G BC@Lab7
BC@Lab6	R@B
	Incf@F 42
	Skpnz
	Incf W1H,F
BC@Lab7	R@B
	Clr@F 48
fr@lab9 R@B
	Clrwdt
	Movlw 3
	Subwf@W 48
	T@G 1,3,0,nx@lab10
	Mov@fw 48
	Addwf@F 36
	Incf@F 48
	T@G 0,3,2,fr@lab9
nx@lab10 R@B
	Clrwdt
	Mov@fw 33
	T@G 0,3,2,BC@Lab10
	F@G L0
BC@Lab10	R@B
L2	R@B
	Movlw 3
	Addwf@W 35
	Mov@wf 34
	Mov@fw 34
	Subwf@W 46
	Mov@wf 44
	Mov@fw 47
	Skpc
	Addlw -1
	Mov@wf 45
	Clrwdt
	Movlw 3
	Subwf@W 34
	T@G 0,3,0,BC@Lab11
	Movlw 15
	Andwf@W 34
	Mov@wf 36
	F@G BC@Lab12
BC@Lab11	R@B
	Incf@F 44
	Skpnz
	Incf W2H,F
BC@Lab12	R@B
	Clr@F 48
fr@lab14 R@B
	Clrwdt
	Movlw 4
	Subwf@W 48
	T@G 1,3,0,nx@lab15
	Mov@fw 48
	Addwf@F 37
	Incf@F 48
	T@G 0,3,2,fr@lab14
nx@lab15 R@B
	Clrwdt
	Mov@fw 34
	T@G 0,3,2,BC@Lab15
	F@G L1
BC@Lab15	R@B
L3	R@B
	Movlw 4
	Addwf@W 36
	Mov@wf 35
	Mov@fw 35
	Subwf@W 40
	Mov@wf 46
	Mov@fw 41
	Skpc
	Addlw -1
	Mov@wf 47
	Clrwdt
	Movlw 4
	Subwf@W 35
	T@G 0,3,0,BC@Lab16
	Movlw 15
	Andwf@W 35
	Mov@wf 37
	F@G BC@Lab17
BC@Lab16	R@B
	Incf@F 46
	Skpnz
	Incf W3H,F
BC@Lab17	R@B
	Clr@F 48
fr@lab19 R@B
	Clrwdt
	Movlw 5
	Subwf@W 48
	T@G 1,3,0,nx@lab20
	Mov@fw 48
	Addwf@F 38
	Incf@F 48
	T@G 0,3,2,fr@lab19
nx@lab20 R@B
	Clrwdt
	Mov@fw 35
	T@G 0,3,2,BC@Lab20
	F@G L1
BC@Lab20	R@B
L4	R@B
	Movlw 5
	Addwf@W 37
	Mov@wf 36
	Mov@fw 36
	Subwf@W 42
	Mov@wf 40
	Mov@fw 43
	Skpc
	Addlw -1
	Mov@wf 41
	Clrwdt
	Movlw 5
	Subwf@W 36
	T@G 0,3,0,BC@Lab21
	Movlw 15
	Andwf@W 36
	Mov@wf 38
	F@G BC@Lab22
BC@Lab21	R@B
	Incf@F 40
	Skpnz
	Incf W0H,F
BC@Lab22	R@B
	Clr@F 48
fr@lab24 R@B
	Clrwdt
	Movlw 6
	Subwf@W 48
	T@G 1,3,0,nx@lab25
	Mov@fw 48
	Addwf@F 39
	Incf@F 48
	T@G 0,3,2,fr@lab24
nx@lab25 R@B
	Clrwdt
	Mov@fw 36
	T@G 0,3,2,BC@Lab25
	F@G L2
BC@Lab25	R@B
L5	R@B
	Movlw 6
	Addwf@W 38
	Mov@wf 37
	Mov@fw 37
	Subwf@W 44
	Mov@wf 42
	Mov@fw 45
	Skpc
	Addlw -1
	Mov@wf 43
	Clrwdt
	Movlw 6
	Subwf@W 37
	T@G 0,3,0,BC@Lab26
	Movlw 15
	Andwf@W 37
	Mov@wf 39
	F@G BC@Lab27
BC@Lab26	R@B
	Incf@F 42
	Skpnz
	Incf W1H,F
BC@Lab27	R@B
	Clr@F 48
fr@lab29 R@B
	Clrwdt
	Movlw 7
	Subwf@W 48
	T@G 1,3,0,nx@lab30
	Mov@fw 48
	Addwf@F 32
	Incf@F 48
	T@G 0,3,2,fr@lab29
nx@lab30 R@B
	Clrwdt
	Mov@fw 37
	T@G 0,3,2,BC@Lab30
	F@G L2
BC@Lab30	R@B
L6	R@B
	Movlw 7
	Addwf@W 39
	Mov@wf 38
	Mov@fw 38
	Subwf@W 46
	Mov@wf 44
	Mov@fw 47
	Skpc
	Addlw -1
	Mov@wf 45
	Clrwdt
	Movlw 7
	Subwf@W 38
	T@G 0,3,0,BC@Lab31
	Movlw 15
	Andwf@W 38
	Mov@wf 32
	F@G BC@Lab32
BC@Lab31	R@B
	Incf@F 44
	Skpnz
	Incf W2H,F
BC@Lab32	R@B
	Clr@F 48
fr@lab34 R@B
	Clrwdt
	Movlw 8
	Subwf@W 48
	T@G 1,3,0,nx@lab35
	Mov@fw 48
	Addwf@F 33
	Incf@F 48
	T@G 0,3,2,fr@lab34
nx@lab35 R@B
	Clrwdt
	Mov@fw 38
	T@G 0,3,2,BC@Lab35
	F@G L3
BC@Lab35	R@B
L7	R@B
	Movlw 8
	Addwf@W 32
	Mov@wf 39
	Mov@fw 39
	Subwf@W 40
	Mov@wf 46
	Mov@fw 41
	Skpc
	Addlw -1
	Mov@wf 47
	Clrwdt
	Movlw 8
	Subwf@W 39
	T@G 0,3,0,BC@Lab36
	Movlw 15
	Andwf@W 39
	Mov@wf 33
	F@G BC@Lab37
BC@Lab36	R@B
	Incf@F 46
	Skpnz
	Incf W3H,F
BC@Lab37	R@B
	Clr@F 48
fr@lab39 R@B
	Clrwdt
	Movlw 9
	Subwf@W 48
	T@G 1,3,0,nx@lab40
	Mov@fw 48
	Addwf@F 34
	Incf@F 48
	T@G 0,3,2,fr@lab39
nx@lab40 R@B
	Clrwdt
	Mov@fw 39
	T@G 0,3,2,BC@Lab40
	F@G L3
BC@Lab40	R@B
L8	R@B
	Movlw 9
	Addwf@W 33
	Mov@wf 32
	Mov@fw 32
	Subwf@W 42
	Mov@wf 40
	Mov@fw 43
	Skpc
	Addlw -1
	Mov@wf 41
	Clrwdt
	Movlw 9
	Subwf@W 32
	T@G 0,3,0,BC@Lab41
	Movlw 15
	Andwf@W 32
	Mov@wf 34
	F@G BC@Lab42
BC@Lab41	R@B
	Incf@F 40
	Skpnz
	Incf W0H,F
BC@Lab42	R@B
	Clr@F 48
fr@lab44 R@B
	Clrwdt
	Movlw 10
	Subwf@W 48
	T@G 1,3,0,nx@lab45
	Mov@fw 48
	Addwf@F 35
	Incf@F 48
	T@G 0,3,2,fr@lab44
nx@lab45 R@B
	Clrwdt
	Mov@fw 32
	T@G 0,3,2,BC@Lab45
	F@G L4
BC@Lab45	R@B
L9	R@B
	Movlw 10
	Addwf@W 34
	Mov@wf 33
	Mov@fw 33
	Subwf@W 44
	Mov@wf 42
	Mov@fw 45
	Skpc
	Addlw -1
	Mov@wf 43
	Clrwdt
	Movlw 10
	Subwf@W 33
	T@G 0,3,0,BC@Lab46
	Movlw 15
	Andwf@W 33
	Mov@wf 35
	F@G BC@Lab47
BC@Lab46	R@B
	Incf@F 42
	Skpnz
	Incf W1H,F
BC@Lab47	R@B
	Clr@F 48
fr@lab49 R@B
	Clrwdt
	Movlw 2
	Subwf@W 48
	T@G 1,3,0,nx@lab50
	Mov@fw 48
	Addwf@F 36
	Incf@F 48
	T@G 0,3,2,fr@lab49
nx@lab50 R@B
	Clrwdt
	Mov@fw 33
	T@G 0,3,2,BC@Lab50
	F@G L4
BC@Lab50	R@B
L10	R@B
	Movlw 11
	Addwf@W 35
	Mov@wf 34
	Mov@fw 34
	Subwf@W 46
	Mov@wf 44
	Mov@fw 47
	Skpc
	Addlw -1
	Mov@wf 45
	Clrwdt
	Movlw 11
	Subwf@W 34
	T@G 0,3,0,BC@Lab51
	Movlw 15
	Andwf@W 34
	Mov@wf 36
	F@G BC@Lab52
BC@Lab51	R@B
	Incf@F 44
	Skpnz
	Incf W2H,F
BC@Lab52	R@B
	Clr@F 48
fr@lab54 R@B
	Clrwdt
	Movlw 3
	Subwf@W 48
	T@G 1,3,0,nx@lab55
	Mov@fw 48
	Addwf@F 37
	Incf@F 48
	T@G 0,3,2,fr@lab54
nx@lab55 R@B
	Clrwdt
	Mov@fw 34
	T@G 0,3,2,BC@Lab55
	F@G L5
BC@Lab55	R@B
Tw@lab57 R@B
	Clrwdt
	F@G Tw@lab57
	END

