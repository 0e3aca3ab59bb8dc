; GROWRES.COM - a resident program that owns a second memory block.
;
; A .COM program starts owning the largest free block, so it first shrinks that block
; (INT 21h AH=4Ah) to what it needs, then allocates one more (AH=48h), fills it and ends with
; AH=31h. Keeping a process frees none of its blocks: the extra one stays owned by our PSP
; and shows in a memory map beside our program block and environment.

        cpu     186
        bits    16
        org     100h

EXTRA_PARAGRAPHS equ    40h             ; 1 KB
STACK_BYTES     equ     256

        jmp     start

; ---- resident part -------------------------------------------------------------------------

extra_block     dw      0               ; segment of the extra block

resident_end:

; ---- transient part ------------------------------------------------------------------------

start:
        mov     sp, stack_top           ; the stack must lie inside what we keep
        mov     bx, (program_end - $$ + 100h + STACK_BYTES + 15) / 16
        mov     ah, 4Ah                 ; ES = our PSP, the start of our block
        int     21h
        jc      .no_memory
        mov     bx, EXTRA_PARAGRAPHS
        mov     ah, 48h
        int     21h                     ; AX = the new block's segment
        jc      .no_memory
        mov     [extra_block], ax

        mov     es, ax                  ; fill it with a line a memory dump shows
        xor     di, di
        mov     dx, EXTRA_PARAGRAPHS
        cld
.next_paragraph:
        mov     si, fill_pattern
        mov     cx, 16
        rep     movsb
        dec     dx
        jnz     .next_paragraph

        mov     dx, installed_message
        mov     ah, 9
        int     21h
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

.no_memory:
        mov     dx, no_memory_message
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h

fill_pattern    db      'GROWRES block.', 13, 10
installed_message db    'GROWRES is resident with an extra block of 1 KB.', 13, 10, '$'
no_memory_message db    'GROWRES: not enough memory.', 13, 10, '$'

        align   2
program_end:
stack_top       equ     program_end + STACK_BYTES
