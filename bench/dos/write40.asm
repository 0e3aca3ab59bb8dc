; WRITE40.COM - 1 MiB to handle 1 through INT 21h 40h in calls of 64 bytes.
        cpu     8086
        bits    16
        org     100h

        mov     di, text
        mov     cx, 64
        mov     al, 'x'
        rep     stosb
        mov     si, 16384
.call:
        mov     bx, 1
        mov     cx, 64
        mov     dx, text
        mov     ah, 40h
        int     21h
        dec     si
        jnz     .call
        mov     ax, 4C00h
        int     21h

text:
