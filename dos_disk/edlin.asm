; EDLIN.COM - the line editor.
;
;       EDLIN [d:][path]filename [/B]
;
; The file is read into memory up to three quarters of the memory free; "End of input file"
; says all of it came in, "New file" that there was none. At the "*" prompt a command is line numbers apart by commas
; and a letter, several to a line apart by ";". A line number is n, "." (the current line), "#"
; (the line after the last), or +n or -n from the current line.
;
;       n               edit line n (Enter alone: the next line), its old text the template
;       [n]I            insert before line n until Ctrl-Z or Ctrl-C
;       [n][,m]L        list (by default the 23 lines about the current line)
;       [n][,m]P        page: 23 lines from the one after the current line, the last shown current
;       [n][,m]D        delete
;       [n],[m],tM      move before line t          [n],[m],t[,k]C  copy k times before line t
;       [n][,m][?]Stext search                      [n][,m][?]Rold^Znew  replace
;       [n]T[d:]name    merge a file before line n  [n]W  [n]A  write out, append lines
;       E               end, the old file kept as .BAK
;       Q               quit, after "Abort edit (Y/N)? "
;
; "?" asks "O.K.? " at each line found or changed. Ctrl-V and a character typed stand for its
; control character: ^V[ is Esc. The file's lines go to NAME.$$$, made at the
; start so that a disk that takes no file is known before any editing; E renames it. A failed
; write deletes it and leaves the file as it was. The file written ends with a Ctrl-Z; reading
; stops at one unless /B is given. Commands may come from a file (EDLIN NAME < SCRIPT); one that
; ends before E or Q ends the edit as Q does.
; Exit code 0, or 1 when the file could not be edited or written, or the commands ended first.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

STACK_ROOM      equ     1024
SMALLEST_TEXT   equ     64              ; paragraphs: the least memory to edit in
LINE_ROOM       equ     253             ; the longest line, as 0Ah's buffer of 254 takes it
PAGE_LINES      equ     23
NAME_ROOM       equ     80
MOST_LINE       equ     65529
CTRL_Z          equ     1Ah
CTRL_V          equ     16h
DOS_IO_CONTROL  equ     44h
DEVICE_HANDLE   equ     80h             ; in 4400h's information: a device, not a file

        jmp     start

%include "common/print.inc"
%include "common/args.inc"
%include "common/lines.inc"

start:
        cld
        mov     di, zeroed_start
        mov     cx, zeroed_end - zeroed_start
        xor     al, al
        rep     stosb
        mov     sp, stack_top
        mov     bx, program_end + 15    ; the program keeps its own memory only
        shr     bx, 4
        dos     DOS_RESIZE              ; ES = our PSP
        call    read_command_tail
        call    open_file
        call    make_text_room
        mov     dx, break_handler
        mov     ax, (DOS_SET_VECTOR << 8) | 23h
        int     21h
        call    read_file_text
        mov     word [current], 1
prompt:
        mov     byte [broken], 0
        mov     bx, STDOUT
        mov     al, '*'
        call    write_byte
        mov     dx, command_buffer
        call    read_typed_line
        jc      prompt
        mov     si, command_buffer + 2
        call    skip_blanks
        cmp     al, 13
        jne     .commands
        mov     ax, [current]           ; Enter alone edits the next line
        inc     ax
        call    edit_line
        jmp     prompt
.commands:
        call    run_command
        jc      prompt
        call    skip_blanks
        cmp     al, ';'
        jne     prompt
        inc     si
        jmp     .commands

; ----------------------------------------------------------------------------------------------
; The command line and the files.

; The file's name and /B; the names of its .$$$ and .BAK files beside it.
read_command_tail:
        mov     si, PSP_TAIL
        call    skip_blanks
        cmp     al, 13
        je      .no_name
        cmp     al, '/'
        je      .no_name
        mov     di, file_name
.name:
        lodsb
        call    ends_word
        je      .named
        cmp     di, file_name + NAME_ROOM - 5
        jae     .name
        stosb
        jmp     .name
.named:
        dec     si
        mov     byte [di], 0
.switches:
        call    skip_blanks
        cmp     al, 13
        je      .names_made
        cmp     al, '/'
        jne     .invalid
        call    read_switch
        jc      .invalid
        cmp     al, 'B'
        jne     .invalid
        mov     byte [reader_binary], 1
        jmp     .switches
.invalid:
        mov     si, invalid_parameter
        jmp     fail
.no_name:
        mov     si, name_missing
        jmp     fail
.names_made:
        call    extension_start         ; DI at the "." or the zero
        mov     si, di
        mov     di, backup_extension
        mov     cx, 5
.compare:
        lodsb
        call    upper_case
        scasb
        jne     .not_backup
        loop    .compare
        mov     si, backup_refused
        jmp     fail
.not_backup:
        mov     di, temporary_name
        mov     si, temporary_extension
        call    name_with_extension
        mov     di, backup_name
        mov     si, backup_extension
        jmp     name_with_extension

; DI at the "." that starts the extension of file_name, or at its zero when it has none.
extension_start:
        mov     di, file_name
        xor     dx, dx                  ; the last "." of the last part of the path
.next:
        mov     al, [di]
        test    al, al
        jz      .end
        cmp     al, '\'
        je      .part
        cmp     al, ':'
        je      .part
        cmp     al, '.'
        jne     .step
        mov     dx, di
        jmp     .step
.part:
        xor     dx, dx
.step:
        inc     di
        jmp     .next
.end:
        test    dx, dx
        jz      .done
        mov     di, dx
.done:
        ret

; file_name into DI with the extension at SI (".$$$" and its zero) in place of its own.
name_with_extension:
        push    si
        push    di
        call    extension_start
        mov     cx, di
        sub     cx, file_name
        pop     di
        mov     si, file_name
        rep     movsb
        pop     si
.copy:
        lodsb
        stosb
        test    al, al
        jnz     .copy
        ret

; Opens the file to read, when there is one, and makes the .$$$ file to write.
open_file:
        mov     dx, file_name
        mov     ax, DOS_OPEN << 8       ; reading
        int     21h
        jnc     .opened
        cmp     ax, 2                   ; not found: a new file
        jne     .invalid
        xor     bx, bx
        call    start_reading
        mov     byte [reader_ended], 1  ; nothing to read
        mov     byte [new_file], 1
        jmp     .create
.opened:
        mov     [input_handle], ax
        mov     bx, ax
        call    start_reading
        mov     dx, file_name
        mov     ax, DOS_ATTRIBUTES << 8 ; get
        int     21h
        jc      .create
        test    cl, ATTR_READ_ONLY
        jz      .create
        mov     si, read_only
        jmp     fail
.invalid:
        mov     si, invalid_name
        jmp     fail
.create:
        mov     dx, temporary_name
        xor     cx, cx
        dos     DOS_CREATE
        jc      .no_room
        mov     [output_handle], ax
        ret
.no_room:
        mov     si, no_directory_room
        jmp     fail

; The text's segment: all the memory free. The file's text may fill three quarters of it as it
; is read; the rest is for editing.
make_text_room:
        mov     bx, 0FFFFh
        dos     DOS_ALLOCATE            ; fails, with the largest block in BX
        cmp     bx, SMALLEST_TEXT
        jb      .short
        mov     si, bx
        dos     DOS_ALLOCATE
        jc      .short
        mov     [text_segment], ax
        mov     ax, si
        mov     cx, 16
        mul     cx
        mov     [text_room], ax
        mov     [text_room + 2], dx
        mov     cx, ax                  ; a quarter of it
        mov     bx, dx
        shr     bx, 1
        rcr     cx, 1
        shr     bx, 1
        rcr     cx, 1
        mov     [quarter], cx
        mov     [quarter + 2], bx
        sub     ax, cx
        sbb     dx, bx
        mov     [read_limit], ax
        mov     [read_limit + 2], dx
        jmp     forget_place
.short:
        mov     si, insufficient_memory
        jmp     fail

; Lines of the file up to the read limit; "New file" when there is none.
read_file_text:
        mov     si, new_file_text
        cmp     byte [new_file], 0
        jne     write_message
        xor     cx, cx
        ; falls through

; Lines of the file at the text's end until it ends or the text would pass read_limit bytes,
; or CX lines when CX is not 0 (then up to all the memory); "End of input file" once it has
; ended.
append_lines:
        mov     ax, [read_limit]
        mov     dx, [read_limit + 2]
        jcxz    .limit_known
        mov     ax, [text_room]
        mov     dx, [text_room + 2]
.limit_known:
        mov     [append_limit], ax
        mov     [append_limit + 2], dx
.next:
        cmp     byte [line_held], 0
        jne     .held
        push    cx
        mov     di, held_line
        mov     cx, LINE_ROOM
        call    read_line
        mov     [held_length], cx
        pop     cx
        jc      .ended
        mov     byte [line_held], 1
.held:
        mov     ax, [text_end]
        mov     dx, [text_end + 2]
        add     ax, [held_length]
        adc     dx, 0
        add     ax, 2
        adc     dx, 0
        cmp     dx, [append_limit + 2]
        ja      .done
        jb      .fits
        cmp     ax, [append_limit]
        ja      .done
.fits:
        push    cx
        mov     ax, [line_count]
        inc     ax
        mov     si, held_line
        mov     cx, [held_length]
        call    insert_line
        pop     cx
        jc      .done
        mov     byte [line_held], 0
        jcxz    .next
        loop    .next
        ret
.ended:
        mov     si, input_ended
        jmp     write_message
.done:
        ret

; Writes the first CX lines of the text to the .$$$ file and takes them out; line 1 is then
; the current line.
write_first_lines:
        mov     [lines_taken], cx
        mov     ax, cx
        inc     ax
        call    line_offset
        mov     [move_count], ax
        mov     [move_count + 2], dx
        push    ax
        push    dx
        xor     ax, ax
        mov     [move_from], ax
        mov     [move_from + 2], ax
.next:
        call    move_chunk
        jcxz    .written
        mov     ax, [move_from]
        mov     dx, [move_from + 2]
        call    text_pointer
        mov     dx, di
        push    ds
        push    es
        pop     ds
        call    write_output
        pop     ds
        call    moved_chunk
        jmp     .next
.written:
        push    ds
        pop     es
        pop     bx
        pop     cx
        xor     ax, ax
        xor     dx, dx
        call    close_room
        mov     ax, [lines_taken]
        sub     [line_count], ax
        mov     word [current], 1
        ret

; Writes CX bytes at DS:DX to the .$$$ file; a failed or short write ends the edit there.
; Keeps CX.
write_output:
        jcxz    .done
        mov     bx, [cs:output_handle]
        dos     DOS_WRITE
        jc      disk_full
        cmp     ax, cx
        jne     disk_full
.done:
        ret

; The .$$$ file deleted, and the file on the disk left as it was.
disk_full:
        push    cs
        pop     ds
        mov     si, disk_full_text
        jmp     fail

drop_output:
        mov     bx, [output_handle]
        dos     DOS_CLOSE
        mov     dx, temporary_name
        dos     DOS_DELETE
        ret

; ----------------------------------------------------------------------------------------------
; The text: its lines from the start of the text segment on, text_end bytes, each ended by CR
; LF. A place in it is a 32-bit offset (DX:AX), for the text may pass 64 KB; each access goes
; through a pointer whose offset part is below 16, good for the 64 KB after it.

; ES:DI = the text's byte at DX:AX. Keeps every other register.
text_pointer:
        push    ax
        push    dx
        mov     di, ax
        and     di, 15
        shr     ax, 4
        shl     dx, 12
        or      ax, dx
        add     ax, [cs:text_segment]
        mov     es, ax
        pop     dx
        pop     ax
        ret

; The place of a line found last, where the next search for a line after it starts: line 1 at
; the text's start again once the text changes. Keeps every register.
forget_place:
        mov     word [known_line], 1
        mov     word [known_offset], 0
        mov     word [known_offset + 2], 0
        ret

; DX:AX = where line AX starts (past the last line: the text's end). Keeps BX and SI.
line_offset:
        cmp     ax, [line_count]
        jbe     .search
        mov     ax, [text_end]
        mov     dx, [text_end + 2]
        ret
.search:
        mov     cx, ax
        cmp     ax, [known_line]
        jae     .from_known
        call    forget_place
.from_known:
        sub     cx, [known_line]        ; the lines to pass
        mov     [known_line], ax
        mov     ax, [known_offset]
        mov     dx, [known_offset + 2]
        jcxz    .found
.next:
        push    cx
        call    pass_line
        pop     cx
        loop    .next
.found:
        mov     [known_offset], ax
        mov     [known_offset + 2], dx
        ret

; DX:AX past the line at DX:AX, its LF. Keeps every register but CX.
pass_line:
        push    es
        push    di
        push    ax
        call    text_pointer
        mov     al, 10
        mov     cx, 0FFF0h              ; more than a line takes
        repne   scasb
        pop     ax
        mov     cx, di
        mov     di, ax
        and     di, 15
        sub     cx, di
        add     ax, cx
        adc     dx, 0
        pop     di
        pop     es
        ret

; DX:AX = where line AX starts, CX = its bytes with its CR LF. Keeps BX and SI.
line_extent:
        call    line_offset
        push    ax
        push    dx
        call    pass_line
        mov     cx, ax
        pop     dx
        pop     ax
        sub     cx, ax                  ; the low words differ by the line's bytes
        ret

; CX = the bytes of the next piece of a copy: move_count's, up to 0FFF0h.
move_chunk:
        mov     cx, 0FFF0h
        cmp     word [move_count + 2], 0
        jne     .done
        cmp     [move_count], cx
        jae     .done
        mov     cx, [move_count]
.done:
        ret

; A piece of CX bytes of a copy done: move_from and move_to after it, move_count less it.
moved_chunk:
        add     [move_from], cx
        adc     word [move_from + 2], 0
        add     [move_to], cx
        adc     word [move_to + 2], 0
        sub     [move_count], cx
        sbb     word [move_count + 2], 0
        ret

; The move_count bytes of the text at move_from copied to move_to, first byte first: for a
; move down, or between places apart. Keeps every register.
copy_forward:
        pusha
        push    es
.next:
        call    move_chunk
        jcxz    .done
        call    chunk_pointers
        push    cx
        push    ds
        mov     ds, bx
        rep     movsb
        pop     ds
        pop     cx
        call    moved_chunk
        jmp     .next
.done:
        pop     es
        popa
        ret

; The move_count bytes of the text before move_from copied to before move_to, last byte first:
; for a move up. Keeps every register.
copy_backward:
        pusha
        push    es
.next:
        call    move_chunk
        jcxz    .done
        sub     [move_from], cx
        sbb     word [move_from + 2], 0
        sub     [move_to], cx
        sbb     word [move_to + 2], 0
        call    chunk_pointers
        dec     cx
        add     si, cx
        add     di, cx
        inc     cx
        push    cx
        push    ds
        mov     ds, bx
        std
        rep     movsb
        cld
        pop     ds
        pop     cx
        sub     [move_count], cx
        sbb     word [move_count + 2], 0
        jmp     .next
.done:
        pop     es
        popa
        ret

; BX:SI = the text at move_from, ES:DI at move_to. Keeps CX.
chunk_pointers:
        mov     ax, [move_from]
        mov     dx, [move_from + 2]
        call    text_pointer
        mov     si, di
        mov     bx, es
        mov     ax, [move_to]
        mov     dx, [move_to + 2]
        jmp     text_pointer

; Moves the text from DX:AX on up by BX:CX bytes; carry set, nothing moved, when it has no room.
; Keeps every register.
open_room:
        pusha
        mov     si, [text_end]
        mov     di, [text_end + 2]
        add     si, cx
        adc     di, bx
        jc      .full
        cmp     di, [text_room + 2]
        ja      .full
        jb      .fits
        cmp     si, [text_room]
        ja      .full
.fits:
        mov     cx, [text_end]
        mov     bx, [text_end + 2]
        mov     [move_from], cx
        mov     [move_from + 2], bx
        sub     cx, ax
        sbb     bx, dx
        mov     [move_count], cx
        mov     [move_count + 2], bx
        mov     [move_to], si
        mov     [move_to + 2], di
        mov     [text_end], si
        mov     [text_end + 2], di
        call    copy_backward
        call    forget_place
        popa
        clc
        ret
.full:
        popa
        stc
        ret

; Takes the BX:CX bytes at DX:AX out of the text. Keeps every register.
close_room:
        pusha
        mov     [move_to], ax
        mov     [move_to + 2], dx
        add     ax, cx
        adc     dx, bx
        mov     [move_from], ax
        mov     [move_from + 2], dx
        sub     [text_end], cx
        sbb     [text_end + 2], bx
        mov     cx, [text_end]
        mov     bx, [text_end + 2]
        sub     cx, [move_to]
        sbb     bx, [move_to + 2]
        mov     [move_count], cx
        mov     [move_count + 2], bx
        call    copy_forward
        call    forget_place
        popa
        ret

; Line AX into line_text without its CR LF, its length in line_length.
fetch_line:
        call    line_extent
        sub     cx, 2
        mov     [line_length], cx
        call    text_pointer
        push    ds
        push    es
        pop     ds
        mov     si, di
        push    cs
        pop     es
        mov     di, line_text
        rep     movsb
        pop     ds
        ret

; The CX bytes at SI put in the text as line AX, before the line that was AX; carry set,
; nothing changed, when the text has no room.
insert_line:
        push    cx
        call    line_offset
        pop     cx
        push    cx
        add     cx, 2
        xor     bx, bx
        call    open_room
        pop     cx
        jc      .done
        call    text_pointer
        rep     movsb
        mov     ax, 0A0Dh
        stosw
        push    ds
        pop     es
        inc     word [line_count]
        clc
.done:
        ret

; Takes lines AX to BX out of the text. Keeps AX and BX.
delete_lines:
        push    ax
        push    bx
        call    line_offset             ; where the first starts
        mov     [delete_at], ax
        mov     [delete_at + 2], dx
        mov     ax, bx
        inc     ax
        call    line_offset             ; past the last
        mov     cx, ax
        mov     bx, dx
        mov     ax, [delete_at]
        mov     dx, [delete_at + 2]
        sub     cx, ax
        sbb     bx, dx
        call    close_room
        pop     bx
        pop     ax
        mov     cx, bx
        sub     cx, ax
        inc     cx
        sub     [line_count], cx
        ret

; Line AX becomes the CX bytes at SI; carry set, the line as it was, when the text has no room.
replace_line:
        push    ax
        push    cx
        call    line_extent             ; the old line's bytes
        mov     di, cx
        pop     cx
        pop     ax
        mov     bx, [text_end]
        mov     dx, [text_end + 2]
        sub     bx, di
        sbb     dx, 0
        add     bx, cx
        adc     dx, 0
        add     bx, 2
        adc     dx, 0
        cmp     dx, [text_room + 2]
        ja      .full
        jb      .fits
        cmp     bx, [text_room]
        ja      .full
.fits:
        push    cx
        mov     bx, ax
        call    delete_lines
        pop     cx
        jmp     insert_line
.full:
        stc
        ret

; ----------------------------------------------------------------------------------------------
; What is typed.

; A line typed into the buffer at DX through 0Ah, what the buffer holds the template; the LF
; after its CR. Carry set when Ctrl-C broke it off (DOS has ended its row then). Standard input
; redirected from a file that has ended gives no more lines: the edit ends there as Q ends it.
read_typed_line:
        mov     bx, dx
        mov     byte [bx], LINE_ROOM + 1
        dos     DOS_READ_LINE
        cmp     byte [broken], 0
        jne     .broken
        mov     bx, STDOUT
        mov     al, 10
        call    write_byte
        mov     bx, dx
        cmp     byte [bx + 1], 0
        jne     .typed
        mov     ax, DOS_IO_CONTROL << 8 ; the handle's information
        xor     bx, bx
        int     21h
        test    dl, DEVICE_HANDLE
        jnz     .typed
        mov     ax, (DOS_IO_CONTROL << 8) | 6   ; input status: AL = 0 at a file's end
        int     21h
        test    al, al
        jnz     .typed
        call    drop_output
        exit    1
.typed:
        call    control_characters
        clc
        ret
.broken:
        stc
        ret

; Ctrl-V and a character typed stand for that character's control character (^V[ is Esc): the
; line in the 0Ah buffer at DX with each pair made one, its count and CR after it.
control_characters:
        mov     si, dx
        add     si, 2
        mov     di, si
        mov     cl, [si - 1]
        xor     ch, ch
        jcxz    .done
.next:
        lodsb
        cmp     al, CTRL_V
        jne     .keep
        cmp     cx, 1
        je      .keep                   ; the last character: itself
        dec     cx
        lodsb
        and     al, 1Fh
.keep:
        stosb
        loop    .next
.done:
        mov     byte [di], 13
        mov     bx, dx
        sub     di, bx
        sub     di, 2
        mov     ax, di
        mov     [bx + 1], al
        ret

; The key typed after the question at SI, in upper case (0 after a Ctrl-C); CR LF after it.
ask:
        mov     bx, STDOUT
        call    write_string
        dos     DOS_READ_ECHO
        push    ax
        call    write_new_line
        pop     ax
        cmp     byte [broken], 0
        je      .key
        xor     al, al
.key:
        jmp     upper_case

; "O.K.? ", answered by Y or Enter: ZF set.
ask_ok:
        mov     si, ok_question
        call    ask
        cmp     al, 13
        je      .done
        cmp     al, 'Y'
.done:
        ret

; Ctrl-C: noted, and the program goes on; the command that was running ends at its next look.
break_handler:
        mov     byte [cs:broken], 1
        clc
        retf    2

; ----------------------------------------------------------------------------------------------
; Commands. Each is entered with SI past its letter; it returns with carry clear and SI at what
; follows it, or with carry set when the rest of the line is not to run (an error told, or a
; command that took the line's rest).

run_command:
        call    read_line_numbers
        jc      entry_error
        call    skip_blanks
        mov     byte [asking], 0
        cmp     al, '?'
        jne     .letter
        mov     byte [asking], 1
        inc     si
        call    skip_blanks
.letter:
        call    upper_case
        mov     di, command_table
.find:
        cmp     byte [di], 0
        je      .no_letter
        cmp     al, [di]
        je      .found
        add     di, 3
        jmp     .find
.found:
        inc     si
        jmp     word [di + 1]
.no_letter:
        cmp     byte [asking], 0
        jne     entry_error
        cmp     al, ';'
        je      .edit
        cmp     al, 13
        jne     entry_error
.edit:
        cmp     byte [number_count], 1  ; a line number alone edits it
        jne     entry_error
        mov     cl, 0
        call    number_given
        jz      .nothing
        call    edit_line
.nothing:
        clc
        ret

command_table:
        db      'A'
        dw      append_command
        db      'C'
        dw      copy_command
        db      'D'
        dw      delete_command
        db      'E'
        dw      end_command
        db      'I'
        dw      insert_command
        db      'L'
        dw      list_command
        db      'M'
        dw      move_command
        db      'P'
        dw      page_command
        db      'Q'
        dw      quit_command
        db      'R'
        dw      replace_command
        db      'S'
        dw      search_command
        db      'T'
        dw      transfer_command
        db      'W'
        dw      write_command
        db      0

entry_error:
        mov     si, entry_error_text
told:
        call    write_message
        stc
        ret

; The line numbers before a command, up to four apart by commas: `numbers` holds them,
; number_count how many places there were, numbers_given a bit for each one given. Carry set
; for a number that is no line number.
read_line_numbers:
        mov     byte [number_count], 0
        mov     byte [numbers_given], 0
.next:
        call    skip_blanks
        call    read_line_number
        jc      .done
        test    ax, ax
        jz      .placed
        mov     cl, [number_count]
        mov     ch, 1
        shl     ch, cl
        or      [numbers_given], ch
        mov     bl, cl
        xor     bh, bh
        shl     bx, 1
        mov     [numbers + bx], ax
.placed:
        inc     byte [number_count]
        call    skip_blanks
        cmp     al, ','
        jne     .ok
        cmp     byte [number_count], 4
        je      .bad
        inc     si
        jmp     .next
.ok:
        clc
.done:
        ret
.bad:
        stc
        ret

; The line number at SI into AX, SI past it; AX = 0 when none stands there. Carry set for one
; out of range.
read_line_number:
        mov     al, [si]
        cmp     al, '.'
        je      .current
        cmp     al, '#'
        je      .after_last
        cmp     al, '+'
        je      .forward
        cmp     al, '-'
        je      .back
        call    read_decimal
        jc      .bad
        jcxz    .none
        test    ax, ax
        jz      .bad
        jmp     .given
.current:
        inc     si
        mov     ax, [current]
        jmp     .given
.after_last:
        inc     si
        mov     ax, [line_count]
        inc     ax
        jmp     .given
.forward:
        inc     si
        call    read_decimal
        jc      .bad
        jcxz    .bad
        add     ax, [current]
        jc      .bad
        jmp     .given
.back:
        inc     si
        call    read_decimal
        jc      .bad
        jcxz    .bad
        mov     dx, [current]
        sub     dx, ax
        ja      .back_known
        mov     dx, 1                   ; no further back than line 1
.back_known:
        mov     ax, dx
.given:
        cmp     ax, MOST_LINE
        ja      .bad
        clc
        ret
.none:
        xor     ax, ax
        clc
        ret
.bad:
        stc
        ret

; The decimal digits at SI into AX, SI past them, CX = how many; carry set when the number
; passes 65535.
read_decimal:
        xor     ax, ax
        xor     cx, cx
.next:
        mov     bl, [si]
        sub     bl, '0'
        cmp     bl, 9
        ja      .end
        inc     si
        inc     cx
        mov     dx, 10
        mul     dx
        jc      .over
        xor     bh, bh
        add     ax, bx
        jc      .over
        jmp     .next
.end:
        clc
        ret
.over:
        stc
        ret

; Line number place CL: AX = the number given there, ZF set when none was.
number_given:
        mov     bl, cl
        xor     bh, bh
        shl     bx, 1
        mov     ax, [numbers + bx]
        mov     bl, 1
        shl     bl, cl
        test    [numbers_given], bl
        ret

; The end of a command that takes nothing after its letter; carry set, told, when something
; else stands there or it was asked with "?".
command_ends:
        call    skip_blanks
        cmp     al, ';'
        je      .ok
        cmp     al, 13
        jne     entry_error
.ok:
        cmp     byte [asking], 0
        jne     entry_error
        clc
        ret

; AX = the first line of a range (by default the current line + BX), DX = its last (by default
; the first when CX = 0, the text's last line when CX = 1), no further than the text's last.
; Carry set, told, when the first comes after the last or more than two numbers stand there.
read_range:
        cmp     byte [number_count], 2
        ja      entry_error
        mov     [range_default], cx
        mov     ax, [current]
        add     ax, bx
        mov     [range_first], ax
        mov     cl, 0
        call    number_given
        jz      .first_known
        mov     [range_first], ax
.first_known:
        mov     ax, [range_first]
        cmp     word [range_default], 0
        je      .last_default
        mov     ax, [line_count]
.last_default:
        mov     [range_last], ax
        mov     cl, 1
        call    number_given
        jz      .last_known
        mov     [range_last], ax
.last_known:
        mov     ax, [range_first]
        mov     dx, [range_last]
        cmp     ax, dx
        ja      entry_error
        cmp     dx, [line_count]
        jbe     .inside
        mov     dx, [line_count]        ; none past the text's end
.inside:
        clc
        ret

; Line AX edited: shown, then typed again with its old text as the template; Enter alone (or
; Ctrl-C) leaves it as it was. A line past the last is not there to edit.
edit_line:
        cmp     ax, [line_count]
        ja      .done
        mov     [current], ax
        push    si
        push    ax
        call    fetch_line
        mov     ax, [current]
        call    show_line
        mov     ax, [current]
        call    write_line_label
        mov     cx, [line_length]
        mov     [edit_buffer + 1], cl
        mov     si, line_text
        mov     di, edit_buffer + 2
        rep     movsb
        mov     byte [di], 13
        mov     dx, edit_buffer
        call    read_typed_line
        pop     ax
        jc      .kept
        mov     cl, [edit_buffer + 1]
        xor     ch, ch
        jcxz    .kept
        mov     si, edit_buffer + 2
        call    replace_line
        jnc     .kept
        mov     si, insufficient_memory
        call    write_message
.kept:
        pop     si
.done:
        ret

; AX = the line the command's one number names (none: the current one), no further than one
; past the last, where I and T put their lines; DX = one past the last.
insertion_point:
        mov     cl, 0
        call    number_given
        jnz     .given
        mov     ax, [current]
.given:
        mov     dx, [line_count]
        inc     dx
        cmp     ax, dx
        jbe     .done
        mov     ax, dx
.done:
        ret

; [n]I: the lines typed go in before line n, until a line with a Ctrl-Z (its text before the
; Ctrl-Z the last) or Ctrl-C; the line after them is then the current line.
insert_command:
        call    command_ends
        jc      .done
        cmp     byte [number_count], 1
        ja      entry_error
        call    insertion_point
        mov     [current], ax
        push    si
.next:
        mov     ax, [current]
        call    write_line_label
        mov     dx, insert_buffer
        call    read_typed_line
        jc      .ended
        mov     si, insert_buffer + 2
        mov     cl, [insert_buffer + 1]
        xor     ch, ch
        mov     bx, cx
        mov     di, si
        mov     al, CTRL_Z
        jcxz    .whole
        repne   scasb
        jne     .whole
        mov     cx, di                  ; the text before the Ctrl-Z
        sub     cx, si
        dec     cx
        jcxz    .ended
        call    insert_typed
        jmp     .ended
.whole:
        mov     cx, bx
        call    insert_typed
        jnc     .next
.ended:
        pop     si
        clc
.done:
        ret

; The CX bytes at SI in as the current line, which the line after it becomes; carry set, told,
; when the text has no room.
insert_typed:
        mov     ax, [current]
        call    insert_line
        jc      .full
        inc     word [current]
        ret
.full:
        mov     si, insufficient_memory
        jmp     told

; [n][,m]L: lines n to m, by default the 23 about the current line; the current line stays.
list_command:
        call    command_ends
        jc      .done
        mov     ax, [current]
        cmp     ax, PAGE_LINES / 2 + 1
        jae     .back
        mov     ax, PAGE_LINES / 2 + 1
.back:
        sub     ax, PAGE_LINES / 2      ; 11 lines back, or line 1
        sub     ax, [current]
        mov     bx, ax
        call    read_page_range
        jc      .done
        call    show_lines
        clc
.done:
        ret

; [n][,m]P: a page from the line after the current one (from line 1 while line 1 is current);
; the last line shown becomes the current one.
page_command:
        call    command_ends
        jc      .done
        xor     bx, bx
        cmp     word [current], 1
        je      .first_known
        inc     bx
.first_known:
        call    read_page_range
        jc      .done
        cmp     ax, dx
        ja      .shown
        mov     [current], dx
        call    show_lines
.shown:
        clc
.done:
        ret

; The range of L and P: the first line as read_range gives it from BX, the last 22 lines on
; unless given, and none past the text's end.
read_page_range:
        xor     cx, cx
        call    read_range
        jc      .done
        push    ax
        mov     cl, 1
        call    number_given
        pop     ax
        jnz     .last_known
        mov     dx, ax
        add     dx, PAGE_LINES - 1
        jnc     .last_known
        mov     dx, 0FFFFh
.last_known:
        cmp     dx, [line_count]
        jbe     .fits
        mov     dx, [line_count]
.fits:
        clc
.done:
        ret

; Shows lines AX to DX (none when AX is past DX); a Ctrl-C stops it.
show_lines:
        push    si
.next:
        cmp     ax, dx
        ja      .done
        cmp     byte [broken], 0
        jne     .done
        push    ax
        push    dx
        push    ax
        call    fetch_line
        pop     ax
        call    show_line
        pop     dx
        pop     ax
        inc     ax
        jmp     .next
.done:
        pop     si
        ret

; [n][,m]D: the lines go; the line after them becomes the current one.
delete_command:
        call    command_ends
        jc      .done
        xor     bx, bx
        xor     cx, cx
        call    read_range
        jc      .done
        mov     [current], ax
        cmp     ax, [line_count]
        ja      .gone
        mov     bx, dx
        push    si
        call    delete_lines
        pop     si
.gone:
        clc
.done:
        ret

; [n],[m],tM and [n],[m],t[,k]C: the block of lines n to m (the current line by default) moved,
; or copied k times, before line t, which may not lie inside it. The block's first line where it
; went becomes the current one.
move_command:
        mov     byte [copying], 0
        mov     word [copies], 1
        cmp     byte [number_count], 3
        jb      destination_missing
        ja      entry_error
        jmp     block_command
copy_command:
        mov     byte [copying], 1
        mov     word [copies], 1
        cmp     byte [number_count], 3
        jb      destination_missing
        mov     cl, 3
        call    number_given
        jz      block_command
        mov     [copies], ax
block_command:
        call    command_ends
        jc      .done
        mov     cl, 2
        call    number_given
        jz      destination_missing
        mov     [target], ax
        mov     ax, [current]
        mov     [range_first], ax
        mov     [range_last], ax
        mov     cl, 0
        call    number_given
        jz      .first_known
        mov     [range_first], ax
.first_known:
        mov     cl, 1
        call    number_given
        jz      .last_known
        mov     [range_last], ax
.last_known:
        mov     ax, [range_first]
        mov     dx, [range_last]
        cmp     ax, dx
        ja      entry_error
        cmp     ax, [line_count]
        ja      entry_error
        cmp     dx, [line_count]
        jbe     .inside
        mov     dx, [line_count]
        mov     [range_last], dx
.inside:
        mov     bx, [target]
        cmp     bx, ax
        jbe     .target_fits
        cmp     bx, dx
        jbe     entry_error             ; inside the block
.target_fits:
        mov     cx, [line_count]
        inc     cx
        cmp     bx, cx
        jbe     .target_known
        mov     [target], cx
.target_known:
        push    si
        call    copy_block
        pop     si
        jc      .full
        clc
.done:
        ret
.full:
        mov     si, insufficient_memory
        jmp     told

destination_missing:
        mov     si, destination_missing_text
        jmp     told

; The block of lines range_first to range_last put before line `target`, `copies` times (once
; for a move, then taken from where it was). Carry set, nothing changed, when the text has no
; room for them all.
copy_block:
        mov     ax, [range_first]
        call    line_offset
        mov     [block_start], ax
        mov     [block_start + 2], dx
        mov     ax, [range_last]
        inc     ax
        call    line_offset
        sub     ax, [block_start]
        sbb     dx, [block_start + 2]
        mov     [block_bytes], ax
        mov     [block_bytes + 2], dx
        mov     ax, dx                  ; the bytes of all the copies
        mul     word [copies]
        test    dx, dx
        jnz     .full
        mov     bx, ax
        mov     ax, [block_bytes]
        mul     word [copies]
        add     dx, bx
        jc      .full
        add     ax, [text_end]
        adc     dx, [text_end + 2]
        jc      .full
        cmp     dx, [text_room + 2]
        ja      .full
        jb      .fits
        cmp     ax, [text_room]
        ja      .full
.fits:
        mov     ax, [range_last]
        sub     ax, [range_first]
        inc     ax
        mov     [block_lines], ax
        mov     ax, [target]
        call    line_offset
        mov     [target_start], ax
        mov     [target_start + 2], dx
        mov     ax, [copies]
        mov     [copies_left], ax
.next_copy:
        mov     ax, [target_start]
        mov     dx, [target_start + 2]
        mov     cx, [block_bytes]
        mov     bx, [block_bytes + 2]
        call    open_room
        mov     ax, [block_start]
        mov     dx, [block_start + 2]
        cmp     dx, [target_start + 2]
        ja      .moved
        jb      .source_known
        cmp     ax, [target_start]
        jb      .source_known
.moved:
        add     ax, cx                  ; it moved up with the text after the target
        adc     dx, bx
        mov     [block_start], ax
        mov     [block_start + 2], dx
.source_known:
        mov     [move_from], ax
        mov     [move_from + 2], dx
        mov     ax, [target_start]
        mov     dx, [target_start + 2]
        mov     [move_to], ax
        mov     [move_to + 2], dx
        mov     [move_count], cx
        mov     [move_count + 2], bx
        call    copy_forward
        mov     ax, [block_lines]
        add     [line_count], ax
        dec     word [copies_left]
        jnz     .next_copy
        mov     ax, [target]
        cmp     byte [copying], 0
        jne     .current_known
        mov     ax, [block_start]
        mov     dx, [block_start + 2]
        mov     cx, [block_bytes]
        mov     bx, [block_bytes + 2]
        call    close_room
        mov     ax, [block_lines]
        sub     [line_count], ax
        mov     ax, [target]
        cmp     ax, [range_first]
        jbe     .current_known
        sub     ax, [block_lines]
.current_known:
        mov     [current], ax
        clc
        ret
.full:
        stc
        ret

; [n][,m][?]Stext: the first line from n (the line after the current one) to m (the last) that
; holds the text becomes the current line and is shown; with "?" the search goes on past each
; line not taken. No text: the text searched for last.
search_command:
        call    string_argument
        jcxz    .previous
        mov     [search_length], cx
        mov     di, search_text
        rep     movsb
.previous:
        mov     bx, 1
        mov     cx, 1
        call    read_range
        jc      .done
        cmp     word [search_length], 0
        je      .not_found
.next_line:
        cmp     ax, dx
        ja      .not_found
        cmp     byte [broken], 0
        jne     .ended
        push    ax
        push    dx
        call    fetch_line
        xor     bx, bx
        call    find_text
        pop     dx
        pop     ax
        jc      .step
        mov     [current], ax
        push    ax
        push    dx
        call    show_line
        pop     dx
        pop     ax
        cmp     byte [asking], 0
        je      .ended
        push    ax
        push    dx
        call    ask_ok
        pop     dx
        pop     ax
        je      .ended
        cmp     byte [broken], 0
        jne     .ended
.step:
        inc     ax
        jmp     .next_line
.not_found:
        mov     si, not_found
        call    write_message
.ended:
        stc
.done:
        ret

; [n][,m][?]Rold^Znew: each place of old in lines n (the line after the current one) to m (the
; last) becomes new, and the line is shown as it is then; with "?" each change is kept only if
; answered so. No old text: the text searched for last; no ^Z: the places are taken out. The
; last line found becomes the current one.
replace_command:
        call    string_argument
        jcxz    .strings_known
        mov     bx, cx
        mov     di, si
        mov     al, CTRL_Z
        repne   scasb
        mov     word [replace_length], 0
        mov     cx, bx                  ; no ^Z: all of it is the old text
        jne     .old
        mov     cx, di
        sub     cx, si
        dec     cx                      ; the old text, before the ^Z
        push    cx
        add     bx, si
        mov     cx, bx
        sub     cx, di                  ; the new text, after it
        mov     [replace_length], cx
        push    si
        mov     si, di
        mov     di, replace_text
        rep     movsb
        pop     si
        pop     cx
.old:
        jcxz    .strings_known
        mov     [search_length], cx
        mov     di, search_text
        rep     movsb
.strings_known:
        mov     byte [replaced], 0
        mov     bx, 1
        mov     cx, 1
        call    read_range
        jc      .done
        mov     [range_first], ax
        mov     [range_last], dx
        cmp     word [search_length], 0
        je      .ended
.next_line:
        mov     ax, [range_first]
        cmp     ax, [range_last]
        ja      .ended
        cmp     byte [broken], 0
        jne     .ended
        call    fetch_line
        mov     byte [line_changed], 0
        xor     bx, bx
.next_place:
        call    find_text
        jc      .line_done
        call    change_place
        cmp     word [changed_length], LINE_ROOM
        ja      .too_long
        mov     byte [replaced], 1
        mov     ax, [range_first]
        mov     [current], ax
        push    bx
        mov     si, changed_text
        mov     cx, [changed_length]
        call    show_text_line
        pop     bx
        cmp     byte [asking], 0
        je      .keep
        push    bx
        call    ask_ok
        pop     bx
        je      .keep
        inc     bx                      ; not taken: on past its first character
        cmp     byte [broken], 0
        je      .next_place
        jmp     .line_done
.keep:
        mov     si, changed_text
        mov     di, line_text
        mov     cx, [changed_length]
        mov     [line_length], cx
        rep     movsb
        mov     byte [line_changed], 1
        add     bx, [replace_length]
        jmp     .next_place
.too_long:
        mov     byte [replaced], 1
        mov     si, line_too_long
        call    write_message
        mov     word [range_last], 0    ; no line after this one
.line_done:
        cmp     byte [line_changed], 0
        je      .step
        mov     ax, [range_first]
        mov     si, line_text
        mov     cx, [line_length]
        call    replace_line
        jc      .full
.step:
        inc     word [range_first]
        jmp     .next_line
.full:
        mov     si, insufficient_memory
        call    write_message
        jmp     .told
.ended:
        cmp     byte [replaced], 0
        jne     .told
        mov     si, not_found
        call    write_message
.told:
        stc
.done:
        ret

; line_text with the place of the text searched for at BX made the new text, into changed_text.
; Keeps BX.
change_place:
        mov     si, line_text
        mov     di, changed_text
        mov     cx, bx
        rep     movsb
        mov     si, replace_text
        mov     cx, [replace_length]
        rep     movsb
        lea     si, [line_text + bx]
        add     si, [search_length]
        mov     cx, [line_length]
        sub     cx, bx
        sub     cx, [search_length]
        rep     movsb
        sub     di, changed_text
        mov     [changed_length], di
        ret

; The place of the text searched for in line_text at or after BX: BX = it, carry clear; carry
; set when there is none.
find_text:
        mov     dx, [line_length]
        sub     dx, [search_length]
        jb      .none
.next:
        cmp     bx, dx
        ja      .none
        lea     si, [line_text + bx]
        mov     di, search_text
        mov     cx, [search_length]
        repe    cmpsb
        je      .found
        inc     bx
        jmp     .next
.found:
        clc
        ret
.none:
        stc
        ret

; The text after S, R or T to the line's end: SI at it, CX its length, argument_end its CR.
string_argument:
        mov     di, si
.next:
        cmp     byte [di], 13
        je      .end
        inc     di
        jmp     .next
.end:
        mov     [argument_end], di
        mov     cx, di
        sub     cx, si
        ret

; [n]Tname: the file's lines go in before line n (the current line), the first of them then the
; current line.
transfer_command:
        call    string_argument
        call    skip_blanks
        mov     di, merge_name
.name:
        lodsb
        cmp     al, ' '
        je      .named
        cmp     al, 13
        je      .named
        cmp     di, merge_name + NAME_ROOM - 1
        jae     .name
        stosb
        jmp     .name
.named:
        mov     byte [di], 0
        mov     si, [argument_end]
        cmp     byte [number_count], 1
        ja      entry_error
        call    insertion_point
        mov     [current], ax
        mov     [target], ax
        mov     dx, merge_name
        mov     ax, DOS_OPEN << 8       ; reading
        int     21h
        jc      .not_found
        mov     [merge_handle], ax
        call    save_reader
        mov     bx, [merge_handle]
        call    start_reading
        mov     al, [reader_binary]
        mov     [binary_kept], al
        mov     byte [reader_binary], 0
.next:
        mov     di, merge_line
        mov     cx, LINE_ROOM
        call    read_line
        jc      .merged
        mov     ax, [target]
        mov     si, merge_line
        call    insert_line
        jc      .full
        inc     word [target]
        jmp     .next
.full:
        mov     si, merge_short
        call    write_message
.merged:
        mov     bx, [merge_handle]
        dos     DOS_CLOSE
        mov     al, [binary_kept]
        mov     [reader_binary], al
        call    restore_reader
        stc
        ret
.not_found:
        mov     si, file_not_found
        jmp     told

; The file's reader kept while another file is read, and put back.
save_reader:
        mov     si, reader_state
        mov     di, saved_reader
        mov     cx, reader_state_end - reader_state
        rep     movsb
        ret

restore_reader:
        mov     si, saved_reader
        mov     di, reader_state
        mov     cx, reader_state_end - reader_state
        rep     movsb
        ret

; [n]W: the first n lines written out and taken from memory; by default, lines until the text
; fills no more than a quarter of the memory.
write_command:
        call    command_ends
        jc      .done
        cmp     byte [number_count], 1
        ja      entry_error
        mov     cl, 0
        call    number_given
        jnz     .count_known
        xor     ax, ax
.count_lines:
        cmp     ax, [line_count]
        jae     .count_known
        push    ax
        inc     ax
        call    line_offset
        mov     cx, [text_end]
        mov     bx, [text_end + 2]
        sub     cx, ax
        sbb     bx, dx                  ; what stays after these lines
        pop     ax
        cmp     bx, [quarter + 2]
        ja      .more
        jb      .count_known
        cmp     cx, [quarter]
        jbe     .count_known
.more:
        inc     ax
        jmp     .count_lines
.count_known:
        cmp     ax, [line_count]
        jbe     .write
        mov     ax, [line_count]
.write:
        mov     cx, ax
        jcxz    .written
        push    si
        call    write_first_lines
        pop     si
.written:
        clc
.done:
        ret

; [n]A: n more lines of the file; by default, lines until the text reaches the read limit.
append_command:
        call    command_ends
        jc      .done
        cmp     byte [number_count], 1
        ja      entry_error
        mov     cl, 0
        call    number_given
        jnz     .count_known
        xor     ax, ax
.count_known:
        mov     cx, ax
        push    si
        call    append_lines
        pop     si
        clc
.done:
        ret

; E: the text and the rest of the file written out; the old file kept as .BAK.
end_command:
        call    command_ends
        jc      .done
        mov     cx, [line_count]
        call    write_first_lines
        cmp     byte [line_held], 0
        je      .rest
.line:
        mov     dx, held_line
        mov     cx, [held_length]
        call    write_output
        mov     dx, new_line
        mov     cx, 2
        call    write_output
.rest:
        mov     di, held_line
        mov     cx, LINE_ROOM
        call    read_line
        mov     [held_length], cx
        jnc     .line
        mov     dx, end_of_text
        mov     cx, 1
        call    write_output
        mov     bx, [output_handle]
        dos     DOS_CLOSE
        cmp     byte [new_file], 0
        jne     .rename
        mov     bx, [input_handle]
        dos     DOS_CLOSE
        mov     dx, backup_name
        dos     DOS_DELETE
        mov     dx, file_name
        mov     di, backup_name
        dos     DOS_RENAME
.rename:
        mov     dx, temporary_name
        mov     di, file_name
        dos     DOS_RENAME
        exit    0
.done:
        ret

; Q: "Abort edit (Y/N)? "; Y ends the program, the file as it was.
quit_command:
        call    command_ends
        jc      .done
        mov     si, abort_question
        call    ask
        cmp     al, 'Y'
        jne     .stay
        call    drop_output
        exit    0
.stay:
        stc
.done:
        ret

; ----------------------------------------------------------------------------------------------
; Output.

; "     n:*", the label of line AX as the prompt of a line typed.
write_line_label:
        mov     byte [label_mark], '*'
        jmp     write_label

; Line AX as fetched into line_text: its label, "*" marking the current line, and its text.
show_line:
        mov     si, line_text
        mov     cx, [line_length]
        ; falls through

; Line AX as the CX bytes at SI: its label and its text, control characters as ^ and a
; letter, and CR LF, in two writes.
show_text_line:
        mov     byte [label_mark], ' '
        cmp     ax, [current]
        jne     .marked
        mov     byte [label_mark], '*'
.marked:
        push    cx
        call    write_label
        pop     cx
        mov     di, shown_text
        jcxz    .write
.next:
        lodsb
        cmp     al, ' '
        jae     .plain
        cmp     al, 9
        je      .plain
        mov     byte [di], '^'
        inc     di
        or      al, 40h
.plain:
        stosb
        loop    .next
.write:
        mov     ax, 0A0Dh
        stosw
        mov     cx, di
        mov     dx, shown_text
        sub     cx, dx
        mov     bx, STDOUT
        dos     DOS_WRITE
        ret

; The label of line AX, label_mark after its colon, in one write.
write_label:
        mov     di, label_text + 6
        mov     cx, 10
.digit:
        xor     dx, dx
        div     cx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    ax, ax
        jnz     .digit
.blank:
        cmp     di, label_text
        je      .write
        dec     di
        mov     byte [di], ' '
        jmp     .blank
.write:
        mov     al, [label_mark]
        mov     [label_text + 7], al
        mov     bx, STDOUT
        mov     dx, label_text
        mov     cx, 8
        dos     DOS_WRITE
        ret

; The message at SI, which ends its line, to standard output.
write_message:
        mov     bx, STDOUT
        jmp     write_string

; The message at SI; the program ends with exit code 1, the .$$$ file gone if it was made.
fail:
        call    write_message
        cmp     word [output_handle], 0
        je      .exit
        call    drop_output
.exit:
        exit    1

name_missing            db      "File name must be specified", 13, 10, 0
invalid_parameter       db      "Invalid parameter", 13, 10, 0
invalid_name            db      "Invalid drive or file name", 13, 10, 0
backup_refused          db      "Cannot edit .BAK file--rename file", 13, 10, 0
read_only               db      "File is READ-ONLY", 13, 10, 0
no_directory_room       db      "No room in directory for file", 13, 10, 0
insufficient_memory     db      "Insufficient memory", 13, 10, 0
new_file_text           db      "New file", 13, 10, 0
input_ended             db      "End of input file", 13, 10, 0
entry_error_text        db      "Entry error", 13, 10, 0
not_found               db      "Not found", 13, 10, 0
line_too_long           db      "Line too long", 13, 10, 0
file_not_found          db      "File not found", 13, 10, 0
merge_short             db      "Not enough room to merge the entire file", 13, 10, 0
destination_missing_text db     "Must specify destination line number", 13, 10, 0
disk_full_text          db      "Disk full. Edits lost.", 13, 10, 0
ok_question             db      "O.K.? ", 0
abort_question          db      "Abort edit (Y/N)? ", 0
temporary_extension     db      ".$$$", 0
backup_extension        db      ".BAK", 0
end_of_text             db      CTRL_Z
label_text              db      "      :*"

section .bss
zeroed_start:
input_handle    resw    1
output_handle   resw    1
text_end        resd    1
line_count      resw    1
current         resw    1
search_length   resw    1
replace_length  resw    1
new_file        resb    1
line_held       resb    1
broken          resb    1
label_mark      resb    1
text_segment    resw    1
text_room       resd    1
read_limit      resd    1
quarter         resd    1
append_limit    resd    1
known_line      resw    1
known_offset    resd    1
move_from       resd    1
move_to         resd    1
move_count      resd    1
delete_at       resd    1
copies_left     resw    1
held_length     resw    1
line_length     resw    1
changed_length  resw    1
lines_taken     resw    1
numbers         resw    4
number_count    resb    1
numbers_given   resb    1
asking          resb    1
copying         resb    1
replaced        resb    1
line_changed    resb    1
binary_kept     resb    1
range_default   resw    1
range_first     resw    1
range_last      resw    1
target          resw    1
copies          resw    1
block_start     resd    1
block_bytes     resd    1
block_lines     resw    1
target_start    resd    1
merge_handle    resw    1
argument_end    resw    1
; 0Ah's buffers: the most it takes, the count, the text and its CR. Zeroed, they hold no template.
command_buffer  resb    LINE_ROOM + 3
edit_buffer     resb    LINE_ROOM + 3
insert_buffer   resb    LINE_ROOM + 3
zeroed_end:
file_name       resb    NAME_ROOM
temporary_name  resb    NAME_ROOM
backup_name     resb    NAME_ROOM
merge_name      resb    NAME_ROOM
held_line       resb    LINE_ROOM
merge_line      resb    LINE_ROOM
line_text       resb    LINE_ROOM + 1
changed_text    resb    2 * LINE_ROOM
shown_text      resb    4 * LINE_ROOM + 2
search_text     resb    LINE_ROOM
replace_text    resb    LINE_ROOM
saved_reader    resb    reader_state_end - reader_state
                resb    STACK_ROOM
stack_top:
program_end:
