' Blinks an LED on pin 0 of PORTB of the default 14-bit device and counts
' the flashes. The pause is a counted loop in inline assembler.
DEVICE 1QB02

DIM FLASHES AS WORD
DIM OUTER_COUNT AS BYTE
DIM INNER_COUNT AS BYTE
SYMBOL LED = PORTB.0

    TRISB = 0                   ' every pin of PORTB drives
    FLASHES = 0

MAIN:
    LED = 1
    GOSUB PAUSE
    LED = 0
    GOSUB PAUSE
    FLASHES = FLASHES + 1
    GOTO MAIN

' About 200 ms with a 4 MHz crystal: 255 x 255 turns of a three-cycle loop.
PAUSE:
    OUTER_COUNT = 255
OUTER:
    INNER_COUNT = 255
INNER:
@   decfsz INNER_COUNT,F
@   goto INNER
@   decfsz OUTER_COUNT,F
@   goto OUTER
    RETURN

    END
