; PRINT.COM - a background print queue: files are printed to the list device while other
; programs run.
;
;       PRINT [/D:device] [/B:size] [/U:ticks] [/M:ticks] [/S:ticks] [/Q:count]
;             [/T] [[d:][path]name[.ext] [/C] [/P] ...]
;
; The first run installs the resident part (/D /B /U /M /S /Q apply to it only; without /D it
; asks for the device). Every run then adds the files named (wildcards allowed; /P, the start,
; adds, /C cancels the file before it and those after it, /T cancels them all) and shows the
; queue. The resident part works from the timer tick (INT 1Ch), when DOS is not busy, and from
; DOS's idle call (INT 28h); between its turns it lets the foreground run /S ticks. It prints
; a buffer of /B bytes a turn, or waits /U ticks when the device fails. Its queue is reached
; by the multiplex interrupt, INT 2Fh AH=01h:
;   AL=00h  installed?  AL=FFh
;   AL=01h  add a file: DS:DX -> packet (byte 0, dword -> ASCIZ name); AL=01h
;   AL=02h  cancel the files matching the ASCIZ name at DS:DX (wildcards)
;   AL=03h  cancel them all
;   AL=04h  hold the queue: DS:SI -> the entries, 64 bytes each, an empty one ends them (the
;           first is being printed), DX = device errors seen
;   AL=05h  let the queue go on
;   AL=06h  the device printed to: while the queue has files, CF set, AX=8 and DS:SI -> the
;           device's header (its handle's SFT entry's); AX=0 when the queue is empty
; Errors come with CF set and AX: 1 unknown function, 2 file not found, 3 path not found,
; 4 no handle, 5 access denied, 8 queue full, 0Ch name too long.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

        jmp     start

; ---- resident part ------------------------------------------------------------------------

ENTRY_SIZE      equ     64              ; a queue entry: the file's full name, ASCIZ
MULTIPLEX_ID    equ     01h

old_1c          dd      0
old_28          dd      0
old_2f          dd      0
old_23          dd      0
old_24          dd      0
in_dos          dd      0               ; InDOS; the critical error flag is the byte before it
own_psp         dw      0
device_handle   dw      0
queue_size      dw      10              ; entries, /Q
buffer_size     dw      512             ; bytes, /B
busy_ticks      db      1               ; /U: the wait after the device failed
max_ticks       db      2               ; /M: buffers a turn may print
failed          db      0               ; the device failed in this turn
slice_ticks     db      8               ; /S: the foreground's ticks between turns
wait_left       db      0               ; ticks until the next turn
file_open       db      0
file_handle     dw      0
buffer_used     dw      0               ; bytes in the buffer
buffer_sent     dw      0               ; of those, bytes the device took
errors          dw      0
held            db      0               ; AL=04h holds the queue until AL=05h
active          db      0               ; a turn or a queue change is running
saved_psp       dw      0
caller_psp      dw      0
saved_ss        dw      0
saved_sp        dw      0
queue           dw      0               ; offsets in this segment, set at installation
buffer          dw      0

all_canceled    db      13, 10, 'All files canceled by operator', 13, 10, 12
all_canceled_length equ $ - all_canceled
file_canceled   db      13, 10, 'File ', 0
canceled_tail   db      ' canceled by operator', 13, 10, 12
canceled_tail_length equ $ - canceled_tail

                times   256 db 0
own_stack:

; DOS's handler of critical errors would ask the user; a background turn fails the call.
on_24:  mov     al, 3
        iret

; Ctrl-C in a turn is ignored: the program in the foreground is not ours to end.
on_23:  iret

on_1c:  pushf
        call    far [cs:old_1c]
        cmp     byte [cs:wait_left], 0
        je      .due
        dec     byte [cs:wait_left]
        iret
.due:   push    ds
        push    si
        lds     si, [cs:in_dos]
        cmp     word [si - 1], 0        ; the critical error flag and InDOS both clear
        pop     si
        pop     ds
        jne     .done
        call    take_turn
.done:  iret

on_28:  pushf
        call    far [cs:old_28]
        push    ds
        push    si
        lds     si, [cs:in_dos]
        cmp     byte [si - 1], 0        ; DOS is idle here, unless a critical error is on
        pop     si
        pop     ds
        jne     .done
        call    take_turn
.done:  iret

; A turn: on its own stack, as its own process, with DOS's Ctrl-C and critical error handlers
; replaced; everything the interrupted code had is put back.
take_turn:
        cmp     byte [cs:active], 0
        jne     .busy
        cmp     byte [cs:held], 0
        jne     .busy
        mov     byte [cs:active], 1
        pusha
        push    ds
        push    es
        cli
        mov     [cs:saved_ss], ss
        mov     [cs:saved_sp], sp
        mov     ax, cs
        mov     ss, ax
        mov     sp, own_stack
        mov     ds, ax
        mov     es, ax
        cld
        mov     ah, 51h
        int     21h
        mov     [saved_psp], bx
        mov     ah, 50h
        mov     bx, [own_psp]
        int     21h
        mov     si, old_23
        mov     al, 23h
        mov     dx, on_23
        call    swap_vector
        mov     si, old_24
        mov     al, 24h
        mov     dx, on_24
        call    swap_vector
        mov     cl, [max_ticks]
        mov     ch, 0
.more:  push    cx
        call    print_some
        pop     cx
        jc      .rested
        loop    .more
.rested:
        mov     al, [slice_ticks]
        cmp     byte [failed], 0
        je      .wait
        mov     al, [busy_ticks]
.wait:  mov     [wait_left], al
        push    ds
        lds     dx, [old_24]
        mov     ax, 2524h
        int     21h
        pop     ds
        push    ds
        lds     dx, [old_23]
        mov     ax, 2523h
        int     21h
        pop     ds
        mov     ah, 50h
        mov     bx, [saved_psp]
        int     21h
        cli
        mov     ss, [cs:saved_ss]
        mov     sp, [cs:saved_sp]
        pop     es
        pop     ds
        popa
        mov     byte [cs:active], 0
.busy:  ret

; AL = vector, SI = where its handler goes, DX = ours in this segment.
swap_vector:
        push    es
        mov     ah, 35h
        int     21h
        mov     [si], bx
        mov     [si + 2], es
        mov     ah, 25h
        int     21h
        pop     es
        ret

; One buffer of the first file in the queue to the device; at its end the file leaves the
; queue. CF set when nothing more can be printed in this turn: the queue is empty, or the
; device failed (`failed` set).
print_some:
        mov     byte [failed], 0
        mov     si, [queue]
        cmp     byte [si], 0
        je      .idle
        cmp     byte [file_open], 0
        jne     .open
        mov     dx, si
        mov     ax, 3D00h
        int     21h
        jc      .gone                   ; gone since it was queued: on to the next
        mov     [file_handle], ax
        mov     byte [file_open], 1
        xor     ax, ax
        mov     [buffer_used], ax
        mov     [buffer_sent], ax
.open:  mov     ax, [buffer_sent]
        cmp     ax, [buffer_used]
        jb      .send
        mov     bx, [file_handle]
        mov     cx, [buffer_size]
        mov     dx, [buffer]
        mov     ah, 3Fh
        int     21h
        jc      .ended
        test    ax, ax
        jz      .ended
        mov     [buffer_used], ax
        mov     word [buffer_sent], 0
.send:  mov     dx, [buffer]
        add     dx, [buffer_sent]
        mov     cx, [buffer_used]
        sub     cx, [buffer_sent]
        mov     bx, [device_handle]
        mov     ah, 40h
        int     21h
        jc      .failed
        add     [buffer_sent], ax
        cmp     ax, cx
        je      .done
.failed:
        inc     word [errors]
        mov     byte [failed], 1
.idle:  stc
        ret
.done:  clc
        ret
.ended: call    close_file
.gone:  call    drop_first
        clc
        ret

close_file:
        cmp     byte [file_open], 0
        je      .done
        mov     bx, [file_handle]
        mov     ah, 3Eh
        int     21h
        mov     byte [file_open], 0
.done:  ret

; Takes the first entry out of the queue; the others move up.
drop_first:
        xor     ax, ax
; Takes entry AX out of the queue; the others move up.
drop_entry:
        push    si
        push    di
        push    cx
        push    dx
        mov     cx, ENTRY_SIZE
        mul     cx
        mov     di, [queue]
        add     di, ax
        mov     si, di
        add     si, cx
        mov     cx, [queue_size]
        shl     cx, 6
        add     cx, [queue]
        sub     cx, si                  ; the bytes of the entries after it
        push    ds
        pop     es
        rep movsb
        mov     cx, ENTRY_SIZE
        xor     al, al
        rep stosb                       ; the last entry is empty now
        pop     dx
        pop     cx
        pop     di
        pop     si
        ret

; Writes CX bytes at DS:DX to the device; failures count as errors.
to_device:
        mov     bx, [device_handle]
        mov     ah, 40h
        int     21h
        jc      .failed
        cmp     ax, cx
        je      .done
.failed:
        inc     word [errors]
.done:  ret

; The file being printed is cut short: the device is told so.
cancel_current:
        call    close_file
        mov     dx, file_canceled
        mov     cx, 7
        call    to_device
        mov     dx, [queue]
        mov     di, dx
        mov     cx, ENTRY_SIZE
        xor     al, al
        repne scasb
        mov     cx, di
        sub     cx, dx
        dec     cx
        call    to_device
        mov     dx, canceled_tail
        mov     cx, canceled_tail_length
        call    to_device
        ret

; ---- the multiplex interface --------------------------------------------------------------

on_2f:  cmp     ah, MULTIPLEX_ID
        je      .ours
        jmp     far [cs:old_2f]
.ours:  cmp     al, 0
        jne     .call
        mov     al, 0FFh
        iret
.call:  push    bp
        mov     bp, sp
        push    bx
        push    cx
        push    di
        push    es
        cld
        mov     byte [cs:active], 1     ; no turn while the queue changes
        push    ax                      ; the device's handle is in our own process's table
        mov     ah, 51h
        int     21h
        mov     [cs:caller_psp], bx
        mov     bx, [cs:own_psp]
        mov     ah, 50h
        int     21h
        pop     ax
        call    queue_function
        pushf
        push    ax
        push    bx
        mov     bx, [cs:caller_psp]
        mov     ah, 50h
        int     21h
        pop     bx
        pop     ax
        popf
        mov     byte [cs:active], 0
        pop     es
        pop     di
        pop     cx
        pop     bx
        jc      .error
        and     byte [bp + 6], 0FEh     ; the caller's CF, in the flags INT pushed
        pop     bp
        iret
.error: or      byte [bp + 6], 01h
        pop     bp
        iret

; AL = function; DS, DX, SI as the caller gave them. Returns CF and AX (and DS:SI, DX for 04h).
queue_function:
        cmp     al, 01h
        je      submit
        cmp     al, 02h
        je      cancel_matching
        cmp     al, 03h
        je      cancel_all
        cmp     al, 04h
        je      hold_queue
        cmp     al, 05h
        je      release_queue
        cmp     al, 06h
        je      printer_device
        mov     ax, 1
        stc
        ret

PSP_HANDLES     equ     34h             ; the PSP's dword: its handle table
LIST_SFT        equ     04h             ; the list of lists' dword: the first SFT block
SFT_BLOCK_COUNT equ     04h
SFT_HEADER      equ     06h
SFT_ENTRY       equ     35h
SFT_DEVICE      equ     07h

printer_device:
        mov     si, [cs:queue]
        cmp     byte [cs:si], 0
        jne     .printing
        xor     ax, ax
        clc
        ret
.printing:
        push    dx
        push    es
        push    bx
        mov     es, [cs:own_psp]
        les     bx, [es:PSP_HANDLES]
        add     bx, [cs:device_handle]
        mov     al, [es:bx]             ; the handle's SFT entry by number
        mov     ah, 0
        push    ax
        mov     ah, 52h
        int     21h
        les     bx, [es:bx + LIST_SFT]
        pop     ax
.block: cmp     ax, [es:bx + SFT_BLOCK_COUNT]
        jb      .entry
        sub     ax, [es:bx + SFT_BLOCK_COUNT]
        les     bx, [es:bx]
        jmp     .block
.entry: mov     dx, SFT_ENTRY
        mul     dx
        add     bx, ax
        lds     si, [es:bx + SFT_HEADER + SFT_DEVICE]
        pop     bx
        pop     es
        pop     dx
        mov     ax, 8
        stc
        ret

release_queue:
        mov     byte [cs:held], 0
        clc
        ret

hold_queue:
        mov     byte [cs:held], 1
        push    cs
        pop     ds
        mov     si, [queue]
        mov     dx, [errors]
        clc
        ret

; DS:DX -> the packet. The file must open; its name goes in as given.
submit:
        mov     bx, dx
        cmp     byte [bx], 0
        jne     .bad_level
        push    ds
        lds     dx, [bx + 1]
        mov     ax, 3D00h               ; the caller's handles: it is the caller's file
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        mov     si, dx
        mov     cx, ENTRY_SIZE
.measure:
        lodsb
        test    al, al
        jz      .fits
        loop    .measure
        mov     ax, 0Ch
        jmp     .failed
.fits:  mov     di, [cs:queue]
        mov     cx, [cs:queue_size]
        push    cs
        pop     es
.find:  cmp     byte [es:di], 0
        je      .free
        add     di, ENTRY_SIZE
        loop    .find
        mov     ax, 8
        jmp     .failed
.free:  mov     si, dx
        mov     cx, ENTRY_SIZE
        rep movsb
        pop     ds
        mov     ax, 1
        clc
        ret
.failed:
        pop     ds
        stc
        ret
.bad_level:
        mov     ax, 1
        stc
        ret

; DS:DX -> an ASCIZ name with ? for any character; the entries it matches leave the queue.
cancel_matching:
        push    cs
        pop     es
        xor     ax, ax                  ; the entry's number
        mov     di, [cs:queue]
        mov     bx, -1                  ; none matched yet
.next:  cmp     ax, [cs:queue_size]
        je      .done
        cmp     byte [es:di], 0
        je      .done
        mov     si, dx
        call    name_matches
        jne     .skip
        xor     bx, bx
        test    ax, ax
        jnz     .drop
        cmp     byte [cs:file_open], 0
        je      .drop
        pusha
        push    ds
        push    cs
        pop     ds
        call    cancel_current
        pop     ds
        popa
.drop:  call    drop_entry_cs
        jmp     .next                   ; the next entry has moved up into this one
.skip:  inc     ax
        add     di, ENTRY_SIZE
        jmp     .next
.done:  test    bx, bx
        jz      .found
        mov     ax, 2
        stc
        ret
.found: clc
        ret

drop_entry_cs:
        push    ds
        push    es
        push    di
        push    ax
        push    cs
        pop     ds
        call    drop_entry
        pop     ax
        pop     di
        pop     es
        pop     ds
        ret

; Compares the name at ES:DI with the pattern at DS:SI, letters of either case, a ? in the
; pattern standing for one character or none before a dot, a backslash or the end. ZF set when
; they match. Keeps every register.
name_matches:
        push    ax
        push    si
        push    di
.next:  lodsb
        mov     ah, [es:di]
        cmp     al, '?'
        jne     .plain
        cmp     ah, '.'
        je      .next
        cmp     ah, '\'
        je      .next
        test    ah, ah
        jz      .next
        inc     di
        jmp     .next
.plain: cmp     al, '.'
        jne     .compare
        test    ah, ah                  ; "NAME" matches "NAME.???"
        jnz     .compare
.rest:  lodsb
        cmp     al, '?'
        je      .rest
        test    al, al
        jmp     .end
.compare:
        call    upper_al
        xchg    al, ah
        call    upper_al
        cmp     al, ah
        jne     .end
        inc     di
        test    al, al
        jnz     .next
.end:   pop     di
        pop     si
        pop     ax
        ret

upper_al:
        cmp     al, 'a'
        jb      .done
        cmp     al, 'z'
        ja      .done
        sub     al, 'a' - 'A'
.done:  ret

cancel_all:
        push    ds
        push    cs
        pop     ds
        push    cs
        pop     es
        call    close_file
        mov     di, [queue]
        cmp     byte [di], 0
        je      .empty
        mov     dx, all_canceled
        mov     cx, all_canceled_length
        call    to_device
        mov     cx, [queue_size]
        shl     cx, 6
        xor     al, al
        rep stosb
.empty: pop     ds
        clc
        ret

resident_end:

; ---- transient part -----------------------------------------------------------------------

TRANSIENT_STACK equ     512
NAME_MAX        equ     ENTRY_SIZE - 1

start:
        mov     [own_psp], cs
        mov     [home], cs
        dos     DOS_GET_VERSION
        cmp     al, 3
        jae     .version
        mov     si, msg_version
        call    say
        exit    1
.version:
        mov     ax, MULTIPLEX_ID << 8
        int     2Fh
        cmp     al, 0FFh
        jne     .check
        mov     byte [installed], 1
.check: call    check_switches
        jc      invalid_parameter
        cmp     byte [installed], 0
        jne     .queue
        call    install
        jc      fail
.queue: call    queue_files
        call    show_queue
        cmp     byte [installing], 0
        jne     .stay
        mov     al, [exit_code]
        dos     DOS_EXIT
.stay:  mov     dx, [resident_paragraphs]
        mov     al, [exit_code]
        mov     ah, 31h
        int     21h

invalid_parameter:
        mov     si, msg_invalid_parameter
        call    say
fail:   exit    1

%include "common/say.inc"

; CF set for a character that ends a token: a blank, the end, the start of a switch.
; AL = the character.
ends_token:
        cmp     al, ' '
        je      .yes
        cmp     al, 9
        je      .yes
        cmp     al, 13
        je      .yes
        cmp     al, '/'
        je      .yes
        clc
        ret
.yes:   stc
        ret

; The first pass over the tail: every switch must be known, and its value in range; the
; resident part's settings are taken, and refused once it is installed. CF set when not.
check_switches:
        mov     si, PSP_TAIL
.next:  call    skip_blanks
        lodsb
        cmp     al, 13
        je      .done
        cmp     al, '/'
        je      .switch
.name:  lodsb
        call    ends_token
        jnc     .name
        dec     si
        jmp     .next
.switch:
        lodsb
        call    upper_al
        cmp     al, 'C'
        je      .plain
        cmp     al, 'P'
        je      .plain
        cmp     al, 'T'
        je      .plain
        cmp     byte [installed], 0
        jne     .bad
        cmp     byte [si], ':'
        jne     .bad
        inc     si
        cmp     al, 'D'
        je      .device
        mov     bx, value_switches
.find:  cmp     byte [bx], 0
        je      .bad
        cmp     al, [bx]
        je      .value
        add     bx, 7
        jmp     .find
.value: call    read_number
        jc      .bad
        cmp     ax, [bx + 1]
        jb      .bad
        cmp     ax, [bx + 3]
        ja      .bad
        mov     di, [bx + 5]
        cmp     di, busy_ticks          ; the words come first
        jae     .byte
        mov     [di], ax
        jmp     .plain
.byte:  mov     [di], al
.plain: mov     al, [si]
        call    ends_token
        jnc     .bad
        jmp     .next
.device:
        mov     di, device_name
        mov     cx, 9
.copy:  lodsb
        call    ends_token
        jc      .copied
        stosb
        loop    .copy
        jmp     .bad
.copied:
        dec     si
        cmp     di, device_name
        je      .bad
        mov     byte [di], 0
        mov     byte [device_given], 1
        jmp     .next
.done:  clc
        ret
.bad:   stc
        ret

; The switches with a number: letter, lowest, highest, where it goes (a word for the words).
value_switches:
        db      'B'
        dw      512, 16384, buffer_size
        db      'Q'
        dw      4, 32, queue_size
        db      'U'
        dw      1, 255, busy_ticks
        db      'M'
        dw      1, 255, max_ticks
        db      'S'
        dw      1, 255, slice_ticks
        db      0

; A decimal number at SI into AX; CF set when there is none or it passes 65535.
read_number:
        xor     ax, ax
        mov     cx, 0
.digit: mov     dl, [si]
        sub     dl, '0'
        cmp     dl, 9
        ja      .end
        inc     si
        inc     cx
        mov     dh, 0
        push    dx
        mov     dx, 10
        mul     dx
        pop     dx
        jc      .bad
        add     ax, dx
        jc      .bad
        jmp     .digit
.end:   jcxz    .bad
        clc
        ret
.bad:   stc
        ret

; Opens the list device, moves this program out of the way of the queue and the buffer,
; and installs the resident part. CF set when it failed (said why).
install:
        cmp     byte [device_given], 0
        jne     .open
        mov     si, msg_device_prompt
        mov     bx, STDOUT
        call    write_string
        mov     dx, typed
        mov     ah, 0Ah
        int     21h
        mov     bx, STDOUT
        call    write_new_line
        mov     cl, [typed + 1]
        mov     ch, 0
        jcxz    .open                   ; Enter alone: PRN
        mov     si, typed + 2
        mov     di, device_name
        rep movsb
        mov     byte [di], 0
.open:  mov     dx, device_name
        mov     ax, 3D01h
        int     21h
        jc      .no_device
        mov     [device_handle], ax
        mov     bx, ax
        mov     ax, 4400h
        int     21h
        test    dl, 80h
        jnz     .device
        mov     ah, 3Eh                 ; a file of that name, not a device
        int     21h
.no_device:
        mov     si, msg_no_device
        call    say
        stc
        ret
.device:
        ; Paragraphs the resident part keeps: its code, the queue, the buffer.
        mov     ax, resident_end
        mov     [queue], ax
        mov     [buffer], ax
        mov     ax, [queue_size]
        inc     ax
        shl     ax, 6
        add     ax, resident_end
        mov     bx, [queue_size]
        inc     bx                      ; an empty entry after the last ends a full queue
        shl     bx, 6
        add     [buffer], bx
        add     ax, [buffer_size]
        add     ax, 15
        shr     ax, 4
        mov     [resident_paragraphs], ax
        ; The transient part runs on above them, in a copy of the program.
        mov     bx, cs
        add     bx, ax
        mov     [transient_segment], bx
        add     bx, (transient_end - $$ + 100h + TRANSIENT_STACK + 15) / 16
        cmp     bx, [2]                 ; the top of this program's memory
        jbe     .room
        mov     si, msg_memory
        call    say
        stc
        ret
.room:  pop     word [return_to]        ; the stack stays behind
        mov     es, [transient_segment]
        mov     si, transient_end - 1   ; from the top down: the copy overlaps the program
        mov     di, si
        mov     cx, transient_end
        std
        rep movsb
        cld
        cli
        mov     ax, es
        mov     ss, ax
        mov     sp, transient_end + TRANSIENT_STACK
        sti
        mov     ds, ax
        push    word [return_to]
        push    es
        push    .moved
        retf
.moved: mov     ah, 34h
        int     21h
        mov     [in_dos], bx
        mov     [in_dos + 2], es
        mov     ax, 351Ch
        int     21h
        mov     [old_1c], bx
        mov     [old_1c + 2], es
        mov     ax, 3528h
        int     21h
        mov     [old_28], bx
        mov     [old_28 + 2], es
        mov     ax, 352Fh
        int     21h
        mov     [old_2f], bx
        mov     [old_2f + 2], es
        ; The resident part as now set, then an empty queue, at home.
        mov     es, [home]
        mov     si, 100h
        mov     di, si
        mov     cx, resident_end - 100h
        rep movsb
        mov     cx, [buffer]
        sub     cx, di
        xor     al, al
        rep stosb
        push    ds
        mov     ds, [home]
        mov     dx, on_1c
        mov     ax, 251Ch
        int     21h
        mov     dx, on_28
        mov     ax, 2528h
        int     21h
        mov     dx, on_2f
        mov     ax, 252Fh
        int     21h
        pop     ds
        mov     byte [installing], 1
        mov     si, msg_installed
        call    say
        clc
        ret

; The second pass: files in and out of the queue, in the order given.
queue_files:
        push    ds
        pop     es
        mov     dx, dta                 ; the PSP's would be over the tail being read
        mov     ah, 1Ah
        int     21h
        mov     si, PSP_TAIL
.next:  call    skip_blanks
        lodsb
        cmp     al, 13
        je      .done
        cmp     al, '/'
        je      .switch
        dec     si
        mov     di, name
        mov     cx, NAME_MAX + 1
.copy:  lodsb
        call    ends_token
        jc      .copied
        stosb
        loop    .copy
        jmp     .too_long
.copied:
        dec     si
        mov     byte [di], 0
        ; A /C or /P right after the name applies to it too.
        push    si
        call    skip_blanks
        cmp     byte [si], '/'
        jne     .mode
        mov     al, [si + 1]
        call    upper_al
        cmp     al, 'C'
        je      .cancels
        cmp     al, 'P'
        jne     .mode
        mov     byte [canceling], 0
        jmp     .mode
.cancels:
        mov     byte [canceling], 1
.mode:  pop     si
        cmp     byte [canceling], 0
        jne     .cancel
        call    add_files
        jnc     .next
        ret                             ; the queue is full: nothing more goes in
.cancel:
        call    cancel_files
        jmp     .next
.too_long:
        lodsb                           ; the rest of the name
        call    ends_token
        jnc     .too_long
        dec     si
        push    si
        mov     si, msg_too_long
        call    say
        mov     byte [exit_code], 1
        pop     si
        jmp     .next
.switch:
        lodsb
        call    upper_al
        cmp     al, 'C'
        je      .c
        cmp     al, 'P'
        je      .p
        cmp     al, 'T'
        je      .t
.skip:  lodsb                           ; an installation setting, taken before
        call    ends_token
        jnc     .skip
        dec     si
        jmp     .next
.c:     mov     byte [canceling], 1
        jmp     .next
.p:     mov     byte [canceling], 0
        jmp     .next
.t:     mov     ax, (MULTIPLEX_ID << 8) | 03h
        int     2Fh
        jmp     .next
.done:  clc
        ret

; The full name of the name at `name` into `full`; CF and AX as DOS gave them.
full_name:
        push    si
        mov     si, name
        mov     di, full
        push    ds
        pop     es
        mov     ah, 60h
        int     21h
        pop     si
        ret

; Adds the files `name` names, wildcards expanded. CF set when the queue is full.
add_files:
        push    si
        call    full_name
        jc      .error
        mov     dx, name
        mov     cx, 0
        mov     ah, 4Eh
        int     21h
        jc      .error
.found: ; The directory of the full name, then the name found.
        mov     si, full
        mov     di, entry
        mov     bx, di
.dir:   lodsb
        stosb
        cmp     al, '\'
        jne     .not_dir
        mov     bx, di
.not_dir:
        test    al, al
        jnz     .dir
        mov     di, bx
        mov     si, dta + 1Eh           ; the name found
        mov     cx, 13
        rep movsb
        mov     byte [entry + NAME_MAX], 0
        cmp     di, entry + ENTRY_SIZE
        jbe     .submit
        mov     si, msg_too_long
        call    say
        mov     byte [exit_code], 1
        jmp     .after
.submit:
        mov     word [packet + 1], entry
        mov     [packet + 3], ds
        mov     dx, packet
        mov     ax, (MULTIPLEX_ID << 8) | 01h
        int     2Fh
        jnc     .after
        cmp     ax, 8
        je      .full
        mov     si, entry
        call    say_file_error
.after: mov     ah, 4Fh
        int     21h
        jnc     .found
        pop     si
        clc
        ret
.error: mov     si, full
        cmp     byte [si], 0
        jne     .said
        mov     si, name
.said:  call    say_file_error
        pop     si
        clc
        ret
.full:  mov     si, msg_queue_full
        call    say
        mov     byte [exit_code], 1
        pop     si
        stc
        ret

; Says what the error AX means for the file named at SI.
say_file_error:
        mov     byte [exit_code], 1
        cmp     ax, 3
        jne     .known
        call    drive_missing
        jnc     .known
        mov     ax, 0Fh
.known: cmp     ax, 0Fh
        je      .drive
        cmp     ax, 5
        je      .denied
        cmp     ax, 3
        je      .path
        push    si
        mov     bx, STDOUT
        call    write_string
        mov     si, msg_not_found
        call    say
        pop     si
        ret
.drive: mov     si, msg_bad_drive
        jmp     .say
.path:  mov     si, msg_bad_path
        jmp     .say
.denied:
        mov     si, msg_denied
.say:   call    say
        ret

; CF set when `name` starts with a drive the machine has not. DOS's path functions call that
; a missing path; the removable-media check tells it and reads no disk.
drive_missing:
        push    ax
        push    bx
        cmp     byte [name + 1], ':'
        clc
        jne     .done
        mov     bl, [name]
        or      bl, 20h
        sub     bl, 'a' - 1
        mov     ax, 4408h
        int     21h
        jnc     .done                   ; CF clear: the drive is there
        cmp     ax, 0Fh
        stc
        je      .done
        clc
.done:  pop     bx
        pop     ax
        ret

; Cancels the files `name` names.
cancel_files:
        push    si
        call    full_name
        jc      .done
        mov     dx, full
        mov     ax, (MULTIPLEX_ID << 8) | 02h
        int     2Fh
.done:  pop     si
        ret

; The queue as it stands, and the device's errors since they were last shown.
show_queue:
        push    ds
        mov     ax, (MULTIPLEX_ID << 8) | 04h
        int     2Fh
        mov     bx, ds
        pop     ds
        mov     [errors_seen], dx
        mov     es, bx
        mov     di, si                  ; ES:DI -> the queue
        cmp     byte [es:di], 0
        jne     .list
        mov     si, msg_empty
        call    say
        jmp     .release
.list:  mov     si, msg_printing
.entry: push    si
        mov     si, msg_indent
        mov     bx, STDOUT
        call    write_string
        mov     cx, 0                   ; the entry's name, from the resident part's segment
        push    di
.len:   cmp     byte [es:di], 0
        je      .write
        inc     di
        inc     cx
        jmp     .len
.write: pop     dx
        push    ds
        push    es
        pop     ds
        mov     ah, 40h
        int     21h
        pop     ds
        mov     di, dx
        pop     si
        call    say
        mov     si, msg_in_queue
        add     di, ENTRY_SIZE
        cmp     byte [es:di], 0
        jne     .entry
.release:
        mov     ax, (MULTIPLEX_ID << 8) | 05h
        int     2Fh
        cmp     word [errors_seen], 0
        je      .done
        mov     si, msg_off_line
        call    say
.done:  ret

msg_version             db      'Incorrect DOS version', 0
msg_invalid_parameter   db      'Invalid parameter', 0
msg_device_prompt       db      'Name of list device [PRN]: ', 0
msg_no_device           db      'List output is not assigned to a device', 0
msg_memory              db      'Insufficient memory', 0
msg_installed           db      'Resident part of PRINT installed', 0
msg_empty               db      'PRINT queue is empty', 0
msg_queue_full          db      'PRINT queue is full', 0
msg_indent              db      '    ', 0
msg_printing            db      ' is currently being printed', 0
msg_in_queue            db      ' is in queue', 0
msg_not_found           db      ' File not found', 0
msg_bad_path            db      'Path not found', 0
msg_bad_drive           db      'Invalid drive specification', 0
msg_denied              db      'Access denied', 0
msg_too_long            db      'Pathname too long', 0
msg_off_line            db      'Errors on list device indicate that it', 13, 10
                        db      'may be off-line. Please check it.', 0

%include "common/print.inc"
%include "common/args.inc"

home                    dw      0
return_to               dw      0
transient_segment       dw      0
resident_paragraphs     dw      0
installed               db      0
installing              db      0
device_given            db      0
canceling               db      0
exit_code               db      0
errors_seen             dw      0
device_name             db      'PRN', 0
                        times   6 db 0
typed                   db      9, 0
                        times   10 db 0
packet                  db      0
                        dd      0
name                    times   ENTRY_SIZE db 0
full                    times   128 db 0
entry                   times   ENTRY_SIZE + 13 db 0
dta                     times   128 db 0

transient_end:
