; APPEND.COM - a search path for data files.
;
;       APPEND d:path[;d:path...]       APPEND ;    APPEND
;
; The first run stays resident with an INT 21h hook: a file opened (3Dh) by a bare name, no
; drive and no directory in it, that DOS does not find in the current directory is looked for
; in each directory of the path in turn, and opened there. "APPEND ;" empties the path;
; APPEND alone shows it. INT 2Fh AX=B700h answers AL=FFh when APPEND is resident, AX=B704h
; gives in ES:DI the path (ASCIZ, at most 128 bytes).

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

        jmp     start

MULTIPLEX_ID    equ     0B7h
PATH_SIZE       equ     128

old_21          dd      0
old_2f          dd      0
open_mode       db      0
data_path       times   PATH_SIZE db 0
tried           times   PATH_SIZE + 13 db 0

on_21:  cmp     ah, 3Dh
        je      .open
        jmp     far [cs:old_21]
.open:  mov     [cs:open_mode], al
        pushf
        call    far [cs:old_21]
        jc      .not_found
        retf    2                       ; opened where asked: the flags DOS gave
.not_found:
        cmp     ax, 2
        je      .search
        stc
        retf    2
.search:
        push    bx
        push    cx
        push    si
        push    di
        push    es
        mov     bx, ax                  ; the error, should every directory fail
        mov     si, dx
.bare:  lodsb                           ; a drive or a directory: not ours to look for
        cmp     al, ':'
        je      .give_up
        cmp     al, '\'
        je      .give_up
        cmp     al, '/'
        je      .give_up
        test    al, al
        jnz     .bare
        push    cs
        pop     es
        mov     si, data_path
.next_dir:
        cmp     byte [cs:si], 0
        je      .give_up
        mov     di, tried
        mov     cx, PATH_SIZE
.dir:   mov     al, [cs:si]
        test    al, al
        jz      .dir_end
        inc     si
        cmp     al, ';'
        je      .dir_end
        stosb
        loop    .dir
        jmp     .give_up
.dir_end:
        cmp     di, tried
        je      .next_dir               ; an empty entry: ";;"
        cmp     byte [es:di - 1], '\'
        je      .name
        mov     al, '\'
        stosb
.name:  push    si
        mov     si, dx
        mov     cx, 13
.copy:  lodsb
        stosb
        test    al, al
        loopnz  .copy
        mov     byte [es:di], 0
        pop     si
        ; Open that, the access mode in AL as the caller gave it.
        push    ds
        push    dx
        push    cs
        pop     ds
        mov     dx, tried
        mov     ah, 3Dh
        mov     al, [cs:open_mode]
        pushf
        call    far [cs:old_21]
        pop     dx
        pop     ds
        jnc     .opened
        jmp     .next_dir
.opened:
        pop     es
        pop     di
        pop     si
        pop     cx
        pop     bx
        clc
        retf    2
.give_up:
        mov     ax, bx
        pop     es
        pop     di
        pop     si
        pop     cx
        pop     bx
        stc
        retf    2

on_2f:  cmp     ah, MULTIPLEX_ID
        je      .ours
        jmp     far [cs:old_2f]
.ours:  cmp     al, 0
        jne     .path
        mov     al, 0FFh
        iret
.path:  cmp     al, 4
        jne     .done
        push    cs
        pop     es
        mov     di, data_path
.done:  iret

resident_end:

; ---- transient part -----------------------------------------------------------------------

start:
        mov     ax, MULTIPLEX_ID << 8
        int     2Fh
        mov     [path_segment], cs
        mov     word [path_offset], data_path
        cmp     al, 0FFh
        jne     .parse
        mov     byte [installed], 1
        mov     ax, (MULTIPLEX_ID << 8) | 4
        int     2Fh
        mov     [path_segment], es
        mov     [path_offset], di
.parse: mov     si, PSP_TAIL
        call    skip_blanks
        cmp     byte [si], 13
        je      show
        cmp     byte [si], '/'
        je      invalid
        ; The path, up to the end or a blank, in upper case.
        mov     es, [path_segment]
        mov     di, [path_offset]
        mov     cx, PATH_SIZE - 1
.copy:  lodsb
        cmp     al, 13
        je      .copied
        cmp     al, ' '
        je      .copied
        cmp     al, 9
        je      .copied
        cmp     al, 'a'
        jb      .put
        cmp     al, 'z'
        ja      .put
        sub     al, 'a' - 'A'
.put:   stosb
        loop    .copy
        jmp     invalid
.copied:
        dec     si
        call    skip_blanks
        cmp     byte [si], 13
        jne     invalid
        ; ";" alone empties the path.
        mov     bx, [path_offset]
        cmp     byte [es:bx], ';'
        jne     .ended
        cmp     di, bx
        je      .ended
        mov     ax, di
        sub     ax, bx
        cmp     ax, 1
        jne     .ended
        mov     di, bx
.ended: mov     byte [es:di], 0
        cmp     byte [installed], 0
        je      install
        exit    0

; APPEND alone: "APPEND=path", or "No Append" when there is none.
show:   push    ds
        mov     ds, [path_segment]
        mov     si, [cs:path_offset]
        cmp     byte [si], 0
        pop     ds
        jne     .path
        mov     si, msg_none
        call    say
        exit    0
.path:  mov     si, msg_append
        mov     bx, STDOUT
        call    write_string
        push    ds
        mov     ds, [path_segment]
        mov     si, [cs:path_offset]
        call    write_string
        pop     ds
        call    write_new_line
        cmp     byte [installed], 0
        je      install
        exit    0

invalid:
        mov     si, msg_invalid
        call    say
        exit    1

install:
        push    ds
        pop     es
        mov     ax, 3521h
        int     21h
        mov     [old_21], bx
        mov     [old_21 + 2], es
        mov     ax, 352Fh
        int     21h
        mov     [old_2f], bx
        mov     [old_2f + 2], es
        mov     dx, on_2f
        mov     ax, 252Fh
        int     21h
        mov     dx, on_21
        mov     ax, 2521h
        int     21h
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

say:    push    bx
        mov     bx, STDOUT
        call    write_string
        call    write_new_line
        pop     bx
        ret

%include "common/print.inc"
%include "common/args.inc"

msg_invalid     db      'Invalid parameter', 0
msg_none        db      'No Append', 0
msg_append      db      'APPEND=', 0
path_segment    dw      0
path_offset     dw      0
installed       db      0
