' Counts up on PORTB of a four-page 14-bit device, shows every tenth step on
' PORTA, and runs a small state machine with WHILE and REPEAT.
DEVICE 1QC03

DIM STEPS AS WORD
DIM TENS AS BYTE
DIM STATE AS BYTE
DIM DONE AS BIT

    TRISA = 0
    TRISB = 0
    STATE = 0
    DONE = 0

MAIN:
    FOR STEPS = 0 TO 999
        PORTB = STEPS
        IF STEPS // 10 = 0 THEN
            TENS = TENS + 1
            PORTA = TENS
        ENDIF
    NEXT

    WHILE DONE = 0
        STATE = STATE + 1
        IF STATE >= 5 THEN DONE = 1
    WEND

    REPEAT
        STATE = STATE - 1
    UNTIL STATE = 0

    DONE = 0
    GOTO MAIN
