; ECHOTAIL.COM - writes its command tail to standard output, then a new line.
;
; DOS puts the command tail in the PSP at 80h: a length byte, the text (usually starting with
; the blank after the program name), then a CR that the length does not count. Writing with
; INT 21h AH=40h to handle 1 follows any redirection of standard output.

        cpu     186
        bits    16
        org     100h

STDOUT          equ     1
TAIL_LENGTH     equ     80h
TAIL_TEXT       equ     81h

        mov     cl, [TAIL_LENGTH]
        xor     ch, ch
        jcxz    .new_line               ; writing 0 bytes to a file would truncate it there
        mov     dx, TAIL_TEXT
        call    write_stdout
.new_line:
        mov     cx, 2
        mov     dx, new_line
        call    write_stdout
        mov     ax, 4C00h
        int     21h

; Writes CX bytes at DS:DX to standard output.
write_stdout:
        mov     ah, 40h
        mov     bx, STDOUT
        int     21h
        ret

new_line        db      13, 10
