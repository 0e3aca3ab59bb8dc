; APPEND.COM - a search path for data files.
;
;       APPEND [/X] [/E]                the first run only
;       APPEND d:path[;d:path...]       APPEND ;    APPEND
;
; The first run stays resident with an INT 21h hook: a file opened by a bare name, no drive
; and no directory in it, that DOS does not find in the current directory is looked for in
; each directory of the path in turn, and opened there: by handle (3Dh), by FCB (0Fh, the
; FCB's drive the default one), and an FCB's file size (23h). With /X the hook does the same
; for programs run (4Bh) and for the searches of 4Eh and of FCBs (11h). An FCB names no
; directory: for each one the hook makes it the current directory of its drive, calls DOS,
; and puts the drive's own current directory back; the FCB then holds that drive.
; With /E the path lives in the environment as APPEND=, read from the calling program's
; environment at each call; a later APPEND sets it in the shell's environment, as SET does.
; /X and /E are taken on the first run only, with no path beside them. "APPEND ;" empties the
; path; APPEND alone shows it. INT 2Fh AX=B700h answers AL=FFh when APPEND is resident,
; AX=B704h gives in ES:DI the path it keeps itself (ASCIZ, at most 128 bytes).

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

        jmp     start

MULTIPLEX_ID    equ     0B7h
PATH_SIZE       equ     128
NAME_SIZE       equ     13              ; a bare name: 8.3 and its NUL
ENV_OFFSET      equ     2Ch             ; the PSP's word: its environment's segment

old_21          dd      0
old_2f          dd      0
extended        db      0               ; /X
from_environment db     0               ; /E
call_ax         dw      0               ; the call being served
caller_ds       dw      0
caller_dx       dw      0
first_error     dw      0               ; what DOS said where the caller is
no_path         db      0               ; /E and no APPEND=
path_at         dd      0               ; the next directory of the path
fcb_drive_at    dw      0               ; the FCB's drive byte, in the caller's DS
directory_drive db      0               ; of the directory tried, 1 for A
data_path       times   PATH_SIZE db 0
tried           times   PATH_SIZE + NAME_SIZE db 0
saved_directory db      'A:\'
                times   64 db 0
append_variable db      'APPEND='
APPEND_VARIABLE equ     $ - append_variable

on_21:  cmp     ah, 3Dh
        je      by_name
        cmp     ah, 0Fh
        je      by_fcb
        cmp     ah, 23h
        je      by_fcb
        cmp     byte [cs:extended], 0
        je      .chain
        cmp     ah, 4Eh
        je      by_name
        cmp     ah, 4Bh
        je      by_name
        cmp     ah, 11h
        je      by_fcb
.chain: jmp     far [cs:old_21]

; DOS's call as the caller made it, AX from `call_ax`; CF as DOS gave it.
call_dos:
        mov     ax, [cs:call_ax]
        pushf
        call    far [cs:old_21]
        ret

; 3Dh, 4Eh, 4Bh: the name at DS:DX. Not found where the caller is: along the path.
by_name:
        mov     [cs:call_ax], ax
        call    call_dos
        jnc     .done
        cmp     ax, 2                   ; file not found
        je      .search
        cmp     ax, 12h                 ; no more files: 4Eh's not found
        jne     .failed
.search:
        push    si
        push    di
        mov     [cs:first_error], ax    ; the error, should every directory fail
        mov     si, dx
        call    is_bare_name
        jne     .give_up
        call    first_directory
.next_dir:
        call    next_directory
        jc      .give_up
        mov     si, dx                  ; the name after the directory
        push    cx                      ; 4Eh's attributes
        mov     cx, NAME_SIZE
.copy:  lodsb
        mov     [cs:di], al
        inc     di
        test    al, al
        loopnz  .copy
        pop     cx
        mov     byte [cs:di], 0
        push    ds
        push    dx
        push    cs
        pop     ds
        mov     dx, tried
        call    call_dos
        pop     dx
        pop     ds
        jc      .next_dir
        pop     di
        pop     si
.done:  clc
        retf    2
.give_up:
        mov     ax, [cs:first_error]
        pop     di
        pop     si
.failed:
        stc
        retf    2

; 0Fh, 23h, 11h: the FCB at DS:DX, which fails with AL=FFh. Its file, when it names the
; default drive, is looked for in each directory of the path, made current for the call.
by_fcb: mov     [cs:call_ax], ax
        call    call_dos
        cmp     al, 0FFh
        je      .search
        iret
.search:
        push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    es
        mov     [cs:caller_ds], ds
        mov     [cs:caller_dx], dx
        mov     bx, dx
        cmp     byte [bx], 0FFh         ; an extended FCB: its normal part after 7 bytes
        jne     .normal
        add     bx, 7
.normal:
        cmp     byte [bx], 0
        jne     .give_up
        mov     [cs:fcb_drive_at], bx
        call    first_directory
.next_dir:
        call    next_directory
        jc      .give_up
        call    enter_directory
        jc      .next_dir
        mov     bx, [cs:fcb_drive_at]
        mov     al, [cs:directory_drive]
        mov     [bx], al
        mov     dx, [cs:caller_dx]
        call    call_dos
        push    ax
        call    leave_directory
        pop     ax
        cmp     al, 0FFh
        jne     .found
        mov     bx, [cs:fcb_drive_at]
        mov     byte [bx], 0
        jmp     .next_dir
.give_up:
        mov     al, 0FFh
.found: mov     ah, [cs:call_ax + 1]
        pop     es
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        iret

; The directory in `tried` ("D:\DIR\" or "DIR\") made the current one of its drive, which
; `directory_drive` names; `saved_directory` keeps the drive's own. CF set when it cannot be.
; DS is the caller's again afterwards.
enter_directory:
        push    cs
        pop     ds
        mov     al, [tried]
        and     al, ~20h
        sub     al, 'A' - 1
        cmp     byte [tried + 1], ':'
        je      .drive
        mov     ah, DOS_CURRENT_DRIVE
        pushf
        call    far [cs:old_21]
        inc     al
.drive: mov     [directory_drive], al
        add     al, 'A' - 1
        mov     [saved_directory], al
        mov     dl, [directory_drive]
        mov     si, saved_directory + 3
        mov     ah, 47h
        pushf
        call    far [cs:old_21]
        jc      .done
        ; "D:\DIR\" to "D:\DIR"; a root keeps its "\".
        mov     byte [di - 1], 0
        cmp     byte [di - 2], ':'
        je      .root
        cmp     di, tried + 1
        jne     .change
.root:  mov     byte [di - 1], '\'
.change:
        mov     dx, tried
        mov     ah, 3Bh
        pushf
        call    far [cs:old_21]
.done:  mov     ds, [cs:caller_ds]
        ret

; The drive's current directory put back as `saved_directory` has it. Keeps DS.
leave_directory:
        push    ds
        push    cs
        pop     ds
        mov     dx, saved_directory
        mov     ah, 3Bh
        pushf
        call    far [cs:old_21]
        pop     ds
        ret

; ZF set when the ASCIZ name at DS:SI has no drive and no directory in it.
is_bare_name:
        lodsb
        cmp     al, ':'
        je      .not
        cmp     al, '\'
        je      .not
        cmp     al, '/'
        je      .not
        test    al, al
        jnz     is_bare_name
        ret
.not:   or      al, al                  ; ZF clear: AL is not 0
        ret

; `path_at` -> the path: APPEND='s value in the calling program's environment with /E, else
; our own; an empty one when /E finds no APPEND=. Keeps every register.
first_directory:
        mov     word [cs:path_at], data_path
        mov     [cs:path_at + 2], cs
        cmp     byte [cs:from_environment], 0
        je      .done
        push    ds
        push    bx
        push    ax
        push    cx
        push    si
        push    di
        mov     ah, 62h
        pushf
        call    far [cs:old_21]
        mov     ds, bx
        mov     ds, [ENV_OFFSET]
        xor     si, si
        mov     word [cs:path_at], no_path
        call    find_append_variable
        jc      .absent
        mov     [cs:path_at], si
        mov     [cs:path_at + 2], ds
.absent:
        pop     di
        pop     si
        pop     cx
        pop     ax
        pop     bx
        pop     ds
.done:  ret

; The environment at DS:SI: SI at the value of its APPEND=, CF clear; CF set when it has none.
find_append_variable:
.entry: cmp     byte [si], 0
        je      .none
        push    si
        mov     di, append_variable
        mov     cx, APPEND_VARIABLE
.compare:
        mov     al, [si]
        cmp     al, [cs:di]
        jne     .other
        inc     si
        inc     di
        loop    .compare
        add     sp, 2
        clc
        ret
.other: pop     si
.skip:  lodsb
        test    al, al
        jnz     .skip
        jmp     .entry
.none:  stc
        ret

; The next directory of the path into `tried`, a "\" after it; DI at its end. CF set when
; the path has no more. Empty entries (";;") are passed over.
next_directory:
        push    ds
        push    si
        push    cx
        lds     si, [cs:path_at]
.again: mov     di, tried
        mov     cx, PATH_SIZE
.dir:   lodsb
        test    al, al
        jz      .dir_end
        cmp     al, ';'
        je      .dir_end
        mov     [cs:di], al
        inc     di
        loop    .dir
        jmp     .none                   ; longer than a path can be
.dir_end:
        cmp     di, tried
        jne     .got
        test    al, al
        jnz     .again
.none:  stc
        jmp     .done
.got:   test    al, al
        jnz     .kept
        dec     si                      ; the path's end stays the end
.kept:  mov     [cs:path_at], si
        cmp     byte [cs:di - 1], '\'
        je      .slash
        mov     byte [cs:di], '\'
        inc     di
.slash: clc
.done:  pop     cx
        pop     si
        pop     ds
        ret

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

PSP_PARENT      equ     16h             ; the PSP's word: its parent's PSP

start:
        cld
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
        ; /E's setting is the resident part's: its flag lies where ours does.
        mov     al, [es:from_environment]
        mov     [from_environment], al
        push    ds
        pop     es
.parse: mov     si, PSP_TAIL
        call    skip_blanks
        cmp     al, 13
        je      show
        cmp     al, '/'
        je      switches
        call    read_path
        cmp     byte [from_environment], 0
        jne     set_variable
        ; The path, into the resident part's.
        mov     es, [path_segment]
        mov     di, [path_offset]
        mov     si, typed_path
        mov     cx, PATH_SIZE
        rep movsb
        push    ds
        pop     es
        jmp     done

; /X and /E, on the first run, with nothing else.
switches:
        cmp     byte [installed], 0
        jne     invalid
.next:  call    read_switch
        jc      invalid
        mov     bx, extended
        cmp     al, 'X'
        je      .set
        mov     bx, from_environment
        cmp     al, 'E'
        jne     invalid
.set:   mov     byte [bx], 1
        call    skip_blanks
        cmp     al, '/'
        je      .next
        cmp     al, 13
        jne     invalid
        jmp     install

; The path at SI, up to the end or a blank, in upper case, into `typed_path`; nothing may
; follow it. ";" alone is the empty path.
read_path:
        mov     di, typed_path
        mov     cx, PATH_SIZE - 1
.copy:  lodsb
        cmp     al, 13
        je      .copied
        cmp     al, ' '
        je      .copied
        cmp     al, 9
        je      .copied
        call    upper_case
        stosb
        loop    .copy
        jmp     invalid
.copied:
        dec     si
        call    skip_blanks
        cmp     al, 13
        jne     invalid
        cmp     di, typed_path + 1
        jne     .ended
        cmp     byte [typed_path], ';'
        jne     .ended
        dec     di
.ended: mov     byte [di], 0
        ret

; With /E: APPEND= in the shell's environment takes the path typed, or goes with ";".
set_variable:
        mov     bx, [PSP_PARENT]
        push    ds
        mov     ds, bx
        mov     ax, [ENV_OFFSET]
        pop     ds
        mov     [environment], ax
        call    drop_variable
        cmp     byte [typed_path], 0
        je      done
        ; Room: the block's size in its MCB, less what is in use and the final NUL.
        mov     es, [environment]
        mov     ax, es
        dec     ax
        push    ds
        mov     ds, ax
        mov     cx, [3]
        pop     ds
        shl     cx, 4
        call    environment_end         ; DI at the final NUL
        mov     si, typed_path
        call    string_length           ; AX
        add     ax, APPEND_VARIABLE + 2 ; its NUL and the final one
        add     ax, di
        cmp     ax, cx
        ja      .full
        mov     si, append_variable
        mov     cx, APPEND_VARIABLE
        rep movsb
        mov     si, typed_path
.copy:  lodsb
        stosb
        test    al, al
        jnz     .copy
        mov     byte [es:di], 0
        push    ds
        pop     es
        jmp     done
.full:  push    ds
        pop     es
        mov     si, msg_no_room
        call    say
        exit    1

; DI at the NUL that ends the environment at ES:0.
environment_end:
        xor     di, di
.entry: cmp     byte [es:di], 0
        je      .done
.skip:  inc     di
        cmp     byte [es:di - 1], 0
        jne     .skip
        jmp     .entry
.done:  ret

; APPEND= taken out of the environment at `environment`, the entries after it moved up.
drop_variable:
        push    ds
        mov     ds, [environment]
        xor     si, si
        call    find_append_variable
        jc      .none
        sub     si, APPEND_VARIABLE     ; the entry's start
        mov     di, si
.skip:  lodsb                           ; past its NUL
        test    al, al
        jnz     .skip
        push    ds
        pop     es
.move:  cmp     byte [si], 0            ; the entries after it, each with its NUL
        je      .last
.entry: lodsb
        stosb
        test    al, al
        jnz     .entry
        jmp     .move
.last:  mov     byte [di], 0
.none:  pop     ds
        push    ds
        pop     es
        ret

; AX = the length of the ASCIZ string at DS:SI.
string_length:
        push    si
        xor     ax, ax
.next:  cmp     byte [si], 0
        je      .done
        inc     si
        inc     ax
        jmp     .next
.done:  pop     si
        ret

; APPEND alone: "APPEND=path", or "No Append" when there is none.
show:   cmp     byte [from_environment], 0
        je      .own
        push    ds
        mov     ds, [ENV_OFFSET]
        xor     si, si
        call    find_append_variable
        mov     bx, ds
        pop     ds
        jc      .none
        mov     [path_segment], bx
        mov     [path_offset], si
.own:   push    ds
        mov     ds, [path_segment]
        mov     si, [cs:path_offset]
        cmp     byte [si], 0
        pop     ds
        jne     .path
.none:  mov     si, msg_none
        call    say
        jmp     done
.path:  mov     si, msg_append
        mov     bx, STDOUT
        call    write_string
        push    ds
        mov     ds, [path_segment]
        mov     si, [cs:path_offset]
        call    write_string
        pop     ds
        call    write_new_line
done:   cmp     byte [installed], 0
        je      install
        exit    0

invalid:
        mov     si, msg_invalid
        call    say
        exit    1

%include "common/stay_hooked.inc"

%include "common/say.inc"

%include "common/print.inc"
%include "common/args.inc"

msg_invalid     db      'Invalid parameter', 0
msg_none        db      'No Append', 0
msg_append      db      'APPEND=', 0
msg_no_room     db      'Out of environment space', 0
path_segment    dw      0
path_offset     dw      0
environment     dw      0
installed       db      0
typed_path      times   PATH_SIZE db 0
