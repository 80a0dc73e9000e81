; A font loader in the plain style: AX=1110h with the table after the code, the
; character height set from the glyphs. Assembled where FONT16.FNT (256 glyphs of
; 16 rows) lies.
org 100h
        push cs
        pop es
        mov bp, font
        mov ax, 1110h
        mov bx, 1000h           ; 16 bytes per glyph, block 0
        mov cx, 256
        xor dx, dx
        int 10h
        mov ah, 9
        mov dx, done
        int 21h
        mov ax, 4C00h
        int 21h
done    db "Font loaded.", 13, 10, "$"
font    incbin "FONT16.FNT"
