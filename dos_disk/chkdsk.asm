; CHKDSK.COM - the report of a disk: its space, what its files and directories take, what is
; free; then the memory DOS has and what is free of it.
;
;       CHKDSK [d:] [/F] [/V]
;
; Each file takes whole clusters of the disk. Hidden and system files count apart from the
; user's files. /V names every directory and file on the way. There is nothing to repair on
; these drives: A: is the system disk, found sound, and C: is a folder of the host, whose own
; file system keeps it; /F says so for C:.
; Exit code 0, or 1 after a bad command line or a drive that cannot be read.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

PATH_ROOM       equ     80
MOST_LEVELS     equ     32
NUMBER_WIDTH    equ     9

        jmp     start

%include "common/print.inc"
%include "common/args.inc"
%include "common/drive_args.inc"
%include "common/walk.inc"

start:
        cld
        dos     DOS_CURRENT_DRIVE
        add     al, 'A'
        mov     [path_text], al
        call    read_command_line
        mov     dl, [path_text]
        sub     dl, 'A' - 1
        dos     DOS_FREE_SPACE
        cmp     ax, 0FFFFh
        je      invalid_drive
        push    dx                      ; the clusters the disk has
        mul     cx                      ; bytes a cluster
        mov     [cluster_bytes], ax
        pop     ax
        mul     word [cluster_bytes]
        mov     [total_space], ax
        mov     [total_space + 2], dx
        mov     ax, bx                  ; the clusters free
        mul     word [cluster_bytes]
        mov     [free_space], ax
        mov     [free_space + 2], dx
        cmp     byte [repair], 0
        je      .walk
        cmp     byte [path_text], 'C'
        jne     .walk
        mov     bx, STDOUT
        mov     si, no_repairs
        call    write_string
.walk:
        xor     bp, bp
        mov     di, path_text + 3
        call    walk_directory
        call    write_report
        exit    0

; Counts what the directory path_text names up to DI ("\" last) holds, and below it.
walk_directory:
        cmp     bp, MOST_LEVELS
        jae     .done
        cmp     di, path_text + PATH_ROOM - 14
        jae     .done
        mov     dx, path_text
        call    find_every_entry
        jc      .done
.entry:
        call    level_dta
        cmp     byte [bx + DTA_NAME], '.'
        je      .next
        push    di
        call    name_found
        call    count_entry
        call    level_dta
        test    byte [bx + DTA_ATTRIBUTE], ATTR_DIRECTORY
        jz      .counted
        mov     byte [di], '\'
        inc     di
        mov     byte [di], 0
        inc     bp
        call    walk_directory
        dec     bp
        call    set_level_dta
.counted:
        pop     di
        mov     byte [di], 0
.next:
        dos     DOS_FIND_NEXT
        jnc     .entry
.done:
        ret

; The entry in this level's DTA, whose path path_text holds: named with /V, and counted.
count_entry:
        cmp     byte [verbose], 0
        je      .count
        push    bx
        mov     bx, STDOUT
        mov     si, path_text
        call    write_string
        call    write_new_line
        pop     bx
.count:
        mov     si, directories
        mov     ax, [cluster_bytes]     ; a directory takes its cluster
        xor     dx, dx
        test    byte [bx + DTA_ATTRIBUTE], ATTR_DIRECTORY
        jnz     .add
        mov     si, user_files
        test    byte [bx + DTA_ATTRIBUTE], ATTR_HIDDEN | ATTR_SYSTEM
        jz      .size
        mov     si, hidden_files
.size:
        ; The size rounded up to whole clusters.
        mov     ax, [bx + DTA_SIZE_FIELD]
        mov     dx, [bx + DTA_SIZE_FIELD + 2]
        mov     cx, [cluster_bytes]
        dec     cx
        add     ax, cx
        adc     dx, 0
        inc     cx
        push    ax
        mov     ax, dx
        xor     dx, dx
        div     cx
        mov     bx, ax                  ; the high word of the cluster count
        pop     ax
        div     cx
        ; BX:AX clusters; at most 65535 on a disk DOS 3.30 has.
        mul     cx
.add:
        add     [si + 2], ax            ; a tally: count (word), then bytes (dword)
        adc     [si + 4], dx
        inc     word [si]
        ret

write_report:
        mov     bx, STDOUT
        call    write_new_line
        mov     si, total_space
        mov     di, total_text
        call    write_bytes_line
        mov     si, hidden_files
        mov     di, hidden_text
        call    write_tally
        mov     si, directories
        mov     di, directories_text
        call    write_tally
        mov     si, user_files
        mov     di, user_files_text
        call    write_tally
        mov     si, free_space
        mov     di, available_text
        call    write_bytes_line
        call    write_new_line
        ; The memory: what the BIOS counts, and what is free from this program's PSP up.
        int     12h
        mov     cx, 1024
        mul     cx
        mov     [memory_total], ax
        mov     [memory_total + 2], dx
        mov     si, memory_total
        mov     di, memory_text
        call    write_bytes_line
        mov     ax, [PSP_MEMORY_TOP]
        mov     cx, cs
        sub     ax, cx
        mov     cx, 16
        mul     cx
        mov     [memory_free], ax
        mov     [memory_free + 2], dx
        mov     si, memory_free
        mov     di, free_text
        jmp     write_bytes_line

; "    NNNNN" then the text at DI, for the dword at SI.
write_bytes_line:
        mov     ax, [si]
        mov     dx, [si + 2]
        mov     cx, NUMBER_WIDTH
        call    write_decimal_padded
        mov     si, di
        call    write_string
        ret

; "    NNNNN bytes in N <text at DI>" for the tally at SI, if it counted anything.
write_tally:
        cmp     word [si], 0
        je      .done
        push    si
        add     si, 2
        mov     ax, [si]
        mov     dx, [si + 2]
        mov     cx, NUMBER_WIDTH
        call    write_decimal_padded
        mov     si, bytes_in
        call    write_string
        pop     si
        mov     ax, [si]
        xor     dx, dx
        call    write_decimal
        mov     si, di
        call    write_string
.done:
        ret

invalid_drive:
        mov     bx, STDERR
        mov     si, invalid_drive_text
        call    write_string
        exit    1

invalid_here:
        mov     di, invalid_parameter
        call    tell_invalid_word
        exit    1

total_text              db      " bytes total disk space", 13, 10, 0
bytes_in                db      " bytes in ", 0
hidden_text             db      " hidden files", 13, 10, 0
directories_text        db      " directories", 13, 10, 0
user_files_text         db      " user files", 13, 10, 0
available_text          db      " bytes available on disk", 13, 10, 0
memory_text             db      " bytes total memory", 13, 10, 0
free_text               db      " bytes free", 13, 10, 0
no_repairs              db      "Drive C: is a folder of the host: CHKDSK repairs nothing there", 13, 10, 0
invalid_drive_text      db      "Invalid drive specification", 13, 10, 0
invalid_parameter       db      "Invalid parameter ", 0
every_name              db      "*.*", 0

path_text       db      "C:\", 0
                times PATH_ROOM db 0
repair          db      0
verbose         db      0
switch_flags    db      'F'
                dw      repair
                db      'V'
                dw      verbose
                db      0
; Tallies: a count, then the bytes.
hidden_files    dw      0, 0, 0
directories     dw      0, 0, 0
user_files      dw      0, 0, 0

section .bss
cluster_bytes   resw    1
total_space     resd    1
free_space      resd    1
memory_total    resd    1
memory_free     resd    1
dtas            resb    DTA_SIZE * (MOST_LEVELS + 1)
