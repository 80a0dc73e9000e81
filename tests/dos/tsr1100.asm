; A resident font loader: loads its font with AX=1100h and hooks INT 10h, so that
; after every mode set, and every font load that sets the rows anew as a mode set
; does (AX=1110h to 1114h), the font is loaded again; then stays resident (31h) with
; its code and table.
org 100h
start:  jmp install

old10   dd 0

hook:   ; the call is done, then the font loaded again
        cmp ah, 0
        je .again
        cmp ax, 1110h
        jb .chain
        cmp ax, 1114h
        ja .chain
.again: push ax
        pushf
        call far [cs:old10]
        pop ax
        call load
        iret
.chain: jmp far [cs:old10]

load:   push ax
        push bx
        push cx
        push dx
        push bp
        push es
        push cs
        pop es
        mov bp, font
        mov ax, 1100h
        mov bx, 1000h
        mov cx, 256
        xor dx, dx
        pushf
        call far [cs:old10]
        pop es
        pop bp
        pop dx
        pop cx
        pop bx
        pop ax
        ret

font    incbin "FONT16.FNT"
resident_end:

install:
        mov ax, 3510h
        int 21h
        mov [old10], bx
        mov [old10 + 2], es
        call load
        mov ax, 2510h
        mov dx, hook
        int 21h
        mov ah, 9
        mov dx, message
        int 21h
        mov dx, (resident_end - start + 100h + 15) / 16
        mov ax, 3100h
        int 21h
message db "Font resident.", 13, 10, "$"
