; TREE.COM - every directory of a drive, each with its subdirectories and, with /F, its files.
;
;       TREE [d:] [/F]
;
; The directories come from the root down, each before its own subdirectories, in the order
; the disk holds them.
; Exit code 0, or 1 after a bad command line or a drive that cannot be read.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

PATH_ROOM       equ     80
MOST_LEVELS     equ     32

        jmp     start

%include "common/print.inc"
%include "common/args.inc"
%include "common/drive_args.inc"
%include "common/errors.inc"
%include "common/walk.inc"

start:
        cld
        dos     DOS_CURRENT_DRIVE
        add     al, 'A'
        mov     [path_text], al
        call    read_command_line
        xor     bp, bp
        mov     di, path_text + 3       ; after "C:\"
        call    first_entry             ; a drive that cannot be read is told before anything
        mov     bx, STDOUT
        mov     si, listing_heading
        call    write_string
        xor     bp, bp
        mov     di, path_text + 3       ; after "C:\"
        call    list_below
        cmp     byte [directories_seen], 0
        jne     .done
        mov     bx, STDOUT
        mov     si, none_exist
        call    write_string
.done:
        exit    0

; Each subdirectory of the directory path_text names up to DI ("\" last): its block, then
; those below it. BP = the level; each has its DTA.
list_below:
        cmp     bp, MOST_LEVELS
        jae     .done
        cmp     di, path_text + PATH_ROOM - 14
        jae     .done
        call    first_entry
        jc      .done
.entry:
        call    is_subdirectory
        jne     .next
        mov     byte [directories_seen], 1
        push    di
        call    name_found
        call    list_directory
        mov     byte [di], '\'
        inc     di
        mov     byte [di], 0
        inc     bp
        call    list_below
        dec     bp
        call    set_level_dta
        pop     di
        mov     byte [di], 0
.next:
        dos     DOS_FIND_NEXT
        jnc     .entry
.done:
        ret

; The first entry of the directory up to DI, into this level's DTA; carry set if none. A
; drive that cannot be read ends TREE.
first_entry:
        mov     dx, path_text
        call    find_every_entry
        jnc     .done
        cmp     ax, 18
        je      .none
        cmp     ax, 2
        je      .none
        jmp     drive_error
.none:
        stc
.done:
        ret

; ZF set if this level's DTA holds a subdirectory, not "." or "..".
is_subdirectory:
        call    level_dta
        test    byte [bx + DTA_ATTRIBUTE], ATTR_DIRECTORY
        jz      .not
        cmp     byte [bx + DTA_NAME], '.'
        je      .not
        cmp     al, al
        ret
.not:
        or      bx, bx                  ; DTAs lie above 0: ZF clear
        ret

; The block of the directory path_text names (no "\" last; DI at its end): its path, its
; subdirectories and with /F its files, each list searched at the next level's DTA.
list_directory:
        push    di
        mov     bx, STDOUT
        mov     si, path_heading
        call    write_string
        mov     si, path_text + 2
        call    write_string
        call    write_new_line
        call    write_new_line
        mov     si, subdirectories_heading
        mov     byte [want_directories], 1
        call    list_entries
        cmp     byte [with_files], 0
        je      .done
        mov     bx, STDOUT
        call    write_new_line
        mov     si, files_heading
        mov     byte [want_directories], 0
        call    list_entries
.done:
        pop     di
        ret

; The heading at SI, then the names of the directory path_text names (DI at its end) that
; are subdirectories, or files, as want_directories says: one a line, or "None".
list_entries:
        mov     bx, STDOUT
        call    write_string
        push    di
        mov     byte [di], '\'
        inc     di
        inc     bp
        call    first_entry
        jc      .none_at_all
        xor     cx, cx                  ; names written
.entry:
        call    level_dta
        test    byte [bx + DTA_ATTRIBUTE], ATTR_DIRECTORY
        jz      .a_file
        cmp     byte [bx + DTA_NAME], '.'
        je      .next                   ; "." and ".." are neither
        cmp     byte [want_directories], 1
        jne     .next
        jmp     .write
.a_file:
        cmp     byte [want_directories], 0
        jne     .next
.write:
        mov     bx, STDOUT
        jcxz    .first
        mov     si, name_indent
        call    write_string
.first:
        call    level_dta
        lea     si, [bx + DTA_NAME]
        mov     bx, STDOUT
        call    write_string
        call    write_new_line
        inc     cx
.next:
        dos     DOS_FIND_NEXT
        jnc     .entry
        jcxz    .none
        jmp     .done
.none_at_all:
        xor     cx, cx
.none:
        mov     bx, STDOUT
        mov     si, none
        call    write_string
.done:
        dec     bp
        call    set_level_dta
        pop     di
        mov     byte [di], 0
        ret

drive_error:
        cmp     ax, 3
        jne     .told
        mov     ax, 15                  ; no such drive
.told:
        mov     bx, STDERR
        call    write_dos_error
        call    write_new_line
        exit    1

invalid_here:
        mov     di, invalid_parameter
        call    tell_invalid_word
        exit    1

listing_heading         db      13, 10, "DIRECTORY PATH LISTING", 13, 10, 0
none_exist              db      13, 10, "No sub-directories exist", 13, 10, 0
path_heading            db      13, 10, "Path: ", 0
subdirectories_heading  db      "Sub-directories:  ", 0
files_heading           db      "Files:            ", 0
name_indent             db      "                  ", 0
none                    db      "None", 13, 10, 0
invalid_parameter       db      "Invalid parameter ", 0
every_name              db      "*.*", 0

path_text       db      "C:\", 0
                times PATH_ROOM db 0
with_files      db      0
switch_flags    db      'F'
                dw      with_files
                db      0
directories_seen db     0
want_directories db     0

section .bss
dtas            resb    DTA_SIZE * (MOST_LEVELS + 1)
