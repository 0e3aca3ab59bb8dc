; EMPTY.COM - ends at once: what a machine takes to start and end a program.
        cpu     8086
        bits    16
        org     100h

        mov     ax, 4C00h
        int     21h
