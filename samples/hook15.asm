; HOOK15.COM - hooks the fifteen DOS vectors 20h-2Eh and stays resident.
;
; Each hook is a far jump through the vector it replaced. A jump leaves the caller's stack as
; it was, so the old handler sees the caller's CS:IP and flags: INT 20h and INT 27h still find
; the caller's PSP in CS, INT 21h still returns its results, and INT 25h/26h still leave their
; flags on the stack. Vector 22h is not called but jumped to when a program ends; our entry
; passes that jump on just the same.

        cpu     186
        bits    16
        org     100h

FIRST_VECTOR    equ     20h
%assign VECTOR_COUNT 15              ; a preprocessor number: %rep needs one

        jmp     install

; ---- resident part -------------------------------------------------------------------------

old_vectors:    times VECTOR_COUNT dd 0

hooks:
%assign vector_index 0
%rep VECTOR_COUNT
        jmp     far [cs:old_vectors + 4 * vector_index]
%assign vector_index vector_index + 1
%endrep
hooks_end:
HOOK_BYTES      equ     (hooks_end - hooks) / VECTOR_COUNT

resident_end:

; ---- transient part ------------------------------------------------------------------------

install:
        mov     cl, FIRST_VECTOR
        mov     si, old_vectors
        mov     dx, hooks               ; DS:DX = the hook; DS is our segment
.next_vector:
        mov     al, cl
        mov     ah, 35h
        int     21h                     ; ES:BX = the handler in place
        mov     [si], bx
        mov     [si + 2], es
        mov     al, cl
        mov     ah, 25h
        int     21h
        add     si, 4
        add     dx, HOOK_BYTES
        inc     cl
        cmp     cl, FIRST_VECTOR + VECTOR_COUNT
        jb      .next_vector

        ; When a program ends, DOS sets vectors 22h-24h again from its PSP (offsets 0Ah-15h,
        ; their values at exec time); our hooks go there too, or ending would undo them.
        mov     di, 0Ah
        mov     ax, hooks + (22h - FIRST_VECTOR) * HOOK_BYTES
        mov     cx, 3
.next_psp_vector:
        mov     [di], ax
        mov     [di + 2], cs
        add     di, 4
        add     ax, HOOK_BYTES
        loop    .next_psp_vector

        mov     dx, installed_message
        mov     ah, 9
        int     21h
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

installed_message db    'HOOK15 is resident: vectors 20h-2Eh point into it.', 13, 10, '$'
