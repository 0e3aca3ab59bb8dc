; GRAFTABL.COM - the glyphs of characters 80h-FFh for the graphics modes.
;
;       GRAFTABL [437|865]      GRAFTABL /STATUS
;
; The BIOS draws characters 80h-FFh in the graphics modes from the 8x8 glyphs INT 1Fh points
; at, and none are there until a program provides them. The first run stays resident with the
; table of the code page asked for (437 when none is) and points INT 1Fh at it; a later run
; loads the table asked for into the resident copy and points INT 1Fh back at it. /STATUS
; tells which table INT 1Fh points at: ours (and its code page), none (0000:0000), or another
; program's. INT 2Fh AX=B000h answers AL=FFh when GRAFTABL is resident; AX=B001h puts the
; resident table's address in the dword at DS:BX.
; Exit codes: 0 loaded, no table was before; 1 loaded over a table, or /STATUS found one;
; 2 /STATUS found none; 3 an incorrect parameter; 4 a DOS other than 3.30.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

        jmp     start

MULTIPLEX_ID    equ     0B0h
TABLE_BYTES     equ     128 * 8
DOS_3_30        equ     1E03h           ; AX of function 30h: minor version 30, major 3

table:
%include "graftabl_437.inc"

old_2f          dd      0
code_page       dw      437             ; of the table loaded

on_2f:  cmp     ah, MULTIPLEX_ID
        je      .ours
        jmp     far [cs:old_2f]
.ours:  cmp     al, 0
        jne     .address
        mov     al, 0FFh
        iret
.address:
        cmp     al, 1
        jne     .done
        mov     word [bx], table
        mov     [bx + 2], cs
.done:  iret

resident_end:

; ---- transient part -----------------------------------------------------------------------

TABLE_NONE      equ     0
TABLE_OURS      equ     1
TABLE_OTHER     equ     2

start:
        cld
        dos     DOS_GET_VERSION
        cmp     ax, DOS_3_30
        je      .version
        mov     si, msg_version
        call    say
        exit    4
.version:
        call    read_request
        ; Where a resident GRAFTABL keeps its table, and what INT 1Fh points at.
        mov     ax, MULTIPLEX_ID << 8
        int     2Fh
        cmp     al, 0FFh
        jne     .pointed
        mov     byte [installed], 1
        mov     bx, resident_table
        mov     ax, (MULTIPLEX_ID << 8) | 1
        int     2Fh
.pointed:
        mov     ax, 351Fh
        int     21h
        mov     byte [found], TABLE_NONE
        mov     ax, es
        or      ax, bx
        jz      .found
        mov     byte [found], TABLE_OTHER
        cmp     byte [installed], 0
        je      .found
        cmp     bx, [resident_table]
        jne     .found
        mov     ax, es
        cmp     ax, [resident_table + 2]
        jne     .found
        mov     byte [found], TABLE_OURS
.found: push    ds
        pop     es
        cmp     byte [status_only], 0
        jne     status
        cmp     byte [installed], 0
        je      install
        ; Resident already: the table asked for loaded into it, INT 1Fh at it.
        les     di, [resident_table]
        call    load_table
        push    ds
        lds     dx, [resident_table]
        mov     ax, 251Fh
        int     21h
        pop     ds
        call    say_loaded
        exit    1

; The table of `wanted` copied to ES:DI, the table of a segment whose code page word is at
; ES:code_page, which takes it.
load_table:
        mov     si, [wanted_table]
        mov     cx, TABLE_BYTES / 2
        rep movsw
        mov     ax, [wanted]
        mov     [es:code_page], ax
        push    ds
        pop     es
        ret

; "<code page> version of Graphic Character Set Table is now loaded".
say_loaded:
        mov     ax, [wanted]
        mov     si, msg_loaded
; AX and the text at SI after it, a line on standard output.
say_code_page:
        xor     dx, dx
        mov     bx, STDOUT
        call    write_decimal
        jmp     say

status: mov     si, msg_none
        cmp     byte [found], TABLE_NONE
        jne     .other
        call    say
        exit    2
.other: mov     si, msg_other
        cmp     byte [found], TABLE_OTHER
        jne     .ours
        call    say
        exit    1
.ours:  les     di, [resident_table]
        mov     ax, [es:code_page]
        push    ds
        pop     es
        mov     si, msg_already
        call    say_code_page
        exit    1

install:
        mov     ax, 352Fh
        int     21h
        mov     [old_2f], bx
        mov     [old_2f + 2], es
        mov     dx, on_2f
        mov     ax, 252Fh
        int     21h
        push    ds
        pop     es
        mov     di, table
        call    load_table
        mov     dx, table
        mov     ax, 251Fh
        int     21h
        call    say_loaded
        mov     al, 0
        cmp     byte [found], TABLE_NONE
        je      .stay
        mov     al, 1                   ; another program's table is replaced
.stay:  mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ah, 31h
        int     21h

; The command tail: nothing, "437", "865" or "/STATUS" (in any case), blanks around it. Sets
; `wanted` and `wanted_table`, or `status_only`; anything else ends the program with exit
; code 3.
read_request:
        mov     si, PSP_TAIL
        call    skip_blanks
        cmp     al, 13
        je      .done
        mov     di, word_437
        call    take_word
        je      .done
        mov     di, word_865
        call    take_word
        jne     .status
        mov     word [wanted], 865
        mov     word [wanted_table], table_865
        jmp     .done
.status:
        mov     di, word_status
        call    take_word
        jne     .incorrect
        mov     byte [status_only], 1
.done:  call    skip_blanks
        cmp     al, 13
        jne     .incorrect
        ret
.incorrect:
        mov     si, msg_incorrect
        call    say
        exit    3

; ZF set, SI past it, when the word at SI, up to a blank or the CR, is the upper-case text at
; DI in either case; else ZF clear and SI where it was.
take_word:
        push    si
.next:  lodsb
        cmp     al, ' '
        je      .end
        cmp     al, 9
        je      .end
        cmp     al, 13
        je      .end
        call    upper_case
        cmp     al, [di]
        jne     .differ
        inc     di
        jmp     .next
.end:   dec     si
        cmp     byte [di], 0
        jne     .differ
        pop     ax                      ; the SI kept; POP leaves ZF set
        ret
.differ:
        pop     si
        ret

%include "common/say.inc"

%include "common/print.inc"
%include "common/args.inc"

msg_loaded      db      ' version of Graphic Character Set Table is now loaded', 0
msg_already     db      ' version of Graphic Character Set Table is already loaded', 0
msg_none        db      'No version of Graphic Character Set Table is already loaded', 0
msg_other       db      'Non-Standard version of Graphics Character Set Table is already loaded', 0
msg_incorrect   db      'Incorrect parameter', 0
msg_version     db      'Incorrect DOS version', 0
word_437        db      '437', 0
word_865        db      '865', 0
word_status     db      '/STATUS', 0
resident_table  dd      0
installed       db      0
status_only     db      0
found           db      0
wanted          dw      437
wanted_table    dw      table
table_865:
%include "graftabl_865.inc"
