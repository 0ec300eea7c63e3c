	TITLE "Assembler features"
	SUBTITLE "macros, locals, loops"
	LIST P=1QG07, R=DEC, W=0
	#include "DEFS.INC"
	CBLOCK 0x20
	COUNT, TEMP:2, FLAGS
	ENDC
_1st	EQU 7
_10X	EQU 9
_2keep	EQU 11
delay	macro n
	local again, spare = 3
	movlw n
	movwf COUNT
again	decfsz COUNT, F
	goto again
	endm
outer	macro n
	local here
here	delay n
	nested here
	endm
nested	macro target
	goto target
	exitm
	nop
	endm
	ORG 0
	goto start
	ORG 4
start	delay 10
	delay 3
	outer 4
	outer 5
	inc_twice COUNT
	movlw TWICE(5)
	movlw LIMIT
	#undefine LIMIT
	movlw LIMIT
	movlw _1st + _10X + _2keep
I = 0
	WHILE I < 3
V#v(I)	EQU I * 4
	addlw I + 1
I += 1
	ENDW
	movlw V2
	IFDEF TWICE
	movlw 1
	ELSE
	movlw 2
	ENDIF
	IFNDEF UNKNOWN
	movlw 3
	ENDIF
	NOEXPAND
	delay 2
	EXPAND
 late	nop
nop
	movlw undefined_name
start	nop
	movlw 0x4001
	movwf 0x85
table	DT "semi;colon", 0
	DW 0x1234, 0x3FFF
	DATA 7
	ERRORLEVEL -302
	movwf 0xA0
	ERRORLEVEL +302
	MESSG "a message of the source"
	movlw 1 ; a comment with "quotes" and ;semicolons
	movlw 2	; a comment after a tab, long enough to pass the listing width of one hundred and thirty-two columns
	PAGE
	SPACE 2
	__CONFIG 0x3FF1
	ORG 0x2100
	DE 5, 6
	END
