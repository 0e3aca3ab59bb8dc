; CLOCK.COM - a resident clock: HH:MM:SS in the top right corner of the screen.
;
; The timer interrupt, INT 08h, comes 18.2 times a second; the BIOS handler counts it in the
; tick count at 0040:006Ch, calls INT 1Ch and acknowledges the interrupt controller. Our INT 1Ch
; hook only notes the tick. Our INT 08h hook first lets the old handler run, then draws: by
; then the interrupt controller has been acknowledged, so a slow screen write never holds back
; the next tick. Both hooks chain to the handlers they replaced, so those keep working.
;
; The environment block is kept: it holds our path, and memory maps show it as the owner's name.

        cpu     186
        bits    16
        org     100h

        jmp     install

; ---- resident part: stays in memory after the program has ended ---------------------------

BIOS_DATA       equ     40h
SCREEN_COLUMNS  equ     4Ah             ; word in the BIOS data area
PAGE_START      equ     4Eh             ; word: offset of the shown page in video memory
TICK_COUNT      equ     6Ch             ; dword: ticks since midnight
VIDEO_SEGMENT   equ     0B800h
CLOCK_ATTRIBUTE equ     70h             ; black on grey

old_int08       dd      0
old_int1c       dd      0
tick_seen       db      0               ; set by INT 1Ch, cleared when the clock is drawn
drawing         db      0               ; 1 while a draw runs with interrupts enabled

int1c_hook:
        mov     byte [cs:tick_seen], 1
        jmp     far [cs:old_int1c]      ; the old handler returns to the interrupted code

int08_hook:
        pushf                           ; with CS:IP below, the frame the old handler's IRET takes
        call    far [cs:old_int08]
        cmp     byte [cs:tick_seen], 0
        je      .done
        cmp     byte [cs:drawing], 0    ; a tick during a draw: the next one draws again
        jne     .done
        mov     byte [cs:tick_seen], 0
        mov     byte [cs:drawing], 1
        pusha
        push    ds
        push    es
        call    draw_clock
        pop     es
        pop     ds
        popa
        cli
        mov     byte [cs:drawing], 0
.done:
        iret                            ; restores the interrupted code's flags, DF included

; Draws the time of day into the last eight cells of the top row.
draw_clock:
        mov     ax, BIOS_DATA
        mov     ds, ax
        mov     ax, [TICK_COUNT]        ; both words read while interrupts are still off,
        mov     dx, [TICK_COUNT + 2]    ; so that they belong to the same tick
        sti
        cld
        mov     di, [SCREEN_COLUMNS]
        sub     di, 8
        shl     di, 1                   ; two bytes a cell: character, attribute
        add     di, [PAGE_START]

        ; The timer runs at 1193180/65536 Hz: seconds = ticks * 65536 / 1193180. Dividing by
        ; 59659 (1193180 / 20) gives twentieths of a second, in two 16-bit divisions.
        mov     bx, 59659
        div     bx                      ; the high word (at most 18h) is below the divisor
        mov     cx, ax
        xor     ax, ax
        div     bx                      ; CX:AX = twentieths of a second since midnight
        mov     dx, cx
        mov     bx, 20 * 60
        div     bx                      ; AX = minutes since midnight, DX = twentieths left
        xchg    ax, dx
        mov     bl, 20
        div     bl
        mov     cl, al                  ; CL = seconds
        mov     ax, dx
        mov     bl, 60
        div     bl                      ; AL = hours, AH = minutes
        mov     ch, ah

        mov     bx, VIDEO_SEGMENT
        mov     es, bx
        call    put_two_digits
        mov     al, ch
        call    put_colon_and_two_digits
        mov     al, cl
        call    put_colon_and_two_digits
        ret

; Writes ':' and AL (0-99) as two decimal digits at ES:DI.
put_colon_and_two_digits:
        push    ax
        mov     ax, CLOCK_ATTRIBUTE << 8 | ':'
        stosw
        pop     ax
; Writes AL (0-99) as two decimal digits at ES:DI.
put_two_digits:
        aam                             ; AH = tens, AL = units
        add     ax, '00'
        push    ax
        mov     al, ah
        mov     ah, CLOCK_ATTRIBUTE
        stosw
        pop     ax
        mov     ah, CLOCK_ATTRIBUTE
        stosw
        ret

resident_end:

; ---- transient part: runs once, then DOS takes this memory back ---------------------------

install:
        mov     ax, 3508h
        int     21h                     ; ES:BX = the INT 08h handler now in place
        mov     [old_int08], bx
        mov     [old_int08 + 2], es
        mov     ax, 351Ch
        int     21h
        mov     [old_int1c], bx
        mov     [old_int1c + 2], es
        mov     dx, int1c_hook          ; DS:DX = the new handler; DS is our segment
        mov     ax, 251Ch
        int     21h
        mov     dx, int08_hook
        mov     ax, 2508h
        int     21h

        mov     dx, installed_message
        mov     ah, 9
        int     21h
        ; Keep the PSP and the resident part: DX in paragraphs, counted from the PSP.
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

installed_message db    'CLOCK is resident: the time shows in the top right corner.', 13, 10, '$'
