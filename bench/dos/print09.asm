; PRINT09.COM - 1 MiB to standard output through INT 21h 09h, 1 KiB a call.
        cpu     8086
        bits    16
        org     100h

        mov     di, text                ; 1023 characters and the '$' that ends each call's string
        mov     cx, 1023
        mov     al, 'x'
        rep     stosb
        mov     byte [di], '$'
        mov     si, 1024                ; 1024 calls of 1 KiB less the '$' ...
.call:
        mov     dx, text
        mov     ah, 09h
        int     21h
        mov     dl, 10                  ; ... and a line feed to make up the KiB
        mov     ah, 02h
        int     21h
        dec     si
        jnz     .call
        mov     ax, 4C00h
        int     21h

text:
