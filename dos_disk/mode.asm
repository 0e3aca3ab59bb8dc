; MODE.COM - sets the display's mode, the printer's line width and spacing, and a serial
; port's speed and framing; sends a printer's output to a serial port.
;
;       MODE 40|80|BW40|BW80|CO40|CO80|MONO
;       MODE [mode],R|L[,T]                  shifts the screen right or left (T: test pattern)
;       MODE LPTn[:] [cpl][,[lpi][,P]]       cpl 80 or 132, lpi 6 or 8; n 1-3
;       MODE LPTn[:]=COMm[:]                 m 1 or 2
;       MODE COMn[:] baud[,[parity][,[data][,[stop][,P]]]]
;                                            baud 110-9600 (its first two digits do); parity
;                                            N, O or E (E); data 7 or 8 (7); stop 1 or 2 (2 at
;                                            110 baud, else 1); n 1 or 2
;
; A display mode goes to the BIOS (INT 10h AH=00h, which clears the screen) with the adapter
; bits of the equipment word to match; 40 and 80 keep the colour setting the screen has. The
; laptop's LCD has no picture to move, as a CRT's sync has: a shift is refused, after the mode
; it names is set. The printer is told by its own control codes through INT 17h: SI (0Fh) for
; 132 characters a line, DC2 (12h) for 80, ESC "0" for 8 lines an inch, ESC "2" for 6. A
; serial port is set up through INT 14h AH=00h.
;
; ",P" and "=COMm" need the resident part, which the first such setting installs: it hooks
; INT 17h and INT 14h. ",P" makes it send a byte to that port again for as long as the port
; times out; "=COMm" turns INT 17h's calls for LPTn into INT 14h's for COMm. A setting of LPTn
; without them puts both back for that port, of COMn without ",P" its retry. A later MODE finds
; the resident part by INT 17h's handler, which stands after the text "MODE" at 0103h.

        cpu     186
        bits    16
        org     100h

%include "common/dos.inc"

        jmp     start

signature       db      'MODE'
old_14          dd      0
old_17          dd      0
lpt_retry       db      0, 0, 0         ; 1: a byte sent is sent again while the printer times out
lpt_route       db      0, 0, 0         ; the COM port (1 or 2) the printer's calls go to; 0 none
com_retry       db      0, 0

PRINTER_TIME_OUT equ    01h             ; INT 17h's status bits
PRINTER_READY   equ     90h             ; not busy, selected
PRINTER_FAILED  equ     09h             ; time-out and I/O error
SERIAL_TIME_OUT equ     80h             ; INT 14h's line status bit

on_17:  cmp     dx, 2
        ja      .chain
        push    bx
        mov     bx, dx
        cmp     byte [cs:lpt_route + bx], 0
        jne     .to_serial
        cmp     byte [cs:lpt_retry + bx], 0
        pop     bx
        je      .chain
        test    ah, ah
        jnz     .chain
.again: push    ax
        pushf
        call    far [cs:old_17]
        test    ah, PRINTER_TIME_OUT
        jz      .printed
        pop     ax
        jmp     .again
.printed:
        add     sp, 2                   ; the AX pushed; IRET gives back the caller's flags
        iret
.chain: jmp     far [cs:old_17]
.to_serial:
        ; 00h sends AL; 01h and 02h read the port's state. The status: ready, or failed.
        push    dx
        mov     dl, [cs:lpt_route + bx]
        dec     dl
        mov     dh, 0
        mov     bh, al                  ; the byte: INT 14h gives AL back as the modem status
        mov     bl, ah
        mov     ah, 01h
        test    bl, bl
        jz      .serial
        mov     ah, 03h
.serial:
        int     14h
        mov     al, bh
        test    ah, SERIAL_TIME_OUT
        mov     ah, PRINTER_READY
        jz      .status
        mov     ah, PRINTER_FAILED
.status:
        pop     dx
        pop     bx
        iret

on_14:  cmp     ah, 01h
        jne     .chain
        cmp     dx, 1
        ja      .chain
        push    bx
        mov     bx, dx
        cmp     byte [cs:com_retry + bx], 0
        pop     bx
        je      .chain
.again: push    ax
        pushf
        call    far [cs:old_14]
        test    ah, SERIAL_TIME_OUT
        jz      .sent
        pop     ax
        jmp     .again
.sent:  add     sp, 2
        iret
.chain: jmp     far [cs:old_14]

resident_end:

; ---- transient part -----------------------------------------------------------------------

BIOS_DATA       equ     40h
EQUIPMENT       equ     10h             ; word; bits 4-5: the display adapter at start
ADAPTER_BITS    equ     30h
ADAPTER_40      equ     10h             ; 40x25 colour
ADAPTER_80      equ     20h             ; 80x25 colour
ADAPTER_MONO    equ     30h

start:
        call    find_resident
        mov     si, PSP_TAIL
        call    upper_tail
        call    skip_blanks
        cmp     al, ','
        je      shift_screen
        call    read_word
        jc      invalid
        mov     bx, video_words
.video: cmp     byte [bx], 0
        je      .device
        mov     di, [bx]
        call    word_is
        je      set_video
        add     bx, 2
        jmp     .video
.device:
        mov     ax, [word_start]
        mov     di, ax
        cmp     word [di], 'LP'
        jne     .com
        cmp     byte [di + 2], 'T'
        je      set_printer
.com:   cmp     word [di], 'CO'
        jne     invalid
        cmp     byte [di + 2], 'M'
        je      set_serial
invalid:
        mov     si, msg_invalid
        call    say
        exit    1

; ---- display -------------------------------------------------------------------------------

; The words, in the order of the modes they choose (40 and 80 are worked out).
video_words     dw      w_bw40, w_co40, w_bw80, w_co80, w_mono, w_40, w_80, 0
w_bw40          db      'BW40', 0
w_co40          db      'CO40', 0
w_bw80          db      'BW80', 0
w_co80          db      'CO80', 0
w_mono          db      'MONO', 0
w_40            db      '40', 0
w_80            db      '80', 0

; BX -> the word's entry in video_words.
set_video:
        cmp     byte [si], ','
        je      .then_shift
        call    at_end
        jc      invalid
.then_shift:
        sub     bx, video_words
        shr     bx, 1                   ; 0-3 BW40 CO40 BW80 CO80, 4 MONO, 5 "40", 6 "80"
        mov     al, bl
        cmp     al, 4
        jb      .chosen
        mov     al, 7
        je      .chosen
        mov     ah, 0Fh
        int     10h                     ; AL = the mode now
        and     al, 1                   ; colour in modes 1 and 3; 0, 2 and the others not
        cmp     bl, 6
        jne     .chosen
        or      al, 2
.chosen:
        mov     ah, ADAPTER_MONO
        cmp     al, 7
        je      .equipment
        mov     ah, ADAPTER_40
        cmp     al, 2
        jb      .equipment
        mov     ah, ADAPTER_80
.equipment:
        push    ds
        mov     bx, BIOS_DATA
        mov     ds, bx
        and     byte [EQUIPMENT], ~ADAPTER_BITS
        or      [EQUIPMENT], ah
        pop     ds
        mov     ah, 0
        int     10h
        cmp     byte [si], ','
        je      shift_screen
        exit    0

; ",R" or ",L", then ",T" or not, at SI. The LCD's picture stands where it is.
shift_screen:
        inc     si
        lodsb
        mov     di, msg_no_shift_right
        cmp     al, 'R'
        je      .direction
        mov     di, msg_no_shift_left
        cmp     al, 'L'
        jne     invalid
.direction:
        cmp     byte [si], ','
        jne     .checked
        cmp     byte [si + 1], 'T'
        jne     invalid
        add     si, 2
.checked:
        call    at_end
        jc      invalid
        mov     si, di
        call    say
        exit    1

; ---- printer -------------------------------------------------------------------------------

set_printer:
        mov     al, [di + 3]
        sub     al, '1'
        cmp     al, 2
        ja      invalid
        cbw
        mov     [port], ax
        add     al, '1'
        mov     [msg_set_number], al
        mov     [msg_rerouted_number], al
        mov     [msg_routed_number], al
        call    after_device
        cmp     byte [si], '='
        je      route_printer
        ; Line width, then spacing: each optional, a comma between.
        call    read_number_item
        jc      invalid
        mov     [width], ax
        test    ax, ax
        jz      .spacing
        cmp     ax, 80
        je      .spacing
        cmp     ax, 132
        jne     invalid
.spacing:
        cmp     byte [si], ','
        jne     .checked
        inc     si
        call    read_number_item
        jc      invalid
        mov     [spacing], ax
        test    ax, ax
        jz      .retry_item
        cmp     ax, 6
        je      .retry_item
        cmp     ax, 8
        jne     invalid
.retry_item:
        cmp     byte [si], ','
        jne     .checked
        cmp     byte [si + 1], 'P'
        jne     invalid
        add     si, 2
        mov     byte [retry], 1
.checked:
        call    at_end
        jc      invalid
        cmp     byte [retry], 0
        je      .resident_set
        call    ensure_resident
.resident_set:
        mov     bx, [port]
        mov     al, [retry]
        call    set_printer_resident
        mov     si, msg_rerouted
        call    say
        mov     ax, [width]
        test    ax, ax
        jz      .lines
        mov     al, 12h
        mov     di, msg_set_80
        cmp     word [width], 80
        je      .width
        mov     al, 0Fh
        mov     di, msg_set_132
.width: call    to_printer
        jc      printer_error
        mov     si, msg_set
        mov     bx, STDOUT
        call    write_string
        mov     si, di
        call    say
.lines: mov     ax, [spacing]
        test    ax, ax
        jz      .retry
        mov     al, 1Bh
        call    to_printer
        jc      printer_error
        mov     al, '2'
        cmp     word [spacing], 6
        je      .space
        mov     al, '0'
.space: call    to_printer
        jc      printer_error
        mov     si, msg_spacing
        call    say
.retry: mov     si, msg_no_retry
        cmp     byte [retry], 0
        je      .said
        mov     si, msg_infinite_retry
.said:  call    say
        jmp     finish

printer_error:
        mov     si, msg_printer_error
        call    say
        cmp     byte [installing], 0
        jne     finish                  ; the hooks are in: the resident part stays
        exit    1

; "=COMm[:]" at SI, after LPTn.
route_printer:
        inc     si
        call    skip_blanks
        cmp     word [si], 'CO'
        jne     invalid
        cmp     byte [si + 2], 'M'
        jne     invalid
        mov     al, [si + 3]
        sub     al, '1'
        cmp     al, 1
        ja      invalid
        add     al, '1'
        mov     [msg_routed_com], al
        sub     al, '0'
        mov     [route], al
        add     si, 4
        cmp     byte [si], ':'
        jne     .end
        inc     si
.end:   call    at_end
        jc      invalid
        call    ensure_resident
        mov     bx, [port]
        mov     al, 0
        call    set_printer_resident
        mov     al, [route]
        mov     [es:lpt_route + bx], al
        mov     si, msg_routed
        call    say
        jmp     finish

; The resident part's settings of printer BX: retry AL, no route. Nothing without a resident
; part. Leaves ES at its segment.
set_printer_resident:
        cmp     word [resident_segment], 0
        je      .none
        mov     es, [resident_segment]
        mov     [es:lpt_retry + bx], al
        mov     byte [es:lpt_route + bx], 0
.none:  ret

; `resident_segment`: the resident part's, found by INT 17h's handler; 0 when there is none.
find_resident:
        mov     ax, 3517h
        int     21h
        cmp     bx, on_17
        jne     .none
        cmp     word [es:signature], 'MO'
        jne     .none
        cmp     word [es:signature + 2], 'DE'
        jne     .none
        mov     [resident_segment], es
.none:  push    ds
        pop     es
        ret

; Installs this copy's resident part unless one is there; it stays when the program ends.
ensure_resident:
        cmp     word [resident_segment], 0
        jne     .there
        mov     ax, 3517h
        int     21h
        mov     [old_17], bx
        mov     [old_17 + 2], es
        mov     ax, 3514h
        int     21h
        mov     [old_14], bx
        mov     [old_14 + 2], es
        push    ds
        pop     es
        mov     dx, on_17
        mov     ax, 2517h
        int     21h
        mov     dx, on_14
        mov     ax, 2514h
        int     21h
        mov     [resident_segment], cs
        mov     byte [installing], 1
        mov     si, msg_resident
        call    say
.there: ret

; The end of a setting: exit code 0, the resident part kept when this run installed it.
finish: cmp     byte [installing], 0
        jne     .stay
        exit    0
.stay:  mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

; AL to printer `port` through the BIOS; CF set when the printer failed or is not there.
to_printer:
        mov     dx, [port]
        mov     ah, 0
        int     17h
        test    ah, 29h                 ; time-out, I/O error, out of paper
        jnz     .failed
        clc
        ret
.failed:
        stc
        ret

; ---- serial port ---------------------------------------------------------------------------

set_serial:
        mov     al, [di + 3]
        sub     al, '1'
        cmp     al, 1
        ja      invalid
        cbw
        mov     [port], ax
        add     al, '1'
        mov     [msg_com_number], al
        call    after_device
        call    read_number_item
        jc      invalid
        mov     bx, baud_rates
.rate:  cmp     word [bx], 0
        je      bad_rate
        cmp     ax, [bx]
        je      .rated
        cmp     ax, [bx + 2]
        je      .rated
        add     bx, 8
        jmp     .rate
.rated: mov     al, [bx + 4]            ; the rate's bits 7-5 of INT 14h's AL
        mov     [line_bits], al
        mov     ax, [bx + 6]
        mov     [rate_text], ax
        cmp     word [bx], 110
        jne     .parity
        mov     byte [stop_bits], '2'
.parity:
        call    next_item
        jc      .framed
        jz      .data
        call    upper_case
        mov     [parity], al
        inc     si
.data:  call    next_item
        jc      .framed
        jz      .stop
        mov     [data_bits], al
        inc     si
.stop:  call    next_item
        jc      .framed
        jz      .retry
        mov     [stop_bits], al
        inc     si
.retry: call    next_item
        jc      .framed
        jz      invalid
        cmp     al, 'P'
        jne     invalid
        inc     si
        mov     byte [retry], 1
.framed:
        call    at_end
        jc      invalid
        ; Parity: N 00, O 01, E 11 in bits 4-3.
        mov     al, [parity]
        mov     ah, 00h
        cmp     al, 'N'
        je      .p
        mov     ah, 08h
        cmp     al, 'O'
        je      .p
        mov     ah, 18h
        cmp     al, 'E'
        jne     invalid
.p:     or      [line_bits], ah
        mov     al, [stop_bits]
        cmp     al, '1'
        je      .d
        cmp     al, '2'
        jne     invalid
        or      byte [line_bits], 04h
.d:     mov     al, [data_bits]
        mov     ah, 02h
        cmp     al, '7'
        je      .bits
        mov     ah, 03h
        cmp     al, '8'
        jne     invalid
.bits:  or      [line_bits], ah
        cmp     byte [retry], 0
        je      .resident_set
        call    ensure_resident
.resident_set:
        cmp     word [resident_segment], 0
        je      .set_port
        mov     es, [resident_segment]
        mov     bx, [port]
        mov     al, [retry]
        mov     [es:com_retry + bx], al
        push    ds
        pop     es
.set_port:
        mov     al, [line_bits]
        mov     ah, 0
        mov     dx, [port]
        int     14h
        ; "COM1: 9600,e,7,1,-"
        mov     si, msg_com
        mov     bx, STDOUT
        call    write_string
        mov     si, rate_text
        mov     si, [si]
        call    write_string
        mov     al, ','
        call    write_byte
        mov     al, [parity]
        or      al, 20h
        call    write_byte
        mov     al, ','
        call    write_byte
        mov     al, [data_bits]
        call    write_byte
        mov     al, ','
        call    write_byte
        mov     al, [stop_bits]
        call    write_byte
        mov     si, msg_no_retry_tail
        cmp     byte [retry], 0
        je      .tail
        mov     si, msg_retry_tail
.tail:  call    say
        jmp     finish

bad_rate:
        mov     si, msg_bad_rate
        call    say
        exit    1

; The item at SI, up to a comma or the end: CF set at the end (SI there), ZF set when it is
; empty (SI past its comma); else AL is its one character and SI at it. Only one character
; an item: a longer one is invalid.
next_item:
        cmp     byte [si], ','
        jne     .end
        inc     si
        mov     al, [si]
        cmp     al, ','
        je      .empty
        cmp     al, ' '
        je      .empty_at_end
        cmp     al, 13
        je      .empty_at_end
        mov     ah, [si + 1]
        cmp     ah, ','
        je      .one
        cmp     ah, ' '
        je      .one
        cmp     ah, 13
        je      .one
        jmp     invalid
.one:   or      al, al                  ; ZF clear: AL is not 0
        clc
        ret
.empty: cmp     al, al
        clc
        ret
.empty_at_end:
.end:   stc
        ret

; Baud rates: the rate, its first two digits, INT 14h's bits, its text.
baud_rates:
        dw      110, 11, 000h, t_110
        dw      150, 15, 020h, t_150
        dw      300, 30, 040h, t_300
        dw      600, 60, 060h, t_600
        dw      1200, 12, 080h, t_1200
        dw      2400, 24, 0A0h, t_2400
        dw      4800, 48, 0C0h, t_4800
        dw      9600, 96, 0E0h, t_9600
        dw      0
t_110   db      '110', 0
t_150   db      '150', 0
t_300   db      '300', 0
t_600   db      '600', 0
t_1200  db      '1200', 0
t_2400  db      '2400', 0
t_4800  db      '4800', 0
t_9600  db      '9600', 0

; ---- reading the tail ----------------------------------------------------------------------

; The tail in upper case, so words compare as typed in either case.
upper_tail:
        push    si
.next:  mov     al, [si]
        cmp     al, 13
        je      .done
        call    upper_case
        mov     [si], al
        inc     si
        jmp     .next
.done:  pop     si
        ret

; The first word: letters and digits at SI. `word_start` and `word_end`; CF set when none.
read_word:
        mov     [word_start], si
.next:  mov     al, [si]
        cmp     al, '0'
        jb      .end
        cmp     al, '9'
        jbe     .in
        cmp     al, 'A'
        jb      .end
        cmp     al, 'Z'
        ja      .end
.in:    inc     si
        jmp     .next
.end:   mov     [word_end], si
        cmp     si, [word_start]
        je      .none
        clc
        ret
.none:  stc
        ret

; ZF set when the word read is the ASCIZ text at DI.
word_is:
        push    si
        mov     si, [word_start]
.next:  cmp     si, [word_end]
        je      .end
        mov     al, [si]
        cmp     al, [di]
        jne     .done
        inc     si
        inc     di
        jmp     .next
.end:   cmp     byte [di], 0
.done:  pop     si
        ret

; After LPTn or COMn: the word must end there (a colon may follow), then blanks.
after_device:
        mov     si, [word_start]
        add     si, 4
        cmp     si, [word_end]
        jne     invalid
        cmp     byte [si], ':'
        jne     .blanks
        inc     si
.blanks:
        call    skip_blanks
        ret

; A number at SI into AX, 0 when there is none; CF set when it has more than five digits.
read_number_item:
        xor     ax, ax
        mov     cx, 5
.digit: mov     bl, [si]
        sub     bl, '0'
        cmp     bl, 9
        ja      .done
        mov     bh, 0
        mov     dx, 10
        mul     dx
        jc      .bad
        add     ax, bx
        jc      .bad
        inc     si
        loop    .digit
.bad:   stc
        ret
.done:  clc
        ret

; CF set when anything but blanks is left on the line after SI.
at_end:
        call    skip_blanks
        cmp     byte [si], 13
        je      .yes
        stc
        ret
.yes:   clc
        ret

%include "common/say.inc"

%include "common/print.inc"
%include "common/args.inc"

msg_invalid             db      'Invalid parameter', 0
msg_rerouted            db      'LPT'
msg_rerouted_number     db      '1: not rerouted', 0
msg_set                 db      'LPT'
msg_set_number          db      '1: set for ', 0
msg_set_80              db      '80', 0
msg_set_132             db      '132', 0
msg_spacing             db      'Printer lines per inch set', 0
msg_no_retry            db      'No retry on parallel printer time-out', 0
msg_printer_error       db      'Printer error', 0
msg_bad_rate            db      'Invalid baud rate specified', 0
msg_com                 db      'COM'
msg_com_number          db      '1: ', 0
msg_no_retry_tail       db      ',-', 0
msg_retry_tail          db      ',p', 0
msg_infinite_retry      db      'Infinite retry on parallel printer time-out', 0
msg_resident            db      'Resident portion of MODE loaded', 0
msg_routed              db      'LPT'
msg_routed_number       db      '1: rerouted to COM'
msg_routed_com          db      '1:', 0
msg_no_shift_right      db      'Unable to shift screen right', 0
msg_no_shift_left       db      'Unable to shift screen left', 0

port            dw      0
resident_segment dw     0
retry           db      0
route           db      0
installing      db      0
width           dw      0
spacing         dw      0
word_start      dw      0
word_end        dw      0
line_bits       db      0
rate_text       dw      0
parity          db      'E'
data_bits       db      '7'
stop_bits       db      '1'
