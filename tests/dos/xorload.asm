; A font loader that keeps its table packed: stored XOR 0A5h (FONT16.XOR, 256 glyphs
; of 16 rows, made beside this file), unpacked past the program's end, then AX=1110h.
org 100h
        cld
        mov si, packed
        mov di, table
        mov cx, 4096
.next:  lodsb
        xor al, 0A5h
        stosb
        loop .next
        push cs
        pop es
        mov bp, table
        mov ax, 1110h
        mov bx, 1000h           ; 16 bytes per glyph, block 0
        mov cx, 256
        xor dx, dx
        int 10h
        mov ax, 4C00h
        int 21h
packed  incbin "FONT16.XOR"
table:
