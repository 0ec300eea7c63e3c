; Macro arguments in every place of a statement, in comments and listings,
; empty, quoted, too many or too few; recursion, EXPAND and EXITM in a body.
	LIST P=1QG07, R=DEC
	#define LIM 12
	#define ADD2(a,b) a+b
	#define REG 0x21
CNT	EQU 0x22
X	SET 0
two	macro a, b
	dt a
	dt b
	endm
one	macro a
	dt a
	endm
loc	macro x
	local lab
lab	nop
	one lab
	two lab, x
	endm
rec	macro n
	if n > 0
	movlw n
	rec n-1
	endif
	endm
m1	macro longparameter, x
	movlw longparameter   ; longparameter in the comment x
	movwf x	; tab then x
	addlw ADD2(longparameter, LIM)
	IFDEF x
	nop
	ENDIF
lbl#v(x)	nop
	if longparameter > 3
	 movlw  x  ;  x
	else
	 movlw   longparameter;x
	endif
	endm
inner	macro p
	movlw p	; inner p
	endm
m	macro a, bb
	movlw a ; first a
	inner a+bb
	EXPAND
	movwf bb ; expanded bb
	addlw a
	NOEXPAND
	movwf bb ; hidden bb
	if a > 2
	exitm ; leaving a
	endif
	movlw a
	endm
p2	macro a, b
	movlw b
	retlw a
	endm
pm	macro op
	op 5
	endm
lm	macro l
l	nop
	goto l
	endm
am	macro v
X = v
X += v
	endm
noper	macro x, y
	nop x
	clrw y
	endm
	ORG 0
	two "a,b", 'c'
	two  1 ,  2  
	two ,
	two 1,2,3
	two
	one "unterminated, 2
	one 'x\'y', 3
	one "semi;colon"
	two "q", "r" ; comment
	loc 5
	loc lab
	rec 3
	m1 1, 2
	m1 verylongargumenttext+verylongargumenttext, 5
	m1 LIM, LIM
	m1 REG, CNT ; comment on call
	m 1, CNT
	m 5, CNT
	EXPAND
	m 2, 0x23
	NOEXPAND
	p2 1, 5
	p2 2,
	p2 3, 6
	pm movlw
	pm addlw
	pm retlw
	lm here
	lm there
	am 3
	am 4
	noper 1, 2
	noper , 
I = 0
	WHILE I < 3
	m1 I, I+1
	p2 I, I
	movlw I ; I
I++
	ENDW
	END
