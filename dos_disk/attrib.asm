; ATTRIB.COM - shows or changes the read-only and archive attributes of files.
;
;       ATTRIB [+R|-R] [+A|-A] [d:][path]name [/S]
;
; The name may hold wildcards; hidden and system files match too, directories do not. With no
; change asked for, each file's line shows A and R where it has them, then its full path. /S
; goes on into every subdirectory of the name's directory. A file whose attributes cannot be
; set is told on standard error and the others go on.
; Exit code 0, or 1 after a bad command line, no file found, or a file left unchanged.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

PATH_ROOM       equ     128
MOST_LEVELS     equ     32

        jmp     start

%include "common/print.inc"
%include "common/args.inc"
%include "common/errors.inc"
%include "common/walk.inc"

start:
        cld
        call    read_command_line
        call    split_name
        xor     bp, bp                  ; the level of the search, 0 at the name's directory
        mov     di, [path_end]
        call    attrib_directory
        cmp     byte [found_any], 0
        jne     .done
        mov     ax, 2                   ; nothing matched anywhere
        mov     bx, STDERR
        call    write_dos_error
        call    write_new_line
        mov     byte [exit_code], 1
.done:
        mov     al, [exit_code]
        dos     DOS_EXIT

; The changes, /S and the one name.
read_command_line:
        mov     si, PSP_TAIL
.next:
        call    skip_blanks
        cmp     al, 13
        je      .done
        cmp     al, '+'
        je      .change
        cmp     al, '-'
        je      .change
        cmp     al, '/'
        je      .switch
        cmp     byte [name_given], 0
        jne     too_many
        mov     di, name_text
.copy:
        lodsb
        call    ends_word
        je      .copied
        cmp     di, name_text + PATH_ROOM - 16
        jae     .copy
        stosb
        jmp     .copy
.copied:
        dec     si
        mov     byte [di], 0
        mov     byte [name_given], 1
        jmp     .next
.switch:
        call    read_switch
        jc      invalid_here
        cmp     al, 'S'
        jne     .invalid_switch
        mov     byte [subdirectories], 1
        jmp     .next
.invalid_switch:
        sub     si, 2
        jmp     invalid_here
.change:
        ; "+R": the sign, the letter, then the word's end.
        mov     al, [si + 2]
        call    ends_word
        jne     invalid_here
        mov     al, [si + 1]
        call    upper_case
        mov     ah, ATTR_READ_ONLY
        cmp     al, 'R'
        je      .bit
        mov     ah, ATTR_ARCHIVE
        cmp     al, 'A'
        jne     invalid_here
.bit:
        or      [changes], ah
        cmp     byte [si], '+'
        jne     .clear
        or      [to_set], ah
        jmp     .changed
.clear:
        or      [to_clear], ah
.changed:
        add     si, 2
        jmp     .next
.done:
        cmp     byte [name_given], 0
        je      too_many
        ret

; The name's directory part (through its last "\" or ":") stays in path_text; the rest is the
; pattern matched in each directory.
split_name:
        mov     si, name_text
        mov     di, path_text
        mov     bx, path_text           ; where the pattern starts in the copy
.next:
        lodsb
        stosb
        test    al, al
        jz      .copied
        cmp     al, '\'
        je      .cut
        cmp     al, ':'
        jne     .next
.cut:
        mov     bx, di
        jmp     .next
.copied:
        mov     [path_end], bx
        mov     si, bx
        mov     di, pattern
.pattern:
        lodsb
        stosb
        test    al, al
        jnz     .pattern
        ret

; The files of the directory path_text names up to DI that match the pattern, then with /S its
; subdirectories'. BP = the level; each has its DTA.
attrib_directory:
        cmp     bp, MOST_LEVELS
        jae     .done
        cmp     di, path_text + PATH_ROOM - 13  ; no room for a name and "\"
        jae     .done
        push    di
        call    set_level_dta
        mov     si, pattern
        call    append                  ; the path of the search
        pop     di
        push    di
        mov     dx, path_text
        mov     cx, ATTR_HIDDEN | ATTR_SYSTEM
        dos     DOS_FIND_FIRST
        pop     di
        jc      .no_files
.file:
        push    di
        call    name_found
        call    attrib_file
        pop     di
        dos     DOS_FIND_NEXT
        jnc     .file
        jmp     .subdirectories
.no_files:
        cmp     ax, 2
        je      .subdirectories
        cmp     ax, 18
        je      .subdirectories
        call    tell_path_error          ; a path, a drive or a disk that cannot be read
        ret
.subdirectories:
        cmp     byte [subdirectories], 0
        je      .done
        mov     dx, path_text
        call    find_every_entry
        jc      .done
.subdirectory:
        call    level_dta
        test    byte [bx + DTA_ATTRIBUTE], ATTR_DIRECTORY
        jz      .next_subdirectory
        cmp     byte [bx + DTA_NAME], '.'
        je      .next_subdirectory
        push    di
        call    name_found
        mov     byte [di], '\'
        inc     di
        inc     bp
        call    attrib_directory
        dec     bp
        call    set_level_dta
        pop     di
.next_subdirectory:
        dos     DOS_FIND_NEXT
        jnc     .subdirectory
.done:
        ret

; The file path_text names: its attributes changed, or its line shown.
attrib_file:
        mov     byte [found_any], 1
        mov     dx, path_text
        mov     ax, DOS_ATTRIBUTES << 8
        int     21h
        jc      tell_file_error
        cmp     byte [changes], 0
        je      show_file
        mov     al, [to_clear]
        not     al
        and     cl, al
        or      cl, [to_set]
        and     cx, ATTR_READ_ONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE
        mov     ax, (DOS_ATTRIBUTES << 8) | 1
        int     21h
        jc      tell_file_error
        ret

; "A    R     C:\PATH\NAME" for attributes CX.
show_file:
        mov     bx, STDOUT
        mov     al, ' '
        test    cl, ATTR_ARCHIVE
        jz      .archive
        mov     al, 'A'
.archive:
        call    write_byte
        mov     si, four_blanks
        call    write_string
        mov     al, ' '
        test    cl, ATTR_READ_ONLY
        jz      .read_only
        mov     al, 'R'
.read_only:
        call    write_byte
        mov     si, five_blanks
        call    write_string
        call    write_full_path
        call    write_new_line
        ret

; The full path of path_text, as DOS names it, to handle BX.
write_full_path:
        push    es
        push    ds
        pop     es
        mov     si, path_text
        mov     di, full_path
        dos     DOS_TRUE_NAME
        pop     es
        mov     si, full_path
        jnc     .write
        mov     si, path_text
.write:
        jmp     write_string

; DOS error AX for the file path_text names, on standard error: the others go on.
tell_file_error:
        mov     bx, STDERR
        call    write_dos_error
        mov     si, separator
        call    write_string
        call    write_full_path
        call    write_new_line
        mov     byte [exit_code], 1
        ret

; DOS error AX for a search of path_text, on standard error.
tell_path_error:
        mov     byte [found_any], 1     ; told already: not "File not found" as well
        mov     bx, STDERR
        call    write_dos_error
        call    write_new_line
        mov     byte [exit_code], 1
        ret

too_many:
        mov     si, invalid_count
        mov     bx, STDERR
        call    write_string
        exit    1

invalid_here:
        mov     di, invalid_parameter
        call    tell_invalid_word
        exit    1

invalid_count           db      "Invalid number of parameters", 13, 10, 0
invalid_parameter       db      "Invalid parameter ", 0
every_name              db      "*.*", 0
four_blanks             db      "    ", 0
five_blanks             db      "     ", 0
separator               db      " - ", 0

changes         db      0
to_set          db      0
to_clear        db      0
subdirectories  db      0
name_given      db      0
found_any       db      0
exit_code       db      0

section .bss
path_end        resw    1
name_text       resb    PATH_ROOM
path_text       resb    PATH_ROOM + 16
pattern         resb    PATH_ROOM
full_path       resb    PATH_ROOM
dtas            resb    DTA_SIZE * MOST_LEVELS
