; Writes the fonts the video BIOS reports through INT 10h AX=1130h to FONTS.BIN:
; 8x16 (BH=6, 4096 bytes), 8x14 (BH=2, 3584 bytes), 8x8 glyphs 0-127 (BH=3) and
; 128-255 (BH=4, 1024 bytes each). Errorlevel 0, or 1 when the file cannot be written.
        org 100h
        mov ah, 3Ch             ; create FONTS.BIN
        xor cx, cx
        mov dx, name
        int 21h
        jc fail
        mov [handle], ax
        mov bh, 6
        mov cx, 4096
        call dump
        mov bh, 2
        mov cx, 3584
        call dump
        mov bh, 3
        mov cx, 1024
        call dump
        mov bh, 4
        mov cx, 1024
        call dump
        mov ah, 3Eh
        mov bx, [handle]
        int 21h
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

; BH: the font asked for, CX: its bytes, written from ES:BP.
dump:   push cx
        mov ax, 1130h
        int 10h
        pop cx
        push ds
        push es
        pop ds
        mov dx, bp
        mov ah, 40h
        mov bx, [cs:handle]
        int 21h
        pop ds
        jc fail
        ret

name    db 'FONTS.BIN', 0
handle  dw 0
