; RESEXE.EXE - a resident program built as an .EXE, with segments DOS relocates at load time.
;
; An .EXE may have several segments; code refers to them by segment number, and DOS adds the
; load segment to each such word listed in the header's relocation table. The resident part
; (a handler and its data) comes first in the image, the installer after it, so ending with
; INT 21h AH=31h can keep the PSP and the resident segments and give the rest back.
;
; INT 2Fh function C8h, AL=00h (installation check) answers AL=FFh and ES:BX -> "RESEXE".

        cpu     186
        bits    16
%include "mz_exe.inc"

MULTIPLEX_ID    equ     0C8h            ; INT 2Fh functions C0h-FFh are free for programs
STACK_BYTES     equ     256

        mz_header STACK_BYTES / 16, 0FFFFh, MZ_IMAGE_PARAS, STACK_BYTES, install_seg, start
        mz_reloc  fix_resdata + 1, handler_seg
        mz_reloc  fix_installdata + 1, install_seg
        mz_reloc  fix_handler + 1, install_seg

; ---- resident part -------------------------------------------------------------------------

mz_segment handler
old_int2f       dd      0

int2f_hook:
        cmp     ah, MULTIPLEX_ID
        je      multiplex_call
        jmp     far [cs:old_int2f]
multiplex_call:
        cmp     al, 0
        jne     multiplex_return
        mov     al, 0FFh
fix_resdata:
        mov     bx, resdata_seg         ; relocated: the paragraph where DOS put resdata
        mov     es, bx
        mov     bx, signature
multiplex_return:
        iret

mz_segment resdata
signature       db      'RESEXE', 0

; ---- transient part: installs the handler, then is given back to DOS -----------------------

mz_segment install
start:                                  ; DS = ES = our PSP
fix_installdata:
        mov     ax, installdata_seg
        mov     ds, ax
        mov     [psp_segment], es

        mov     ax, MULTIPLEX_ID << 8
        int     2Fh
        cmp     al, 0FFh
        je      already_resident

        push    ds
fix_handler:
        mov     ax, handler_seg
        mov     ds, ax                  ; old_int2f and int2f_hook lie in the handler segment
        mov     ax, 352Fh
        int     21h
        mov     [old_int2f], bx
        mov     [old_int2f + 2], es
        mov     dx, int2f_hook
        mov     ax, 252Fh
        int     21h
        pop     ds

        mov     dx, installed_message
        mov     ah, 9
        int     21h
        ; Everything from the PSP up to this code segment is the resident part.
        mov     dx, cs
        sub     dx, [psp_segment]
        mov     ax, 3100h
        int     21h

already_resident:
        mov     dx, already_message
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h

mz_segment installdata
psp_segment     dw      0
installed_message db    'RESEXE is resident (INT 2Fh function C8h).', 13, 10, '$'
already_message db      'RESEXE is already resident.', 13, 10, '$'

        mz_end
