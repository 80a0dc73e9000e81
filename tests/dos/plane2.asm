; A font loader that writes plane 2 itself: the sequencer's map mask and memory mode
; and the graphics controller's read map, mode and memory map set for A000h, each
; glyph copied to 32-byte slots there, then the text mode's values set back.
org 100h
        cli
        mov dx, 3C4h
        mov ax, 0402h           ; map mask: plane 2
        out dx, ax
        mov ax, 0704h           ; memory mode: sequential, extended
        out dx, ax
        mov dx, 3CEh
        mov ax, 0204h           ; read map: plane 2
        out dx, ax
        mov ax, 0005h           ; mode: no odd/even
        out dx, ax
        mov ax, 0406h           ; memory map: A000h, 64 KB
        out dx, ax
        sti
        mov ax, 0A000h
        mov es, ax
        mov si, font
        xor di, di
        mov bx, 256
.glyph: mov cx, 16
        rep movsb
        add di, 16
        dec bx
        jnz .glyph
        cli
        mov dx, 3C4h
        mov ax, 0302h
        out dx, ax
        mov ax, 0304h
        out dx, ax
        mov dx, 3CEh
        mov ax, 0004h
        out dx, ax
        mov ax, 1005h
        out dx, ax
        mov ax, 0E06h
        out dx, ax
        sti
        mov ah, 9
        mov dx, done
        int 21h
        mov ax, 4C00h
        int 21h
done    db "Plane 2 written.", 13, 10, "$"
font    incbin "FONT16.FNT"
