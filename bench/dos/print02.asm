; PRINT02.COM - 1 MiB to standard output through INT 21h 02h, a character a call.
        cpu     8086
        bits    16
        org     100h

        mov     si, 16                  ; 16 rounds of 64 Ki characters
.round:
        xor     cx, cx
.call:
        mov     dl, 'x'
        mov     ah, 02h
        int     21h
        loop    .call
        dec     si
        jnz     .round
        mov     ax, 4C00h
        int     21h
