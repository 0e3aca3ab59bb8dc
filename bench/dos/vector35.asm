; VECTOR35.COM - 768 Ki calls of INT 21h 35h, the vector of INT 21h itself.
        cpu     8086
        bits    16
        org     100h

        mov     si, 12                  ; 12 rounds of 64 Ki calls
.round:
        xor     cx, cx
.call:
        mov     ax, 3521h
        int     21h
        loop    .call
        dec     si
        jnz     .round
        mov     ax, 4C00h
        int     21h
