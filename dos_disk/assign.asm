; ASSIGN.COM - sends the requests for one drive to another.
;
;       ASSIGN [x[:]=y[:] [...]]        ASSIGN alone puts every drive back
;
; The first run stays resident with an INT 21h hook; later runs change its table. The hook
; gives DOS the drive a letter is assigned to in the calls that name a drive: by number in DL
; (0Eh from 0 for A, 1Ch 32h 36h 47h from 1; 19h names the letter 0Eh was given), by a path that starts with "x:" (39h-3Dh 41h 43h
; 4Bh 4Eh 5Ah 5Bh at DS:DX, 60h at DS:SI, 56h at DS:DX and ES:DI; the path goes to DOS as a copy
; with the letter changed, the caller's own is left as it was), and by an FCB's drive byte
; (0Fh 11h 12h 13h 16h 17h 23h, the FCB at DS:DX: the byte is changed for the call, and put
; back after it but for an open or a create, after which it names the drive DOS opened the
; file on, as DOS leaves it). INT 2Fh AX=0600h answers AL=FFh
; when ASSIGN is resident, AX=0601h gives in ES the segment whose offset 0103h holds the table:
; 26 bytes, the drive (1 for A) each letter goes to.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

        jmp     near start

drive_map:
%assign drive 1
%rep 26
        db      drive
%assign drive drive + 1
%endrep

MULTIPLEX_ID    equ     06h
PATH_SIZE       equ     128

old_21          dd      0
old_2f          dd      0
selected        db      0FFh            ; the letter 0Eh was last given, 0 for A
first_path      times   PATH_SIZE db 0
second_path     times   PATH_SIZE db 0

; Functions that take a path at DS:DX.
path_functions  db      39h, 3Ah, 3Bh, 3Ch, 3Dh, 41h, 43h, 4Bh, 4Eh, 5Ah, 5Bh
PATH_FUNCTIONS  equ     $ - path_functions
; Functions that take an FCB at DS:DX.
fcb_functions   db      0Fh, 11h, 12h, 13h, 16h, 17h, 23h
FCB_FUNCTIONS   equ     $ - fcb_functions
fcb_drive       db      0               ; the drive byte the caller's FCB had
fcb_drive_at    dw      0
fcb_function    db      0
; Functions that take a drive in DL, 1 for A.
number_functions db     1Ch, 32h, 36h, 47h
NUMBER_FUNCTIONS equ    $ - number_functions

on_21:  cmp     ah, 0Eh
        je      by_letter_number
        cmp     ah, 19h
        je      current_drive
        push    di
        push    cx
        push    es
        push    cs
        pop     es
        cld
        mov     di, number_functions
        mov     cx, NUMBER_FUNCTIONS
        xchg    al, ah
        repne scasb
        xchg    al, ah
        je      .number
        mov     di, fcb_functions
        mov     cx, FCB_FUNCTIONS
        xchg    al, ah
        repne scasb
        xchg    al, ah
        je      .fcb
        mov     di, path_functions
        mov     cx, PATH_FUNCTIONS
        xchg    al, ah
        repne scasb
        xchg    al, ah
        pop     es
        pop     cx
        pop     di
        je      by_path
        cmp     ah, 60h
        je      by_true_name
        cmp     ah, 56h
        je      by_rename
        jmp     far [cs:old_21]
.fcb:   pop     es
        pop     cx
        pop     di
        jmp     by_fcb
.number:
        pop     es
        pop     cx
        pop     di
        cmp     dl, 0                   ; the default drive: DOS knows which
        je      .chain
        cmp     dl, 26
        ja      .chain
        push    bx
        mov     bl, dl
        mov     bh, 0
        mov     dl, [cs:drive_map + bx - 1]
        pop     bx
.chain: jmp     far [cs:old_21]

; The FCB at DS:DX (an extended one's normal part after its 7 bytes), its drive byte 1-26
; changed to the drive that letter goes to; 0, the current drive, is DOS's to know.
by_fcb: push    bx
        mov     bx, dx
        cmp     byte [bx], 0FFh
        jne     .normal
        add     bx, 7
.normal:
        push    ax
        mov     al, [bx]
        dec     al
        cmp     al, 25
        ja      .plain
        mov     [cs:fcb_drive], al
        inc     byte [cs:fcb_drive]
        mov     [cs:fcb_drive_at], bx
        push    bx
        mov     bl, al
        mov     bh, 0
        mov     al, [cs:drive_map + bx]
        pop     bx
        mov     [bx], al
        pop     ax
        pop     bx
        mov     [cs:fcb_function], ah
        pushf
        call    far [cs:old_21]
        cmp     byte [cs:fcb_function], 0Fh
        je      .kept
        cmp     byte [cs:fcb_function], 16h
        je      .kept
        push    bx
        push    ax
        mov     bx, [cs:fcb_drive_at]
        mov     al, [cs:fcb_drive]
        mov     [bx], al
        pop     ax
        pop     bx
.kept:  iret
.plain: pop     ax
        pop     bx
        jmp     far [cs:old_21]

; 0Eh: DL from 0 for A. The letter chosen is kept for 19h.
by_letter_number:
        mov     [cs:selected], dl
        cmp     dl, 25
        ja      .chain
        push    bx
        mov     bl, dl
        mov     bh, 0
        mov     dl, [cs:drive_map + bx]
        dec     dl
        pop     bx
.chain: jmp     far [cs:old_21]

; 19h: the drive DOS has current is the one the letter last chosen goes to: that letter.
current_drive:
        pushf
        call    far [cs:old_21]
        push    bx
        mov     bl, [cs:selected]
        cmp     bl, 25
        ja      .done
        mov     bh, 0
        mov     bh, [cs:drive_map + bx]
        dec     bh
        cmp     bh, al
        jne     .done
        mov     al, bl
.done:  pop     bx
        iret

by_path:
        push    si
        push    di
        mov     si, dx
        mov     di, first_path
        call    copy_path
        pop     di
        pop     si
        jnc     .mapped
        jmp     far [cs:old_21]
.mapped:
        push    ds
        push    dx
        push    cs
        pop     ds
        mov     dx, first_path
        pushf
        call    far [cs:old_21]
        pop     dx                      ; POP keeps the flags DOS returned
        pop     ds
        sti
        retf    2

by_true_name:
        push    di
        mov     di, first_path
        call    copy_path
        pop     di
        jnc     .mapped
        jmp     far [cs:old_21]
.mapped:
        push    ds
        push    si
        push    cs
        pop     ds
        mov     si, first_path
        pushf
        call    far [cs:old_21]
        pop     si
        pop     ds
        sti
        retf    2

by_rename:
        push    si
        push    di
        mov     si, dx
        mov     di, first_path
        call    copy_path
        pop     di
        pushf                           ; CF clear: the first name's drive is assigned
        push    ds
        push    es
        pop     ds
        mov     si, di
        mov     di, second_path
        call    copy_path
        pop     ds
        pop     si                      ; the first copy's flags, into SI
        jnc     .mapped
        test    si, 1
        jz      .mapped
        pop     si
        jmp     far [cs:old_21]
.mapped:
        pop     si
        push    ds
        push    dx
        push    es
        push    di
        push    cs
        pop     ds
        push    cs
        pop     es
        mov     dx, first_path
        mov     di, second_path
        pushf
        call    far [cs:old_21]
        pop     di
        pop     es
        pop     dx
        pop     ds
        sti
        retf    2

; Copies the ASCIZ path at DS:SI to CS:DI, its drive letter, if it has one, replaced by the
; drive that letter is assigned to. CF clear when it was replaced. Keeps every register.
copy_path:
        push    ax
        push    bx
        push    cx
        push    si
        push    di
        push    es
        push    cs
        pop     es
        mov     bx, di
        mov     cx, PATH_SIZE - 1
.copy:  lodsb
        stosb
        test    al, al
        loopnz  .copy
        mov     byte [es:di], 0
        stc
        cmp     byte [es:bx + 1], ':'
        jne     .done
        mov     al, [es:bx]
        and     al, ~20h                ; upper case
        sub     al, 'A'
        cmp     al, 25
        ja      .outside
        push    bx
        mov     bl, al
        mov     bh, 0
        mov     ah, [cs:drive_map + bx]
        pop     bx
        dec     ah
        cmp     ah, al
        je      .outside
        add     ah, 'A'
        mov     [es:bx], ah
        clc
        jmp     .done
.outside:
        stc
.done:  pop     es
        pop     di
        pop     si
        pop     cx
        pop     bx
        pop     ax
        ret

on_2f:  cmp     ah, MULTIPLEX_ID
        je      .ours
        jmp     far [cs:old_2f]
.ours:  cmp     al, 0
        jne     .table
        mov     al, 0FFh
        iret
.table: cmp     al, 1
        jne     .done
        push    cs
        pop     es
.done:  iret

resident_end:

; ---- transient part -----------------------------------------------------------------------

start:
        mov     ax, MULTIPLEX_ID << 8
        int     2Fh
        mov     [table_segment], cs
        cmp     al, 0FFh
        jne     .parse
        mov     byte [installed], 1
        mov     ax, (MULTIPLEX_ID << 8) | 1
        int     2Fh
        mov     [table_segment], es
.parse: ; Every pair is checked before any is set.
        mov     si, PSP_TAIL
        mov     di, pairs
        call    skip_blanks
        cmp     byte [si], 13
        je      .reset
.pair:  call    read_drive
        jc      invalid
        mov     [di], al
        call    skip_blanks
        cmp     byte [si], '='
        jne     invalid
        inc     si
        call    skip_blanks
        call    read_drive
        jc      invalid
        mov     [di + 1], al
        add     di, 2
        call    skip_blanks
        cmp     byte [si], 13
        jne     .pair
        mov     byte [di], 0
        ; Set them.
        mov     es, [table_segment]
        mov     si, pairs
.set:   lodsw
        test    al, al
        jz      .stay
        mov     bl, al
        mov     bh, 0
        mov     [es:drive_map + bx - 1], ah
        jmp     .set
.reset: mov     es, [table_segment]
        mov     di, drive_map
        mov     al, 1
        mov     cx, 26
.again: stosb
        inc     al
        loop    .again
.stay:  cmp     byte [installed], 0
        je      install
        exit    0

invalid:
        mov     si, msg_invalid
        mov     bx, STDOUT
        call    write_string
        call    write_new_line
        exit    1

%include "common/stay_hooked.inc"

; A drive letter at SI, a colon after it allowed: AL = its number, 1 for A, SI past it. CF
; set when it is not a letter, or names a drive the machine has not (the removable-media
; check says so, and reads no disk).
read_drive:
        mov     al, [si]
        and     al, ~20h
        sub     al, 'A' - 1
        cmp     al, 1
        jb      .bad
        cmp     al, 26
        ja      .bad
        inc     si
        cmp     byte [si], ':'
        jne     .check
        inc     si
.check: push    ax
        mov     bl, al
        mov     ax, 4408h
        int     21h
        jnc     .there
        cmp     ax, 0Fh
        je      .missing
.there: pop     ax
        clc
        ret
.missing:
        pop     ax
.bad:   stc
        ret

%include "common/print.inc"
%include "common/args.inc"

msg_invalid     db      'Invalid parameter', 0
table_segment   dw      0
installed       db      0
pairs           times   2 * 64 + 1 db 0
