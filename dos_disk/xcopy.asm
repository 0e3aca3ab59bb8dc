; XCOPY.COM - copies files, and with /S the directories below them, reading as many files into
; memory as fit before writing any, so that a run between two diskettes swaps them seldom.
;
;       XCOPY source [target] [/A] [/M] [/D:date] [/P] [/S] [/E] [/V] [/W]
;
; The source is a directory (all its files) or a name with wildcards; the target a directory, a
; file name (wildcards take the source's characters) or, when left out, the current directory. A
; target that does not exist and does not end in "\" is asked about: a file or a directory. Hidden
; and system files are not copied. /A copies only files with the archive bit, /M too and clears
; it on the source; /D:date only files of that date or later (in the country's order); /P asks
; for each file; /S goes into subdirectories, making on the target those that have files to
; copy, /E all of them; /V turns DOS's verify on while it copies; /W waits for a key first. A
; copy keeps its source's date and time.
; Exit code 0 when files were copied, 1 when none was, 2 after Ctrl-C, 4 after a bad command
; line, too little memory or a full disk, 5 after a write the target refused. A file not
; wholly written is deleted.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

PATH_ROOM       equ     80
MOST_LEVELS     equ     32
MOST_QUEUED     equ     256
CHUNK           equ     8000h           ; the bytes one read or write moves at most
CHUNK_PARAGRAPHS equ    CHUNK >> 4
PROGRAM_PARAGRAPHS equ  1000h           ; the whole 64 KB segment: code, tables and stack
FCB_ROOM        equ     37

; A queued part of a file: its paths, its stamp, where its bytes are in memory and how many.
; A file larger than memory is written in several parts; only the first creates the target
; and only the last finishes it.
ENTRY_SOURCE    equ     0
ENTRY_TARGET    equ     PATH_ROOM
ENTRY_TIME      equ     2 * PATH_ROOM
ENTRY_DATE      equ     ENTRY_TIME + 2
ENTRY_SEGMENT   equ     ENTRY_TIME + 4
ENTRY_LENGTH    equ     ENTRY_TIME + 6  ; dword
ENTRY_PARTS     equ     ENTRY_TIME + 10
ENTRY_SIZE      equ     ENTRY_TIME + 12
PART_FIRST      equ     1
PART_LAST       equ     2

        jmp     start

%include "common/print.inc"
%include "common/args.inc"
%include "common/errors.inc"
%include "common/walk.inc"

start:
        cld
        dos     DOS_GET_VERIFY
        mov     [verify_was], al
        call    read_command_line
        cmp     byte [source_word], 0
        je      too_few
        mov     si, source_word
        call    check_drive
        mov     si, target_word
        call    check_drive
        mov     dx, ctrl_c
        mov     ax, (DOS_SET_VECTOR << 8) | 23h
        int     21h
        call    allocate_buffer
        cmp     byte [switch_v], 0
        je      .verify_set
        mov     ax, (DOS_SET_VERIFY << 8) | 1
        int     21h
.verify_set:
        cmp     byte [switch_w], 0
        je      .no_wait
        mov     bx, STDOUT
        mov     si, press_any_key
        call    write_string
        dos     DOS_READ_KEY
        call    write_new_line
.no_wait:
        call    split_source
        call    resolve_target
        call    check_cycle
        mov     bx, STDOUT
        mov     si, reading
        call    write_string
        xor     bp, bp
        mov     di, [source_end]
        call    walk
        call    write_queued
        cmp     byte [found_any], 0
        jne     .found
        mov     ax, 2
        mov     bx, STDERR
        call    write_dos_error
        call    write_new_line
.found:
        call    tell_count
        xor     al, al
        cmp     word [files_copied], 0
        jne     quit
        inc     al
        jmp     quit

; Ends with exit code AL, DOS's verify setting as it was.
quit:
        push    ax
        mov     al, [verify_was]
        dos     DOS_SET_VERIFY
        pop     ax
        dos     DOS_EXIT

; Ctrl-C: the file being written is deleted, not left half-written.
ctrl_c:
        push    cs
        pop     ds
        mov     bx, [target_handle]
        test    bx, bx
        jz      .quit
        call    delete_target
.quit:
        mov     al, 2
        jmp     quit

; The two names, upper case, and the switches, anywhere on the line.
read_command_line:
        mov     si, PSP_TAIL
.next:
        call    skip_blanks
        cmp     al, 13
        je      .done
        cmp     al, '/'
        je      .switch
        mov     di, source_word
        cmp     byte [di], 0
        je      .copy
        mov     di, target_word
        cmp     byte [di], 0
        jne     too_many
.copy:
        mov     cx, PATH_ROOM - 14
.copy_next:
        lodsb
        call    ends_word
        je      .copied
        call    upper_case
        jcxz    .copy_next
        stosb
        dec     cx
        jmp     .copy_next
.copied:
        dec     si
        mov     byte [di], 0
        jmp     .next
.switch:
        mov     al, [si + 1]
        call    upper_case
        cmp     al, 'D'
        jne     .letter
        cmp     byte [si + 2], ':'
        jne     .letter
        add     si, 3
        call    read_date
        jmp     .next
.letter:
        call    read_switch
        jc      invalid_switch
        mov     di, switch_letters
        mov     cx, SWITCH_COUNT
        repne   scasb
        jne     invalid_switch
        mov     byte [di + switches - switch_letters - 1], 1
        jmp     .next
.done:
        ret

; The date at SI, in the country's order with "-", "/" or "." between, as a directory entry's
; date word in since_date. The year may be two digits (80-99 the 1900s, else the 2000s).
read_date:
        mov     di, date_fields
        call    read_date_field
        call    read_date_separator
        call    read_date_field
        call    read_date_separator
        call    read_date_field
        mov     al, [si]
        call    ends_word
        jne     invalid_date
        push    si
        mov     dx, country_info
        mov     ax, DOS_COUNTRY << 8
        int     21h
        pop     si
        ; The fields' places, month, day and year, for date formats 0 (USA), 1 (Europe) and 2 (Japan).
        mov     bx, [country_info]
        cmp     bx, 2
        jbe     .known
        xor     bx, bx
.known:
        imul    bx, bx, 3
        add     bx, field_orders
        call    date_field
        mov     cx, ax                  ; the month
        call    date_field
        mov     dx, ax                  ; the day
        call    date_field              ; the year
        cmp     ax, 100
        jae     .full_year
        add     ax, 1900
        cmp     ax, 1980
        jae     .full_year
        add     ax, 100
.full_year:
        cmp     ax, 1980
        jb      invalid_date
        cmp     ax, 2099
        ja      invalid_date
        cmp     cx, 1
        jb      invalid_date
        cmp     cx, 12
        ja      invalid_date
        cmp     dx, 1
        jb      invalid_date
        mov     bx, cx
        mov     bl, [month_days + bx - 1]
        xor     bh, bh
        test    al, 3                   ; every fourth year from 1980 to 2099 is a leap year
        jnz     .month_known
        cmp     cx, 2
        jne     .month_known
        inc     bx
.month_known:
        cmp     dx, bx
        ja      invalid_date
        sub     ax, 1980
        shl     ax, 9
        shl     cx, 5
        or      ax, cx
        or      ax, dx
        mov     [since_date], ax
        mov     byte [date_given], 1
        ret

; AX = the field whose offset is at BX; BX to the next.
date_field:
        mov     al, [bx]
        inc     bx
        cbw
        mov     di, ax
        mov     ax, [date_fields + di]
        ret

; Up to four digits at SI as the word at DI; DI to the next field.
read_date_field:
        xor     ax, ax
        mov     cx, 4
.digit:
        mov     bl, [si]
        sub     bl, '0'
        cmp     bl, 9
        ja      .end
        imul    ax, ax, 10
        xor     bh, bh
        add     ax, bx
        inc     si
        loop    .digit
.end:
        cmp     cx, 4
        je      invalid_date            ; no digit
        stosw
        ret

read_date_separator:
        lodsb
        cmp     al, '-'
        je      .done
        cmp     al, '/'
        je      .done
        cmp     al, '.'
        jne     invalid_date
.done:
        ret

; A word at SI with a drive letter names a drive DOS has.
check_drive:
        cmp     byte [si], 0
        je      .done
        mov     di, name_fcb
        mov     ax, DOS_PARSE_NAME << 8
        int     21h
        cmp     al, 0FFh
        jne     .done
        mov     ax, 15
        jmp     initial_error
.done:
        ret

; The largest block of memory DOS has left, for the files' bytes.
allocate_buffer:
        mov     bx, PROGRAM_PARAGRAPHS
        dos     DOS_RESIZE              ; ES = our PSP
        mov     bx, 0FFFFh
        dos     DOS_ALLOCATE            ; fails, telling the largest block in BX
        test    bx, bx
        jz      .none
        dos     DOS_ALLOCATE
        jc      .none
        mov     [buffer_start], ax
        mov     [buffer_next], ax
        add     ax, bx
        mov     [buffer_end], ax
        ret
.none:
        mov     si, insufficient_memory
        jmp     initial_message

; The source's directory in source_path up to source_end, the files' pattern in pattern: a
; name that is a directory, or ends in "\" or ":", stands for all its files.
split_source:
        mov     si, source_word
        mov     di, source_path
        call    append
        call    last_component          ; BX
        mov     [source_end], di
        mov     si, every_name
        cmp     bx, di
        je      .pattern                ; "DIR\", "D:"
        call    has_wildcard
        jc      .name
        mov     dx, source_path
        mov     ax, DOS_ATTRIBUTES << 8
        int     21h
        jnc     .attributes
        cmp     ax, 3
        jbe     .name                   ; not there: the walk tells which
        mov     bx, STDOUT              ; a drive that failed is not asked about a second time
        mov     si, reading
        call    write_string
        jmp     initial_error
.attributes:
        test    cl, ATTR_DIRECTORY
        jnz     .pattern
.name:
        mov     [source_end], bx
        mov     si, bx
.pattern:
        mov     di, pattern
        jmp     append

; The target's directory in target_path up to target_end, and the template its files' names
; are made from, 11 characters as an FCB holds them ("?" takes the source name's character).
resolve_target:
        mov     di, template
        mov     cx, 11
        mov     al, '?'
        rep     stosb
        mov     si, target_word
        mov     di, target_path
        call    append
        mov     [target_end], di
        cmp     byte [target_word], 0
        je      .done                   ; the current directory
        call    last_component          ; BX
        cmp     bx, di
        je      .done                   ; "DIR\", "D:"
        call    has_wildcard
        jnc     .exists
.file:
        mov     [target_end], bx
        mov     si, bx
        mov     di, name_fcb
        call    parse_name
        mov     si, name_fcb + 1
        mov     di, template
        mov     cx, 11
        rep     movsb
.done:
        ret
.exists:
        mov     dx, target_path
        mov     ax, DOS_ATTRIBUTES << 8
        int     21h
        jc      .missing
        test    cl, ATTR_DIRECTORY
        jnz     .done
        jmp     .file
.missing:
        cmp     ax, 2
        je      .ask
        cmp     ax, 3
        jne     initial_error
.ask:
        call    ask_file_or_directory
        cmp     al, 'D'
        je      .done
        mov     di, [target_end]
        call    last_component
        jmp     .file

; "Does NAME specify a file name ..." until F or D: the letter in AL.
ask_file_or_directory:
        mov     bx, STDOUT
        mov     si, does_text
        call    write_string
        mov     si, target_word
        call    write_string
        mov     si, specify_text
        call    write_string
        mov     si, file_or_directory
        jmp     ask_letter

; BX = the start of the last component of the path in target_path or source_path that ends at
; DI: past its last "\" or ":".
last_component:
        mov     bx, di
.back:
        mov     al, [bx - 1]
        test    al, al                  ; the zero before the path
        jz      .done
        cmp     al, '\'
        je      .done
        cmp     al, ':'
        je      .done
        dec     bx
        jmp     .back
.done:
        ret

; Carry set if the name at BX holds "*" or "?".
has_wildcard:
        push    bx
.next:
        mov     al, [bx]
        inc     bx
        cmp     al, '*'
        je      .wild
        cmp     al, '?'
        je      .wild
        test    al, al
        jnz     .next
        pop     bx
        clc
        ret
.wild:
        pop     bx
        stc
        ret

; The name at SI into the FCB at DI: drive, 8 and 3 characters, "*" spread into "?".
parse_name:
        mov     ax, DOS_PARSE_NAME << 8
        int     21h
        ret

; A copy into itself would go on for ever, or overwrite what it reads: with /S the target may
; not be the source's directory or below it; without, not the directory itself with the same
; names.
check_cycle:
        mov     si, source_path
        mov     bx, [source_end]
        mov     di, source_true
        call    true_directory
        mov     si, target_path
        mov     bx, [target_end]
        mov     di, target_true
        call    true_directory
        mov     si, source_true
        mov     di, target_true
        cmp     byte [si], 0
        je      .apart                  ; DOS had no name for it
.compare:
        lodsb
        test    al, al
        jz      .source_ended
        cmp     al, [di]
        jne     .apart
        inc     di
        jmp     .compare
.source_ended:
        mov     al, [di]
        test    al, al
        jz      .same
        cmp     byte [si - 2], '\'      ; the root holds every directory of its drive
        je      .below
        cmp     al, '\'
        jne     .apart
.below:
        cmp     byte [switch_s], 0
        jne     .cyclic
.apart:
        ret
.same:
        cmp     byte [switch_s], 0
        jne     .cyclic
        mov     di, template
        mov     al, '?'
        mov     cx, 11
        repe    scasb
        jne     .apart                  ; the names change
        mov     si, onto_itself
        jmp     initial_message
.cyclic:
        mov     si, cyclic_copy
        jmp     initial_message

; DOS's full name of the directory whose text runs from SI to BX, into DI: a trailing "\" is
; dropped but for a root; "" and "D:" are the current directory.
true_directory:
        push    di
        mov     di, scratch_path
.copy:
        cmp     si, bx
        je      .copied
        movsb
        jmp     .copy
.copied:
        cmp     di, scratch_path
        je      .current
        mov     al, [di - 1]
        cmp     al, ':'
        je      .current
        cmp     al, '\'
        jne     .ended
        cmp     di, scratch_path + 1
        je      .ended                  ; "\"
        cmp     byte [di - 2], ':'
        je      .ended                  ; "D:\"
        dec     di
        jmp     .ended
.current:
        mov     al, '.'
        stosb
.ended:
        mov     byte [di], 0
        pop     di
        mov     si, scratch_path
        dos     DOS_TRUE_NAME
        jnc     .done
        mov     byte [di], 0            ; no name: no cycle told
.done:
        ret

; A "\" at DI unless the path there is empty or ends in one or in ":"; DI past it.
separate:
        mov     al, [di - 1]
        test    al, al
        jz      .done
        cmp     al, '\'
        je      .done
        cmp     al, ':'
        je      .done
        mov     byte [di], '\'
        inc     di
.done:
        mov     byte [di], 0
        ret

; The directory of source_path up to DI, and with /S those below it, into the target's one up
; to target_end. BP = the level; each has its DTA.
walk:
        cmp     bp, MOST_LEVELS
        jae     .too_deep
        cmp     di, source_path + PATH_ROOM - 14
        jae     .too_deep
        cmp     word [target_end], target_path + PATH_ROOM - 14
        jae     .too_deep
        cmp     byte [switch_e], 0
        je      .made
        cmp     byte [switch_s], 0
        je      .made
        call    make_target_directory
.made:
        call    separate
        push    di
        call    set_level_dta
        mov     si, pattern
        call    append
        mov     dx, source_path
        xor     cx, cx
        dos     DOS_FIND_FIRST
        jc      .no_files
.file:
        pop     di
        push    di
        call    name_found
        call    take_file
        dos     DOS_FIND_NEXT
        jnc     .file
        jmp     .subdirectories
.no_files:
        cmp     ax, 2
        je      .subdirectories
        cmp     ax, 18
        je      .subdirectories
        test    bp, bp
        jz      initial_error           ; the source cannot be read
.subdirectories:
        cmp     byte [switch_s], 0
        je      .done
        call    set_level_dta
        pop     di
        push    di
        mov     si, every_name
        call    append
        mov     dx, source_path
        mov     cx, ATTR_DIRECTORY
        dos     DOS_FIND_FIRST
        jc      .done
.subdirectory:
        call    level_dta
        test    byte [bx + DTA_ATTRIBUTE], ATTR_DIRECTORY
        jz      .next
        cmp     byte [bx + DTA_NAME], '.'
        je      .next
        pop     di
        push    di
        call    name_found
        push    word [target_end]
        push    di
        mov     di, [target_end]
        call    separate
        call    level_dta
        lea     si, [bx + DTA_NAME]
        call    append
        mov     [target_end], di
        pop     di
        inc     bp
        call    walk
        dec     bp
        pop     word [target_end]
        call    set_level_dta
.next:
        dos     DOS_FIND_NEXT
        jnc     .subdirectory
.done:
        pop     di
.too_deep:
        ret

; /E: the target's directory up to target_end made, and those it is in.
make_target_directory:
        push    di
        mov     di, [target_end]
        call    separate
        mov     word [di], 'X'          ; a name for make_parents to stop before
        mov     si, target_path
        call    make_parents
        mov     di, [target_end]
        mov     byte [di], 0
        pop     di
        ret

; Each directory the path at SI goes through, made; one that is there already stays.
make_parents:
        mov     di, si
.next:
        mov     al, [di]
        test    al, al
        jz      .done
        cmp     al, '\'
        jne     .on
        cmp     di, si
        je      .on                     ; the root
        cmp     byte [di - 1], ':'
        je      .on                     ; "D:\"
        mov     byte [di], 0
        mov     dx, si
        dos     DOS_MAKE_DIRECTORY
        mov     byte [di], '\'
.on:
        inc     di
        jmp     .next
.done:
        ret

; The file found at this level, named by source_path: chosen by the switches, listed or asked
; about, then read.
take_file:
        mov     byte [found_any], 1
        call    level_dta
        mov     al, [switch_a]
        or      al, [switch_m]
        jz      .archive_done
        test    byte [bx + DTA_ATTRIBUTE], ATTR_ARCHIVE
        jz      .skip
.archive_done:
        cmp     byte [date_given], 0
        je      .date_done
        mov     ax, [bx + DTA_DATE_FIELD]
        cmp     ax, [since_date]
        jb      .skip
.date_done:
        mov     bx, STDOUT
        mov     si, source_path
        call    write_string
        cmp     byte [switch_p], 0
        je      .listed
        mov     si, yes_no
        call    write_string
        mov     si, yes_no_letters
        call    ask_letter
        cmp     al, 'Y'
        jne     .skip
        jmp     .take
.listed:
        call    write_new_line
.take:
        call    name_target
        jmp     read_file
.skip:
        ret

; Keys read until one of the letters at SI, which is echoed with a new line and left in AL.
; Ctrl-C ends XCOPY.
ask_letter:
        mov     bx, STDOUT
.key:
        dos     DOS_READ_KEY
        call    upper_case
        mov     di, si
.letter:
        cmp     byte [di], 0
        je      .key
        cmp     al, [di]
        je      .answered
        inc     di
        jmp     .letter
.answered:
        call    write_byte
        jmp     write_new_line

; target_path completed with the name the template makes of the found file's.
name_target:
        mov     di, [target_end]
        call    separate
        push    di
        call    level_dta
        lea     si, [bx + DTA_NAME]
        mov     di, name_fcb
        call    parse_name
        pop     di
        xor     bx, bx
.character:
        mov     al, [template + bx]
        cmp     al, '?'
        jne     .kept
        mov     al, [name_fcb + 1 + bx]
.kept:
        cmp     bx, 8
        jne     .put
        cmp     al, ' '
        je      .ended                  ; no extension
        mov     byte [di], '.'
        inc     di
.put:
        cmp     al, ' '
        je      .blank
        stosb
.blank:
        inc     bx
        cmp     bx, 11
        jb      .character
.ended:
        mov     byte [di], 0
        ret

; The file source_path names read into memory, as much as fits; what does not fit follows
; once the files before it are written.
read_file:
        mov     dx, source_path
        mov     ax, DOS_OPEN << 8
        int     21h
        jnc     .opened
        mov     bx, STDERR
        call    write_dos_error
        jmp     write_new_line
.opened:
        mov     [source_handle], ax
        mov     byte [parts], PART_FIRST
        cmp     word [queued], MOST_QUEUED
        jb      .part
        call    write_queued
.part:
        mov     ax, [buffer_next]
        cmp     ax, [buffer_end]
        jb      .room
        call    write_queued
.room:
        call    queue_entry             ; SI
.chunk:
        mov     cx, [buffer_end]
        sub     cx, [buffer_next]
        jz      .memory_full
        cmp     cx, CHUNK_PARAGRAPHS
        jbe     .fits
        mov     cx, CHUNK_PARAGRAPHS
.fits:
        shl     cx, 4
        mov     bx, [source_handle]
        xor     dx, dx
        push    ds
        mov     ds, [buffer_next]
        dos     DOS_READ
        pop     ds
        jc      .ended                  ; a read error ends the file as DOS's COPY ends it
        add     [si + ENTRY_LENGTH], ax
        adc     word [si + ENTRY_LENGTH + 2], 0
        mov     dx, ax
        add     dx, 15
        shr     dx, 4
        add     [buffer_next], dx
        cmp     ax, cx
        je      .chunk
.ended:
        or      byte [si + ENTRY_PARTS], PART_LAST
        mov     bx, [source_handle]
        dos     DOS_CLOSE
        ret
.memory_full:
        call    write_queued
        mov     byte [parts], 0
        jmp     .room

; SI = a new entry for the file source_path names, to target_path, its bytes to come at
; buffer_next.
queue_entry:
        mov     ax, [queued]
        inc     word [queued]
        mov     bx, ENTRY_SIZE
        mul     bx
        add     ax, queue
        push    ax
        mov     di, ax
        mov     si, source_path
        call    append
        pop     si
        lea     di, [si + ENTRY_TARGET]
        push    si
        mov     si, target_path
        call    append
        pop     si
        call    level_dta
        mov     ax, [bx + DTA_TIME_FIELD]
        mov     [si + ENTRY_TIME], ax
        mov     ax, [bx + DTA_DATE_FIELD]
        mov     [si + ENTRY_DATE], ax
        mov     ax, [buffer_next]
        mov     [si + ENTRY_SEGMENT], ax
        xor     ax, ax
        mov     [si + ENTRY_LENGTH], ax
        mov     [si + ENTRY_LENGTH + 2], ax
        mov     al, [parts]
        mov     [si + ENTRY_PARTS], al
        ret

; Every queued part written to its target; memory and the queue empty again.
write_queued:
        pusha
        mov     si, queue
.entry:
        cmp     word [queued], 0
        je      .done
        dec     word [queued]
        mov     [current_entry], si
        test    byte [si + ENTRY_PARTS], PART_FIRST
        jz      .created
        call    create_target
.created:
        call    write_part
        test    byte [si + ENTRY_PARTS], PART_LAST
        jz      .next
        call    finish_target
.next:
        add     si, ENTRY_SIZE
        jmp     .entry
.done:
        mov     ax, [buffer_start]
        mov     [buffer_next], ax
        popa
        ret

; The target of entry SI created, and the directories it is in when they are not there.
create_target:
        lea     dx, [si + ENTRY_TARGET]
        xor     cx, cx
        dos     DOS_CREATE
        jnc     .created
        cmp     ax, 3
        jne     .failed
        push    si
        lea     si, [si + ENTRY_TARGET]
        call    make_parents
        pop     si
        lea     dx, [si + ENTRY_TARGET]
        xor     cx, cx
        dos     DOS_CREATE
        jc      .failed
.created:
        mov     [target_handle], ax
        ret
.failed:
        mov     si, creation_error
        mov     al, 5
        jmp     write_error

; The bytes of entry SI to the target, a chunk at a time.
write_part:
        mov     ax, [si + ENTRY_SEGMENT]
        mov     [write_segment], ax
        mov     ax, [si + ENTRY_LENGTH]
        mov     dx, [si + ENTRY_LENGTH + 2]
.chunk:
        mov     cx, CHUNK
        test    dx, dx
        jnz     .write
        cmp     ax, cx
        jae     .write
        mov     cx, ax
        jcxz    .done                   ; writing no bytes would cut the file there
.write:
        push    ax
        push    dx
        mov     bx, [target_handle]
        xor     dx, dx
        push    ds
        mov     ds, [write_segment]
        dos     DOS_WRITE
        pop     ds
        jc      .failed
        cmp     ax, cx
        jne     .disk_full
        pop     dx
        pop     ax
        add     word [write_segment], CHUNK_PARAGRAPHS
        sub     ax, cx
        sbb     dx, 0
        jmp     .chunk
.done:
        ret
.failed:
        push    ax
        call    delete_target
        pop     ax
        mov     bx, STDERR
        call    write_dos_error
        call    write_new_line
        mov     al, 5
        jmp     tell_count_and_quit
.disk_full:
        call    delete_target
        mov     si, insufficient_space
        mov     al, 4
        jmp     write_error

; The target of entry SI given its source's stamp and closed; with /M the source's archive bit
; cleared.
finish_target:
        mov     bx, [target_handle]
        mov     cx, [si + ENTRY_TIME]
        mov     dx, [si + ENTRY_DATE]
        mov     ax, (DOS_FILE_STAMP << 8) | 1
        int     21h
        dos     DOS_CLOSE
        mov     word [target_handle], 0
        inc     word [files_copied]
        cmp     byte [switch_m], 0
        je      .done
        lea     dx, [si + ENTRY_SOURCE]
        mov     ax, DOS_ATTRIBUTES << 8
        int     21h
        jc      .done
        and     cx, ATTR_READ_ONLY | ATTR_HIDDEN | ATTR_SYSTEM
        mov     ax, (DOS_ATTRIBUTES << 8) | 1
        int     21h
.done:
        ret

; The open target of the current entry closed and deleted.
delete_target:
        mov     bx, [target_handle]
        dos     DOS_CLOSE
        mov     word [target_handle], 0
        mov     si, [current_entry]
        lea     dx, [si + ENTRY_TARGET]
        dos     DOS_DELETE
        ret

; "        n File(s) copied".
tell_count:
        mov     bx, STDOUT
        mov     ax, [files_copied]
        xor     dx, dx
        mov     cx, 9
        call    write_decimal_padded
        mov     si, files_copied_text
        jmp     write_string

; The message at SI on standard error, then the count, then exit code AL.
write_error:
        mov     bx, STDERR
        call    write_string
tell_count_and_quit:
        push    ax
        call    tell_count
        pop     ax
        jmp     quit

; DOS error AX on standard error, exit code 4.
initial_error:
        mov     bx, STDERR
        call    write_dos_error
        call    write_new_line
        mov     al, 4
        jmp     quit

too_few:
too_many:
        mov     si, invalid_count
        jmp     initial_message

invalid_switch:
        mov     si, invalid_switch_text
        jmp     initial_message

invalid_date:
        mov     si, invalid_date_text
; The message at SI on standard error, exit code 4.
initial_message:
        mov     bx, STDERR
        call    write_string
        mov     al, 4
        jmp     quit

switch_letters          db      "AMPSEVW"
SWITCH_COUNT            equ     $ - switch_letters
switches:
switch_a                db      0
switch_m                db      0
switch_p                db      0
switch_s                db      0
switch_e                db      0
switch_v                db      0
switch_w                db      0

; Where month, day and year stand among the three fields, as byte offsets, by date format.
field_orders            db      0, 2, 4,  2, 0, 4,  2, 4, 0
month_days              db      31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31

press_any_key           db      "Press any key to begin copying file(s)", 0
reading                 db      "Reading source file(s)...", 13, 10, 0
does_text               db      "Does ", 0
specify_text            db      " specify a file name", 13, 10
                        db      "or directory name on the target", 13, 10
                        db      "(F = file, D = directory)?", 0
file_or_directory       db      "FD", 0
yes_no                  db      " (Y/N)?", 0
yes_no_letters          db      "YN", 0
files_copied_text       db      " File(s) copied", 13, 10, 0
invalid_count           db      "Invalid number of parameters", 13, 10, 0
invalid_switch_text     db      "Invalid switch", 13, 10, 0
invalid_date_text       db      "Invalid date", 13, 10, 0
insufficient_memory     db      "Insufficient memory", 13, 10, 0
insufficient_space      db      "Insufficient disk space", 13, 10, 0
creation_error          db      "File creation error", 13, 10, 0
cyclic_copy             db      "Cannot perform a cyclic copy", 13, 10, 0
onto_itself             db      "File cannot be copied onto itself", 13, 10, 0
every_name              db      "*.*", 0

found_any       db      0
date_given      db      0
files_copied    dw      0
queued          dw      0
target_handle   dw      0
source_word     times PATH_ROOM db 0
target_word     times PATH_ROOM db 0
; Each path has a zero before it: where separate and last_component see its start.
                db      0
source_path     times PATH_ROOM db 0
                db      0
target_path     times PATH_ROOM db 0

section .bss
verify_was      resb    1
since_date      resw    1
date_fields     resw    3
country_info    resb    34
source_end      resw    1
target_end      resw    1
source_handle   resw    1
current_entry   resw    1
parts           resb    1
buffer_start    resw    1
buffer_next     resw    1
buffer_end      resw    1
write_segment   resw    1
pattern         resb    PATH_ROOM
template        resb    11
name_fcb        resb    FCB_ROOM
scratch_path    resb    PATH_ROOM
source_true     resb    PATH_ROOM
target_true     resb    PATH_ROOM
dtas            resb    DTA_SIZE * (MOST_LEVELS + 1)
queue           resb    ENTRY_SIZE * MOST_QUEUED
