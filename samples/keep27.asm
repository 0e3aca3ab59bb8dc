; KEEP27.COM - the oldest way to stay resident: INT 27h.
;
; INT 27h takes DX = bytes to keep, counted from the PSP, and must be called with CS = the PSP,
; which a .COM program always has. It hooks the multiplex interrupt INT 2Fh: function C7h,
; AL=00h (installation check) answers AL=FFh; every other call goes on to the old handler.
; Run twice, it finds itself through that check and does not install again.

        cpu     186
        bits    16
        org     100h

MULTIPLEX_ID    equ     0C7h            ; INT 2Fh functions C0h-FFh are free for programs

        jmp     install

; ---- resident part -------------------------------------------------------------------------

old_int2f       dd      0

int2f_hook:
        cmp     ah, MULTIPLEX_ID
        je      .ours
        jmp     far [cs:old_int2f]
.ours:
        cmp     al, 0
        jne     .return
        mov     al, 0FFh
.return:
        iret

resident_end:

; ---- transient part ------------------------------------------------------------------------

install:
        mov     ax, MULTIPLEX_ID << 8
        int     2Fh
        cmp     al, 0FFh
        je      .already_resident

        mov     ax, 352Fh
        int     21h
        mov     [old_int2f], bx
        mov     [old_int2f + 2], es
        mov     dx, int2f_hook
        mov     ax, 252Fh
        int     21h

        mov     dx, installed_message
        mov     ah, 9
        int     21h
        mov     dx, resident_end - $$ + 100h   ; DOS rounds up to whole paragraphs
        int     27h

.already_resident:
        mov     dx, already_message
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h

installed_message db    'KEEP27 is resident (INT 2Fh function C7h).', 13, 10, '$'
already_message db      'KEEP27 is already resident.', 13, 10, '$'
