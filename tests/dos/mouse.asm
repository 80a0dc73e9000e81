; Asks for the mouse driver (INT 33h), which the emulated PC does not have.
org 100h
        mov ah, 9
        mov dx, text
        int 21h
        xor ax, ax
        int 33h
        mov ax, 4C00h
        int 21h
text    db "Looking for a mouse.", 13, 10, "$"
